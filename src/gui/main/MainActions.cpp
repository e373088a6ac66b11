/*
 * Creates one QAction per main command, held in FActions by command number and added to the
 * window, then builds every menu from those same actions. A command that appears in several menus
 * therefore shares one text, shortcut and enabled or checked state. Shortcuts come from the
 * default local hot keys at construction and from the account options through ApplyHotKeys.
 * ApplyStates pushes the core's computed state onto each action and hides the Edit menu's
 * separators and two submenus in icon-bar mode; those submenus exist only after BuildMenus.
 */
#include "gui/main/MainActions.h"

#include "core/settings/Language.h"
#include "core/settings/Options.h"
#include "core/settings/ShortCut.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

namespace kv {

namespace {

// Splits the fixed-key text at semicolons, dropping empty parts and any text that does not parse
// or maps to Qt key 0.
QList<QKeySequence> FixedKeys(const TCommandInfo& info) {
    QList<QKeySequence> keys;
    for (const QString& text : QString::fromLatin1(info.FixedKeys).split(u';', Qt::SkipEmptyParts))
        if (const std::optional<TShortCut> key = TShortCut::FromText(text); key && key->ToQtKey() != 0)
            keys << QKeySequence(key->ToQtKey());
    return keys;
}

} // namespace

TMainActions::TMainActions(QWidget* window) : QObject(window), FWindow(window) {
    // The values 0 to mcCount - 1, cast to TMainCommand, index both CommandInfo and FActions.
    for (int i = 0; i < mcCount; ++i) {
        const TCommandInfo& info = CommandInfo(TMainCommand(i));
        // The design caption; the language file replaces it by object name.
        auto* action = new QAction(QString::fromUtf8(info.DesignCaption), FWindow);
        action->setObjectName(QLatin1String(info.Name));
        action->setShortcutVisibleInContextMenu(false);
        // Checkability is fixed here, so ApplyStates later sets a checked state only on these
        // actions.
        action->setCheckable(IsCheckable(TMainCommand(i)));
        // Shortcuts work while the window has the focus, menus open or not.
        FWindow->addAction(action);
        FActions[std::size_t(i)] = action;
    }
    // The named members are aliases of the actions in FActions, not separate actions.
    actAddGroup = Action(mcAddGroup);
    actAddFolder = Action(mcAddFolder);
    actAddSubFolder = Action(mcAddSubFolder);
    actAddRecord = Action(mcAddRecord);
    actEdit = Action(mcEdit);
    actDelete = Action(mcDelete);
    actDeleteBesideTheTrash = Action(mcDeleteBesideTheTrash);
    actRestore = Action(mcRestore);
    actClearTrush = Action(mcClearTrush);
    actEditFolderComment = Action(mcEditFolderComment);
    actMoveToFolder = Action(mcMoveToFolder);
    actCopyRecord = Action(mcCopyRecord);
    actMoveItemUp = Action(mcMoveItemUp);
    actMoveItemDown = Action(mcMoveItemDown);
    actCollapseAll = Action(mcCollapseAll);
    actExpandAll = Action(mcExpandAll);
    actSort = Action(mcSort);
    actSortAll = Action(mcSortAll);
    actAddToBookmarks = Action(mcAddToBookmarks);
    actRemoveFromBookmarks = Action(mcRemoveFromBookmarks);
    actCopyFields = Action(mcCopyFields);
    actCopyLogin = Action(mcCopyLogin);
    actCopyPassword = Action(mcCopyPassword);
    actClearClipboard = Action(mcClearClipboard);
    actRefresh = Action(mcRefresh);
    actEditRecord = Action(mcEditRecord);

    // The three caption styles exclude one another.
    auto* captions = new QActionGroup(this);
    // The group makes the three exclusive: checking one caption style unchecks the other two.
    for (TMainCommand command : {mcToolbarCaptionsBottom, mcToolbarCaptionsRight, mcToolbarDoNotShowCaptions})
        captions->addAction(Action(command));

    // Empty here; the action shows it as its drop-down.
    FCopyFieldsMenu = new QMenu(window);
    FCopyFieldsMenu->setObjectName(QStringLiteral("mnuCopyFields"));
    actCopyFields->setMenu(FCopyFieldsMenu);
    FAddMenu = new QMenu(window);
    FAddMenu->setObjectName(QStringLiteral("mnuAdd"));
    // The same four add actions as the Edit menu; the toolbar's Add button drops down this menu.
    AddTo(FAddMenu, {mcAddGroup, mcAddFolder, mcAddSubFolder, mcAddRecord});
    FLanguageMenu = new QMenu(window);
    FLanguageMenu->setObjectName(QStringLiteral("mnuLanguage"));
    Action(mcShowChangeLanguaheDlg)->setMenu(FLanguageMenu);

    // Defaults give working shortcuts before any options are applied; ApplyHotKeys later replaces
    // them.
    ApplyKeys([](int which) { return DefaultLocalHotKey(TLocalHotKey(which)); });
}

QMenu* TMainActions::AddMenu(QMenuBar& bar, const char* name, const char* caption) {
    QMenu* menu = bar.addMenu(QString::fromUtf8(caption));
    menu->setObjectName(QLatin1String(name));
    return menu;
}

void TMainActions::AddTo(QMenu* menu, std::initializer_list<TMainCommand> commands) {
    for (TMainCommand command : commands)
        menu->addAction(Action(command));
}

void TMainActions::BuildMenus(QMenuBar& bar) {
    FFileMenu = AddMenu(bar, "mnuFile", "&File");
    AddTo(FFileMenu, {mcNewAccount});
    FFileMenu->addSeparator();
    AddTo(FFileMenu, {mcLogoff, mcLock});
    FFileMenu->addSeparator();
    AddTo(FFileMenu,
          {mcExportAndPrintWizard, mcImportFromCSV, mcImportFromManager, mcImportPassCard, mcAddRecordFromTemplate});
    FFileMenu->addSeparator();
    AddTo(FFileMenu, {mcInstallOnRemovableDevice, mcCopyAccountFiles, mcRestoreBackUp});
    FFileMenu->addSeparator();
    AddTo(FFileMenu, {mcOpenAccountFolder, mcOpenBackupsFolder, mcCreateAccauntShortCut});
    FFileMenu->addSeparator();
    AddTo(FFileMenu, {mcReadOnly});
    FFileMenu->addSeparator();
    AddTo(FFileMenu, {mcExit});

    FEditMenu = AddMenu(bar, "mnuEdit", "&Edit");
    AddTo(FEditMenu, {mcAddGroup, mcAddFolder, mcAddSubFolder, mcAddRecord});
    // Kept so that ApplyStates can hide them in icon-bar mode.
    FEditSeparators << FEditMenu->addSeparator();
    AddTo(FEditMenu, {mcAutoFill, mcCopyFields});
    FEditSeparators << FEditMenu->addSeparator();
    AddTo(FEditMenu, {mcRestore, mcClearTrush, mcEdit, mcDelete, mcEditFolderComment, mcMoveToFolder, mcCopyRecord,
                      mcMoveItemUp, mcMoveItemDown, mcExportPassCard});
    FEditSeparators << FEditMenu->addSeparator();
    AddTo(FEditMenu, {mcCollapseAll, mcExpandAll, mcSort, mcSortAll});
    FEditSeparators << FEditMenu->addSeparator();
    FSearchMenu = FEditMenu->addMenu(QStringLiteral("&Search"));
    FSearchMenu->setObjectName(QStringLiteral("mnuSearch"));
    // ApplyStates hides the whole submenu through this menuAction.
    FSearchMenu->menuAction()->setObjectName(QStringLiteral("strSearch"));
    AddTo(FSearchMenu, {mcSearch, mcFindNext, mcAdvancedSearch});

    FViewMenu = AddMenu(bar, "mnuView", "&View");
    AddTo(FViewMenu, {mcSwitchToDummyMode});
    FToolbarMenu = FViewMenu->addMenu(QStringLiteral("&Toolbar"));
    FToolbarMenu->setObjectName(QStringLiteral("mnuToolbar"));
    FToolbarMenu->menuAction()->setObjectName(QStringLiteral("actToolbar"));
    AddTo(FToolbarMenu, {mcToolbarEnabled});
    FToolbarMenu->addSeparator();
    AddTo(FToolbarMenu, {mcFlatToolbarButtons});
    FToolbarMenu->addSeparator();
    AddTo(FToolbarMenu, {mcToolbarCaptionsBottom, mcToolbarCaptionsRight, mcToolbarDoNotShowCaptions});
    AddTo(FViewMenu, {mcWebStyle, mcShowStatusBar, mcStayOnTop, mcShowFloatingPanel});
    FViewMenu->addSeparator();
    AddTo(FViewMenu, {mcRefresh});

    FBookmarksMenu = AddMenu(bar, "mnuBookMarks", "&Bookmarks");
    AddTo(FBookmarksMenu, {mcAddToBookmarks, mcRemoveFromBookmarks});

    FToolsMenu = AddMenu(bar, "mnuTools", "&Tools");
    AddTo(FToolsMenu, {mcShowPassgenForm, mcPasswordAnalyzer, mcSecurityAudit});
    FToolsMenu->addSeparator();
    AddTo(FToolsMenu, {mcClearClipboard});

    FOptionsMenu = AddMenu(bar, "mnuOptions", "&Options");
    AddTo(FOptionsMenu, {mcGlobalOptions, mcAccountSettings, mcChooseSkin, mcShowChangeLanguaheDlg});
    FOptionsMenu->addSeparator();
    AddTo(FOptionsMenu,
          {mcUpdateAutoLoginPassword, mcUpdateBiometricPassword, mcChangeMasterPassword, mcChangePasswordHint});

    FHelpMenu = AddMenu(bar, "mnuHelp", "&Help");
    AddTo(FHelpMenu, {mcShowHelp});
    FHelpMenu->addSeparator();
    AddTo(FHelpMenu, {mcSupport, mcProgramSite, mcForum, mcFeedback, mcReportError});
    FHelpMenu->addSeparator();
    AddTo(FHelpMenu, {mcCheckUpdates, mcGetStat});
    FHelpMenu->addSeparator();
    AddTo(FHelpMenu, {mcShowAboutBox});

    // The context menu of the tree; its items carry no shortcut text.
    FTreeMenu = new QMenu(FWindow);
    FTreeMenu->setObjectName(QStringLiteral("pppmnuTree"));
    AddTo(FTreeMenu, {mcAddFolder, mcAddSubFolder, mcAddRecord});
    FTreeMenu->addSeparator();
    AddTo(FTreeMenu, {mcAutoFill, mcCopyFields});
    FTreeMenu->addSeparator();
    // Unlike the Edit menu, the tree menu has no add group, move to folder, collapse all or expand
    // all.
    AddTo(FTreeMenu, {mcRestore, mcClearTrush, mcEdit, mcDelete, mcEditFolderComment, mcCopyRecord, mcMoveItemUp,
                      mcMoveItemDown, mcExportPassCard});
    FTreeMenu->addSeparator();
    AddTo(FTreeMenu, {mcSort, mcSortAll});
    FTreeMenu->addSeparator();
    AddTo(FTreeMenu, {mcAddToBookmarks, mcRemoveFromBookmarks});
}

void TMainActions::ApplyHotKeys(const TOptions& options) {
    // The options' hot key table is indexed by each command's LocalHotKey number.
    ApplyKeys([&options](int which) { return options.LocalHotKeys[std::size_t(which)]; });
}

// The local hot key comes first, so it becomes the action's primary shortcut, followed by the
// fixed keys. A command with LocalHotKey below 0, or whose hot key maps to Qt key 0, gets only its
// fixed keys. setShortcuts replaces the whole list, so applying again drops the old keys.
void TMainActions::ApplyKeys(const std::function<TShortCut(int)>& localHotKey) {
    for (int i = 0; i < mcCount; ++i) {
        const TCommandInfo& info = CommandInfo(TMainCommand(i));
        QList<QKeySequence> keys;
        if (info.LocalHotKey >= 0) {
            const int key = localHotKey(info.LocalHotKey).ToQtKey();
            if (key != 0)
                keys << QKeySequence(key);
        }
        keys << FixedKeys(info);
        Action(TMainCommand(i))->setShortcuts(keys);
    }
}

void TMainActions::ApplyStates(const TCommandFacts& facts, bool forPopup) {
    for (int i = 0; i < mcCount; ++i) {
        const TCommandState state = CommandState(TMainCommand(i), facts, forPopup);
        QAction* action = Action(TMainCommand(i));
        action->setVisible(state.Visible);
        action->setEnabled(state.Enabled);
        // Only checkable actions take the checked state.
        if (action->isCheckable())
            action->setChecked(state.Checked);
    }
    for (QAction* separator : FEditSeparators)
        separator->setVisible(!facts.IconBarMode);
    // The submenus are null until BuildMenus has run, so they are skipped before that.
    if (FSearchMenu)
        FSearchMenu->menuAction()->setVisible(!facts.IconBarMode);
    if (FToolbarMenu)
        FToolbarMenu->menuAction()->setVisible(!facts.IconBarMode);
}

} // namespace kv
