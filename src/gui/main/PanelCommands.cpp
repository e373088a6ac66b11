/*
 * Connects the main window to the floating panel host. The constructor replaces the host's request
 * callback with one that queues each request, and Carry later sends it either to a popup menu of
 * the tree or the bookmarks, or to a command on a record or field. ShowWhenWanted, Toggle,
 * Refresh, Hide and HideAndFree drive the host's loading, data and visibility from the ShowPanel
 * option. The window supplies the tree, the time and its other services through the public
 * function members, which are checked for being set before use. Field actions end in the shared
 * record actions object.
 */
#include "gui/main/PanelCommands.h"

#include "core/autofill/ClipboardValues.h"
#include "core/plugins/PanelError.h"
#include "core/settings/Options.h"
#include "core/settings/Language.h"
#include "gui/main/FieldList.h"
#include "gui/main/RecordActions.h"
#include "gui/tree/TreeModel.h"
#include "gui/widgets/QXDialogs.h"

#include "KorvanePanelPlugin.h"

#include <QMenu>
#include <QTimer>
#include <QWidget>

#include <climits>

namespace kv {

TPanelCommands::TPanelCommands(TFloatingPanelHost& host, TOptions& options, TRecordActions& records, QWidget* window)
    : QObject(window), FHost(host), FOptions(options), FRecords(records), FWindow(window) {
    // The panel waits while the host's callback runs: the work is done once it has returned,
    // so a question or a menu never runs inside the panel's own code.
    FHost.OnRequest = [this](const TPanelRequest& request) -> qint64 {
        // The request is copied into the lambda, so it outlives the callback's argument; the panel
        // is always answered 0 at once.
        QTimer::singleShot(0, this, [this, request] { Carry(request); });
        return 0;
    };
}

QString TPanelCommands::Text(const char* key) const {
    return GetText(QStringLiteral("frmMain"), QLatin1String(key));
}

void TPanelCommands::ShowWhenWanted() {
    TKVTree* tree = Tree ? Tree() : nullptr;
    if (!FOptions.ShowPanel || !tree)
        return;
    if (!FHost.PanelExists(FOptions.PanelName)) {
        QXDialogs::Error(Text("msgUnableToInitializePanel").arg(FOptions.PanelName), FWindow);
        // A missing panel turns the option off and stores that, so the error does not come back at
        // the next start.
        FOptions.ShowPanel = false;
        if (SaveOptions)
            SaveOptions();
        return;
    }
    try {
        FHost.Load(SettingsFile ? SettingsFile() : QString(), FOptions.PanelName,
                   GetText(QStringLiteral("Global"), QStringLiteral("strFloatingPanelAutofill")));
        FHost.SetState(FOptions.ReadOnly);
        // The panel gets the window's Now when one is provided, otherwise NowDayNumber.
        FHost.SetData(*tree, Now ? Now() : NowDayNumber());
        FHost.Show();
    } catch (const EPanelError& e) {
        QXDialogs::Error(QString::fromUtf8(e.what()), FWindow);
    }
}

void TPanelCommands::Toggle() {
    // Turning the panel on with none installed only gives a warning; turning it off is always
    // allowed.
    if (!FOptions.ShowPanel && FHost.ListPanels().isEmpty()) {
        QXDialogs::Warning(Text("msgNoPanelsInstalled"), FWindow);
        return;
    }
    if (AskMasterPassword && !AskMasterPassword())
        return;
    // The current panel is freed before the option flips. ApplyViewOptions then acts on the new
    // value.
    HideAndFree();
    FOptions.ShowPanel = !FOptions.ShowPanel;
    if (ApplyViewOptions)
        ApplyViewOptions();
    if (SaveOptions)
        SaveOptions();
}

void TPanelCommands::Refresh() {
    TKVTree* tree = Tree ? Tree() : nullptr;
    // Only a panel that already holds data is given the tree again.
    if (!tree || !FHost.HasData())
        return;
    try {
        FHost.SetData(*tree, Now ? Now() : NowDayNumber());
    } catch (const EPanelError& e) {
        QXDialogs::Error(QString::fromUtf8(e.what()), FWindow);
    }
}

void TPanelCommands::Hide() {
    FHost.Hide();
}

void TPanelCommands::HideAndFree() {
    // An open panel menu is closed first, since its items refer to nodes by id.
    if (FMenu)
        FMenu->close();
    if (!FHost.IsLoaded())
        return;
    FHost.Hide();
    FHost.Free();
}

void TPanelCommands::Carry(const TPanelRequest& request) {
    // A request that was queued before the panel went away, or while the window is locked or
    // disabled, is dropped.
    if (!FHost.IsLoaded() || !FWindow->isEnabled() || !Tree || !Tree())
        return;
    if (request.Message == kPanelMenuMessage)
        ShowMenu(request);
    else
        RunCommand(request);
}

void TPanelCommands::RunCommand(const TPanelRequest& request) {
    TKVTree& tree = *Tree();
    // Commands that act on a record check the node first; smart auto-fill and show program need no
    // node.
    const bool record = tree.IsValid(request.Node) && tree.Kind(request.Node) == nkRecord;
    switch (request.Command) {
    case KV_PANEL_SMART_AUTOFILL:
        if (SmartAutoFill)
            SmartAutoFill();
        return;
    case KV_PANEL_SHOW_PROGRAM:
        if (ShowProgram)
            ShowProgram();
        return;
    case KV_PANEL_COPY_FIELD:
        if (record)
            FRecords.CopyField(request.Node, request.Field);
        return;
    case KV_PANEL_OPEN_URL:
        ActOnField(request.Node, request.Field, ftURL);
        return;
    case KV_PANEL_RUN_COMMAND:
        ActOnField(request.Node, request.Field, ftCommandLine);
        return;
    case KV_PANEL_SEND_MAIL:
        ActOnField(request.Node, request.Field, ftEmail);
        return;
    // Any other command number focuses the record and then auto-fills it.
    default:
        if (!record)
            return;
        if (FocusNode)
            FocusNode(request.Node);
        if (AutoFillFocused)
            AutoFillFocused();
        return;
    }
}

void TPanelCommands::ActOnField(TNodeId record, int field, std::uint8_t neededType) {
    TKVTree& tree = *Tree();
    // Only a field of the type the command names is opened, run or mailed.
    if (!tree.IsValid(record) || tree.Kind(record) != nkRecord || field < 0 || field >= kMaxFields ||
        !tree.HasFieldValue(record, field) || tree.GroupFields(record).Types[std::size_t(field)] != neededType)
        return;
    // The row carries only the field and its type; ActivateRow opens, runs or mails it depending
    // on that type.
    TFieldRow row;
    row.Field = field;
    row.Type = neededType;
    FRecords.ActivateRow(record, row);
}

void TPanelCommands::ShowMenu(const TPanelRequest& request) {
    TKVTree& tree = *Tree();
    if (FMenu)
        FMenu->close();
    auto* menu = new QMenu(FWindow);
    menu->setObjectName(QStringLiteral("pmnuPanel"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    FMenu = menu;
    if (request.Command == KV_PANEL_MENU_TREE) {
        // The tree menu starts from the root's children; the bookmarks menu skips records in the
        // trash.
        for (const TNodeId group : tree.Children(kNoNode))
            AddNodeItems(*menu, group);
    } else {
        for (const TNodeId record : tree.Bookmarks())
            if (!tree.IsInTrash(record))
                AddNodeItems(*menu, record);
    }
    // The panel's coordinates are 64-bit and are clamped to the int range, so an out-of-range
    // value pins to the limit instead of wrapping.
    menu->popup(QPoint(int(qBound(qint64(INT_MIN), request.X, qint64(INT_MAX))),
                       int(qBound(qint64(INT_MIN), request.Y, qint64(INT_MAX)))));
}

void TPanelCommands::AddNodeItems(QMenu& menu, TNodeId node) {
    TKVTree& tree = *Tree();
    const TNodeKind kind = tree.Kind(node);
    if (kind == nkTrash)
        return;
    const QIcon icon = TKVTreeModel::Icon(kind == nkGroup    ? TKVTreeModel::ikGroup
                                          : kind == nkFolder ? TKVTreeModel::ikFolder
                                          : tree.Flag(node)  ? TKVTreeModel::ikBookmarked
                                                             : TKVTreeModel::ikRecord);
    // An ampersand in a name is doubled so that it is shown instead of being taken as a shortcut
    // marker; for example "A&B" becomes "A&&B".
    QMenu* sub = menu.addMenu(icon, QString::fromUtf8(tree.Name(node)).replace(u'&', QStringLiteral("&&")));
    // Submenus are filled when they open: a large tree costs nothing until then.
    connect(sub, &QMenu::aboutToShow, this, [this, sub, node, kind] {
        // A submenu that is already filled, or whose node is no longer valid in the current tree,
        // is left as it is.
        if (!sub->isEmpty() || !Tree() || !Tree()->IsValid(node))
            return;
        if (kind == nkRecord) {
            AddRecordItems(*sub, node);
            return;
        }
        for (const TNodeId child : Tree()->Children(node))
            AddNodeItems(*sub, child);
    });
}

void TPanelCommands::AddRecordItems(QMenu& menu, TNodeId record) {
    TKVTree& tree = *Tree();
    const TGroupFields& fields = tree.GroupFields(record);
    for (int i = 0; i < kMaxFields; ++i) {
        if (!tree.HasFieldValue(record, i))
            continue;
        QAction* item =
            menu.addAction(QString::fromUtf8(fields.Names[std::size_t(i)]).replace(u'&', QStringLiteral("&&")));
        const std::uint8_t type = fields.Types[std::size_t(i)];
        connect(item, &QAction::triggered, this, [this, record, i, type] {
            if (!Tree() || !Tree()->IsValid(record))
                return;
            // Here only e-mail and command-line fields are acted on; every other type, URLs
            // included, is copied.
            if (type == ftEmail || type == ftCommandLine)
                ActOnField(record, i, type);
            else
                FRecords.CopyField(record, i);
        });
    }
    menu.addSeparator();
    // The last item, captioned with the panel's auto-fill text, only focuses the record through
    // FocusNode.
    QAction* focus = menu.addAction(GetText(QStringLiteral("Global"), QStringLiteral("strFloatingPanelAutofill")));
    connect(focus, &QAction::triggered, this, [this, record] {
        if (Tree() && Tree()->IsValid(record) && FocusNode)
            FocusNode(record);
    });
}

} // namespace kv
