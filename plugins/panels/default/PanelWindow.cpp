/*
 * Builds and drives the panel window and its options and about dialogs. One tab is a QListWidget
 * filled from a bookmark vector; the other is a QListView over TNodeListModel, which holds the
 * whole flattened tree and filters it to the group picked in the combo box. SetData supplies the
 * nodes and SetHost the host's callback. Buttons, double clicks and context-menu actions all end
 * in Send, which passes a command, record id and field index to that callback. Settings are read
 * when the window is built and written back by StorePosition. The static dialogs read the file
 * themselves, so they work without a window.
 */
#include "PanelWindow.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include <utility>

namespace kvpanel {

// Linear search by exact text, so a key such as "Copy %1" must match character for character;
// arg() is applied after translating. Text with no entry, and every text when german is false,
// comes back in English.
QString Translate(const char* english, bool german) {
    static const std::pair<const char*, const char*> kGerman[] = {
        {"Bookmarks", "Lesezeichen"},
        {"All records", "Alle Einträge"},
        {"All groups", "Alle Gruppen"},
        {"Auto-fill", "Auto-Ausfüllen"},
        {"Smart auto-fill", "Intelligentes Ausfüllen"},
        {"Show Korvane", "Korvane zeigen"},
        {"Copy %1", "%1 kopieren"},
        {"Open %1", "%1 öffnen"},
        {"Run %1", "%1 ausführen"},
        {"Write to %1", "An %1 schreiben"},
        {"Floating panel", "Schwebende Leiste"},
        {"Floating panel options", "Optionen der schwebenden Leiste"},
        {"Opacity (%):", "Deckkraft (%):"},
        {"Remember the position", "Position merken"},
        {"About DefaultKVPanel", "Über DefaultKVPanel"},
        {"The floating panel of Korvane, version 1.0. It lists the records of the open account and asks "
         "Korvane to auto-fill, copy and open them; it never sees a value.",
         "Die schwebende Leiste von Korvane, Version 1.0. Sie zeigt die Einträge des geöffneten Kontos und bittet "
         "Korvane, sie auszufüllen, zu kopieren und zu öffnen; Werte sieht sie nie."},
    };
    if (german)
        for (const auto& [from, to] : kGerman)
            if (qstrcmp(from, english) == 0)
                return QString::fromUtf8(to);
    return QString::fromUtf8(english);
}

namespace {

// Role that carries a node's id in both lists; Qt::UserRole + 1 stays clear of Qt's own roles.
constexpr int kIdRole = Qt::UserRole + 1;

// Case-insensitive substring test, so "Website" matches both "web" and "site".
bool NameHasAny(const QString& name, std::initializer_list<const char*> words) {
    for (const char* word : words)
        if (name.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

// Non-records get a folder icon, expired records a warning icon, and every other record a file
// icon.
QIcon KindIcon(int kind, int state) {
    QStyle* style = QApplication::style();
    if (kind != KV_PANEL_KIND_RECORD)
        return style->standardIcon(QStyle::SP_DirIcon);
    if (state == KV_PANEL_STATE_EXPIRED)
        return style->standardIcon(QStyle::SP_MessageBoxWarning);
    return style->standardIcon(QStyle::SP_FileIcon);
}

} // namespace

// All nodes of one group (or every group), indented by level: a flat model stays quick with
// many thousands of records.
class TNodeListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    // The reset brackets make the views drop all old rows. FGroup is kept, so the old group index
    // applies to the new nodes until FillGroups sets the group again.
    void SetNodes(std::vector<TPanelNode> nodes) {
        beginResetModel();
        FNodes = std::move(nodes);
        FilterRows();
        endResetModel();
    }
    // -1: every group; else the index of a group among the groups.
    void SetGroup(int group) {
        beginResetModel();
        FGroup = group;
        FilterRows();
        endResetModel();
    }
    const std::vector<TPanelNode>& Nodes() const { return FNodes; }
    // Maps a visible row through FRows to the node's index in FNodes; a row out of range gives
    // nullptr.
    const TPanelNode* NodeAt(int row) const {
        return row >= 0 && row < int(FRows.size()) ? &FNodes[std::size_t(FRows[std::size_t(row)])] : nullptr;
    }

    // A flat list: any valid parent has no children.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(FRows.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        const TPanelNode* node = NodeAt(index.row());
        if (!node)
            return {};
        switch (role) {
        case Qt::DisplayRole:
            // Three spaces per level, so a node at level 2 is indented by six.
            return QString(node->Level * 3, QLatin1Char(' ')) + node->Name;
        case Qt::DecorationRole:
            return KindIcon(node->Kind, node->State);
        case kIdRole:
            return node->Id;
        default:
            return {};
        }
    }

private:
    // Each Level-0 node opens the next group, and the nodes after it belong to it until the next
    // Level-0 node. For example, levels [0,1,1,0,1] with FGroup 1 give rows 3 and 4. Nodes before
    // the first Level-0 node count as group -1, so they appear only when every group is shown.
    void FilterRows() {
        FRows.clear();
        int group = -1;
        for (std::size_t i = 0; i < FNodes.size(); ++i) {
            if (FNodes[i].Level == 0)
                ++group;
            if (FGroup < 0 || group == FGroup)
                FRows.push_back(int(i));
        }
    }

    std::vector<TPanelNode> FNodes;
    std::vector<int> FRows;
    int FGroup = -1;
};

TPanelWindow::TPanelWindow(const QString& settingsFile, const QString& autoFillCaption)
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus), FSettingsFile(settingsFile),
      FAutoFillCaption(autoFillCaption), FSettings(ReadPanelSettings(settingsFile)) {
    setObjectName(QStringLiteral("frmDefaultKVPanel"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(Text("Floating panel"));
    BuildLayout();
}

TPanelWindow::~TPanelWindow() = default;

QString TPanelWindow::Text(const char* english) const {
    return Translate(english, FSettings.German);
}

void TPanelWindow::BuildLayout() {
    FTabs = new QTabWidget(this);
    FBookmarkList = new QListWidget(FTabs);
    FBookmarkList->setObjectName(QStringLiteral("lvwBookmarks"));
    auto* all = new QWidget(FTabs);
    FGroups = new QComboBox(all);
    FGroups->setObjectName(QStringLiteral("cbbGroups"));
    FAllList = new QListView(all);
    FAllList->setObjectName(QStringLiteral("lvwRecords"));
    // Uniform sizes let the view skip measuring each row, which keeps long lists quick.
    FAllList->setUniformItemSizes(true);
    FModel = new TNodeListModel(FAllList);
    FAllList->setModel(FModel);
    auto* allLayout = new QVBoxLayout(all);
    allLayout->setContentsMargins(2, 2, 2, 2);
    allLayout->addWidget(FGroups);
    allLayout->addWidget(FAllList, 1);
    FTabs->addTab(FBookmarkList, Text("Bookmarks"));
    FTabs->addTab(all, Text("All records"));

    // A caption passed by the host replaces the translated "Auto-fill".
    FAutoFill = new QPushButton(FAutoFillCaption.isEmpty() ? Text("Auto-fill") : FAutoFillCaption, this);
    FAutoFill->setObjectName(QStringLiteral("btnAutoFill"));
    FSmartAutoFill = new QPushButton(Text("Smart auto-fill"), this);
    FSmartAutoFill->setObjectName(QStringLiteral("btnSmartAutoFill"));
    FShowProgram = new QPushButton(Text("Show Korvane"), this);
    FShowProgram->setObjectName(QStringLiteral("btnShowProgram"));
    // The buttons take no keyboard focus, matching a window that does not accept focus.
    for (QPushButton* button : {FAutoFill, FSmartAutoFill, FShowProgram})
        button->setFocusPolicy(Qt::NoFocus);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(FAutoFill);
    buttons->addWidget(FSmartAutoFill);
    buttons->addWidget(FShowProgram);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(FTabs, 1);
    layout->addLayout(buttons);

    // Entry 0 is "All groups", so index - 1 maps 0 to -1 (every group) and 1 to the first group.
    connect(FGroups, &QComboBox::currentIndexChanged, this, [this](int index) { FModel->SetGroup(index - 1); });
    // Acts on the current item of the visible tab, and only when that item is a record.
    connect(FAutoFill, &QPushButton::clicked, this, [this] {
        if (const TPanelNode* node = SelectedNode(); node && node->Kind == KV_PANEL_KIND_RECORD)
            Send(KV_PANEL_AUTOFILL, node->Id);
    });
    connect(FSmartAutoFill, &QPushButton::clicked, this, [this] { Send(KV_PANEL_SMART_AUTOFILL); });
    connect(FShowProgram, &QPushButton::clicked, this, [this] { Send(KV_PANEL_SHOW_PROGRAM); });
    // One handler serves both lists; the flag tells NodeAt which list the index belongs to.
    const auto activate = [this](const QModelIndex& index, bool bookmarks) {
        if (const TPanelNode* node = NodeAt(index, bookmarks); node && node->Kind == KV_PANEL_KIND_RECORD)
            Send(KV_PANEL_AUTOFILL, node->Id);
    };
    connect(FBookmarkList, &QListWidget::doubleClicked, this, [activate](const QModelIndex& i) { activate(i, true); });
    connect(FAllList, &QListView::doubleClicked, this, [activate](const QModelIndex& i) { activate(i, false); });
    for (QAbstractItemView* list :
         {static_cast<QAbstractItemView*>(FBookmarkList), static_cast<QAbstractItemView*>(FAllList)}) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        const bool bookmarks = list == FBookmarkList;
        // The menu opens only over records. indexAt takes viewport coordinates, which are then
        // mapped to global ones for the menu.
        connect(list, &QWidget::customContextMenuRequested, this, [this, list, bookmarks](const QPoint& at) {
            if (const TPanelNode* node = NodeAt(list->indexAt(at), bookmarks);
                node && node->Kind == KV_PANEL_KIND_RECORD)
                ShowMenu(*node, list->viewport()->mapToGlobal(at));
        });
    }
    // A percentage of 30 to 100 becomes a window opacity of 0.3 to 1.0.
    setWindowOpacity(FSettings.Opacity / 100.0);
    resize(260, 360);
}

void TPanelWindow::SetHost(KvPanelHostCallback callback, void* context, int message, bool readOnly) {
    FCallback = callback;
    FContext = context;
    FMessage = message;
    // When set, this stops StorePosition from writing the settings file.
    FReadOnly = readOnly;
}

void TPanelWindow::SetData(std::vector<TPanelNode> nodes, std::vector<TPanelNode> bookmarks) {
    // NodeAt finds bookmarks by row in FBookmarks, so the list items are created in the same order
    // as the vector.
    FBookmarks = std::move(bookmarks);
    FBookmarkList->clear();
    for (const TPanelNode& node : FBookmarks) {
        auto* item = new QListWidgetItem(KindIcon(node.Kind, node.State), node.Name, FBookmarkList);
        item->setData(kIdRole, node.Id);
    }
    FModel->SetNodes(std::move(nodes));
    // This runs after SetNodes because the group names come from the model's nodes.
    FillGroups();
}

// The earlier choice is kept by index only while it is still in range; otherwise "All groups" is
// chosen. For example, choice 3 with new data holding 2 groups (count 3) becomes 0. The blocker
// keeps clear and addItem from triggering the combo's handler, so SetGroup runs once, at the end.
void TPanelWindow::FillGroups() {
    const int chosen = FGroups->currentIndex();
    const QSignalBlocker blocker(FGroups);
    FGroups->clear();
    FGroups->addItem(Text("All groups"));
    for (const TPanelNode& node : FModel->Nodes())
        if (node.Level == 0)
            FGroups->addItem(node.Name);
    const int index = chosen > 0 && chosen < FGroups->count() ? chosen : 0;
    FGroups->setCurrentIndex(index);
    FModel->SetGroup(index - 1);
}

const TPanelNode* TPanelWindow::NodeAt(const QModelIndex& index, bool bookmarks) const {
    if (!index.isValid())
        return nullptr;
    if (bookmarks)
        return index.row() < int(FBookmarks.size()) ? &FBookmarks[std::size_t(index.row())] : nullptr;
    return FModel->NodeAt(index.row());
}

const TPanelNode* TPanelWindow::SelectedNode() const {
    // Tab 0 is the bookmarks tab, which BuildLayout adds first.
    if (FTabs->currentIndex() == 0)
        return NodeAt(FBookmarkList->currentIndex(), true);
    return NodeAt(FAllList->currentIndex(), false);
}

void TPanelWindow::ShowMenu(const TPanelNode& node, const QPoint& at) {
    QMenu menu(this);
    // The actions capture the id by value, so they do not hold the node reference.
    const int id = node.Id;
    menu.addAction(FAutoFillCaption.isEmpty() ? Text("Auto-fill") : FAutoFillCaption, this,
                   [this, id] { Send(KV_PANEL_AUTOFILL, id); });
    menu.addSeparator();
    // The panel knows the fields' names only: it offers opening, running and mailing where a
    // name suggests it, and the program acts only on a field of the matching type.
    for (int f = 0; f < KV_PANEL_FIELD_COUNT; ++f) {
        const QString& name = node.Fields[std::size_t(f)];
        if (name.isEmpty())
            continue;
        QString shown = name;
        // '&' is doubled so the menu shows it as text instead of as a shortcut mark.
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        menu.addAction(Text("Copy %1").arg(shown), this, [this, id, f] { Send(KV_PANEL_COPY_FIELD, id, f); });
        // One field can get several actions. "Mail address" gets Copy, Open (from "address") and
        // Write to (from "mail").
        if (NameHasAny(name, {"url", "web", "site", "link", "http", "adresse", "address"}))
            menu.addAction(Text("Open %1").arg(shown), this, [this, id, f] { Send(KV_PANEL_OPEN_URL, id, f); });
        if (NameHasAny(name, {"command", "program", "path", "run", "befehl", "programm", "pfad"}))
            menu.addAction(Text("Run %1").arg(shown), this, [this, id, f] { Send(KV_PANEL_RUN_COMMAND, id, f); });
        if (NameHasAny(name, {"mail"}))
            menu.addAction(Text("Write to %1").arg(shown), this, [this, id, f] { Send(KV_PANEL_SEND_MAIL, id, f); });
    }
    menu.addSeparator();
    menu.addAction(Text("Show Korvane"), this, [this] { Send(KV_PANEL_SHOW_PROGRAM); });
    // Blocks until an action is chosen or the menu is dismissed; the menu is destroyed on return.
    menu.exec(at);
}

void TPanelWindow::Send(int command, int id, int field) {
    // Before SetHost there is no callback, and commands are dropped. Commands that need no record
    // or field send -1.
    if (FCallback)
        FCallback(FContext, FMessage, command, id, field);
}

void TPanelWindow::ShowPanel() {
    if (!isVisible()) {
        // The buttons decide the least width: place the window by the size it will have.
        resize(size().expandedTo(minimumSizeHint()));
        const QRect screen =
            QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry() : QRect();
        // Stored bounds are used only if they overlap the primary screen's available area.
        // Otherwise the window goes near the top right: a screen spanning 0 to 1919 and a width of
        // 260 give x = 1919 - 260 - 20 = 1639, and y = top + 60.
        if (FSettings.RememberPosition && !FSettings.Bounds.isEmpty() && screen.intersects(FSettings.Bounds))
            setGeometry(FSettings.Bounds);
        else if (!screen.isEmpty())
            move(screen.right() - width() - 20, screen.top() + 60);
    }
    // show and raise also run when the window is already visible, which brings it to the front.
    show();
    raise();
}

void TPanelWindow::HidePanel() {
    // Position is stored before hiding, because StorePosition writes nothing once the window is
    // invisible.
    StorePosition();
    hide();
}

void TPanelWindow::StorePosition() {
    if (!isVisible() || FReadOnly || !FSettings.RememberPosition || FSettingsFile.isEmpty())
        return;
    // The whole FSettings is written, including the opacity read when the window was built.
    FSettings.Bounds = geometry();
    WritePanelSettings(FSettingsFile, FSettings);
}

void TPanelWindow::ShowOptions(const QString& settingsFile) {
    // The file is read fresh. Bounds are left as read, so the stored position survives saving the
    // options.
    TPanelSettings settings = ReadPanelSettings(settingsFile);
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("frmDefaultKVPanelOptions"));
    dialog.setWindowTitle(Translate("Floating panel options", settings.German));
    auto* opacity = new QSpinBox(&dialog);
    opacity->setObjectName(QStringLiteral("spnOpacity"));
    opacity->setRange(30, 100);
    opacity->setValue(settings.Opacity);
    auto* remember = new QCheckBox(Translate("Remember the position", settings.German), &dialog);
    remember->setObjectName(QStringLiteral("chkRememberPosition"));
    remember->setChecked(settings.RememberPosition);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    auto* layout = new QFormLayout(&dialog);
    layout->addRow(Translate("Opacity (%):", settings.German), opacity);
    layout->addRow(remember);
    layout->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    // Nothing is written after Cancel or when there is no settings file.
    if (dialog.exec() != QDialog::Accepted || settingsFile.isEmpty())
        return;
    settings.Opacity = opacity->value();
    settings.RememberPosition = remember->isChecked();
    WritePanelSettings(settingsFile, settings);
}

void TPanelWindow::ShowAbout(const QString& settingsFile) {
    // The file is read only for its language.
    const bool german = ReadPanelSettings(settingsFile).German;
    QDialog dialog;
    dialog.setObjectName(QStringLiteral("frmDefaultKVPanelAbout"));
    dialog.setWindowTitle(Translate("About DefaultKVPanel", german));
    auto* text =
        new QLabel(Translate("The floating panel of Korvane, version 1.0. It lists the records of the open "
                             "account and asks Korvane to auto-fill, copy and open them; it never sees a value.",
                             german),
                   &dialog);
    text->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(text);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    dialog.resize(360, 140);
    dialog.exec();
}

} // namespace kvpanel
