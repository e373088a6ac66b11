// The main window's commands: connecting the catalogue's actions to their work, the enable
// rules, the View toggles, the language menu, the Tools and search commands and the quick search.
#include "gui/dialogs/BiometricLogon.h"
#include "gui/audit/SecurityAuditWindow.h"
#include "gui/exchange/CsvImportCommand.h"
#include "gui/exchange/MigrationWizard.h"
#include "gui/options/GlobalOptionsDialog.h"
#include "gui/main/MainWindow.h"
#include "gui/main/PanelCommands.h"

#include "core/commands/MainCommands.h"
#include "core/commands/ViewToggles.h"
#include "core/settings/Language.h"
#include "core/skins/Skins.h"
#include "core/settings/Options.h"
#include "core/storage/OpenAccount.h"
#include "core/tree/Payload.h"
#include "gui/autofill/AutoFillCommands.h"
#include "gui/dialogs/ChangePasswordDialog.h"
#include "gui/exchange/ExportAndPrintWizard.h"
#include "gui/main/AboutBox.h"
#include "gui/main/AccountCommands.h"
#include "gui/main/FieldList.h"
#include "gui/main/HelpCommands.h"
#include "gui/main/IconBarPage.h"
#include "gui/main/LanguageMenu.h"
#include "gui/skins/ChangeSkinDialog.h"
#include "gui/skins/SkinLoader.h"
#include "gui/main/MainActions.h"
#include "gui/main/MainToolbar.h"
#include "gui/main/QtClipboard.h"
#include "gui/main/RecordActions.h"
#include "gui/passgen/PassGenWindow.h"
#include "gui/passgen/PasswordAnalyzerWindow.h"
#include "gui/search/AdvancedSearchWindow.h"
#include "gui/search/FindDialog.h"
#include "gui/search/QuickSearchBox.h"
#include "gui/search/SearchContext.h"
#include "gui/stats/StatCommand.h"
#include "gui/tree/TreeController.h"
#include "gui/tree/TreeModel.h"
#include "gui/tree/TreeView.h"
#include "gui/widgets/QXDialogs.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>

#include <exception>
#include <memory>

namespace kv {

namespace {

// How often the enable rules are looked at again while nothing else asks for it.
constexpr int kUpdateControlsMs = 250;

// A command that opens a modal window runs after its menu has closed.
void Later(QObject* context, std::function<void()> work) {
    // A zero-interval single shot runs once control is back in the event loop; because the window
    // is the context, the work is dropped if the window is destroyed before then.
    QTimer::singleShot(0, context, std::move(work));
}

} // namespace

// Connects every catalogue action once, so each connection here adds one more slot and the work
// would run twice if this ran twice. The tree controller's commands are connected first, and the
// idle timer that keeps the enable rules current is started last.
void TfrmMain::ConnectCommands() {
    TMainActions& a = *FActions;
    const auto on = [this](TMainCommand command, std::function<void()> work) { OnCommand(command, std::move(work)); };
    FTreeController->ConnectCommands(a);
    on(mcAddGroup, [this] { Later(this, [this] { AddGroup(); }); });
    on(mcAddRecordFromTemplate, [this] { Later(this, [this] { AddRecordFromTemplate(); }); });
    on(mcImportFromCSV, [this] {
        Later(this, [this] {
            // Read-only and the lock are checked when the deferred work runs, not when the command
            // fires, because either can change in between.
            if (FContext.Options.ReadOnly || FSession->IsLocked())
                return;
            // The tree is shown again and saved only when the import reports that it added
            // something.
            if (RunCsvImport(this, *FTree, FSession->StoreKey(), FContext.Folders, TrashCaption()))
                ShowImportedTree();
        });
    });
    on(mcImportFromManager, [this] {
        Later(this, [this] {
            if (FContext.Options.ReadOnly || FSession->IsLocked())
                return;
            // The wizard gets ShowImportedTree as its callback and calls it itself once it has
            // added to the tree.
            TMigrationWizardContext context{*FTree, FContext.Folders.Documents, [this] { ShowImportedTree(); }};
            RunMigrationWizard(context, this);
        });
    });
    on(mcGlobalOptions, [this] {
        Later(this, [this] {
            ShowGlobalOptionsDialog(FContext.Global, FContext.Folders, FContext.Plugins, &FContext.Platform,
                                    &FContext.Account, this);
        });
    });
    on(mcAddRecord, [this] { Later(this, [this] { AddRecord(); }); });
    on(mcChooseSkin, [this] { Later(this, [this] { ChooseSkinCommand(); }); });
    on(mcExportAndPrintWizard, [this] {
        Later(this, [this] {
            // Everything is written in the clear: the account may ask for its password first.
            if (!FSession || FSession->IsLocked() || (FTree->AsksMasterPassword(ampShowEPW) && !AskMasterPassword()))
                return;
            // The export gets the clock's time read once here, when the wizard starts.
            TExportWizardContext context{*FTree,
                                         FContext.Account.Name(),
                                         FContext.Folders.Documents,
                                         FSession->StoreKey(),
                                         &FContext.Platform,
                                         FNow(),
                                         {}};
            RunExportAndPrintWizard(context, this);
        });
    });
    on(mcEdit, [this] { Later(this, [this] { EditItem(); }); });
    on(mcEditRecord, [this] { Later(this, [this] { EditItem(); }); });
    on(mcDelete, [this] {
        // In the icon bar the selected icon's record is the one to delete.
        if (FContext.Options.DummyMode == 1) {
            const TIconBarEntry entry = FIconBar->Selected();
            if (!FTree->IsValid(entry.Record))
                return;
            FView->FocusNode(entry.Record);
        }
        FTreeController->Delete();
    });
    // Both copy commands act on the tree's focused node and take its first field of the given
    // type.
    on(mcCopyLogin, [this] { FRecordActions->CopyFirstOfType(FView->FocusedNode(), ftLogin); });
    on(mcCopyPassword, [this] { FRecordActions->CopyFirstOfType(FView->FocusedNode(), ftPassword); });
    on(mcClearClipboard, [this] { FClipboard->ClearAll(); });
    on(mcAutoFill, [this] {
        // In the icon bar the selected icon is what runs.
        if (FContext.Options.DummyMode == 1)
            RunIconBarAutoFill(FIconBar->Selected());
        else
            Later(this, [this] { FAutoFill->RunRecord(FView->FocusedNode()); });
    });
    on(mcRefresh, [this] {
        // Refresh rebuilds the icons in icon-bar mode and shows the focused node's details again
        // otherwise.
        if (FContext.Options.DummyMode == 1)
            FillIconBar();
        else
            UpdateInfo();
    });
    on(mcShowPassgenForm, [this] { Later(this, [this] { ShowPasswordGenerator(); }); });
    on(mcPasswordAnalyzer, [this] { Later(this, [this] { ShowPasswordAnalyzer(); }); });
    on(mcSecurityAudit, [this] { Later(this, [this] { ShowSecurityAudit(); }); });
    on(mcSearch, [this] { Later(this, [this] { FindItem(false); }); });
    // Find next runs at once, without waiting for the menu to close, while the Find dialog is
    // deferred like the other modal commands.
    on(mcFindNext, [this] { FindItem(true); });
    on(mcAdvancedSearch, [this] { ShowAdvancedSearch(); });
    // The copy-fields submenu is rebuilt from the focused record every time it opens.
    connect(a.CopyFieldsMenu(), &QMenu::aboutToShow, this, &TfrmMain::UpdateCopyFieldsMenu);
    // Menus show the rules of this moment; the context menu its own.
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        if (menu != a.TreeMenu())
            connect(menu, &QMenu::aboutToShow, this, &TfrmMain::UpdateActions);
    // The context menu's actions are the same objects as the menu bar's. It applies the facts with
    // its own flag while it is open, and on hide UpdateActions puts the ordinary states back, so
    // the menu bar and toolbar do not keep the context menu's states.
    connect(a.TreeMenu(), &QMenu::aboutToShow, this, [this] { FActions->ApplyStates(CommandFacts(), true); });
    connect(a.TreeMenu(), &QMenu::aboutToHide, this, &TfrmMain::UpdateActions);

    // The details are refreshed before the rules, so the task links that UpdateActions updates see
    // the new node's fields.
    connect(FView, &TKVTreeView::FocusedNodeChanged, this, [this] {
        UpdateInfo();
        UpdateActions();
    });
    connect(FView, &TKVTreeView::NodeDoubleClicked, this, &TfrmMain::OnTreeDoubleClicked);
    connect(FView, &QWidget::customContextMenuRequested, this, [this](const QPoint& point) {
        // A right-click on an item makes it current first, so the menu's commands act on it; a
        // click on empty space keeps the current focus.
        const QModelIndex index = FView->indexAt(point);
        if (index.isValid())
            FView->setCurrentIndex(index);
        FActions->TreeMenu()->popup(FView->viewport()->mapToGlobal(point));
    });
    // The filter is what turns Ctrl+Alt with a letter or digit into the quick search.
    FView->installEventFilter(this);
    FFields->OnCopyRow = [this](const TFieldRow& row) { FRecordActions->CopyRow(FView->FocusedNode(), row); };
    FFields->OnActivateRow = [this](const TFieldRow& row) { FRecordActions->ActivateRow(FView->FocusedNode(), row); };
    // Returning nullptr cancels the drag when the node is stale or the copy question is refused. A
    // row tied to a field carries the value the field's macros give, not the shown text, and the
    // caller takes ownership of the new data.
    FFields->DragData = [this](const TFieldRow& row) -> QMimeData* {
        // A drag carries what the row would copy, marked as a secret like every copy.
        const TNodeId node = FView->FocusedNode();
        if (!FTree->IsValid(node) || !FRecordActions->AskToCopy())
            return nullptr;
        QString text = row.Shown;
        if (row.Field >= 0)
            text = UsedFieldValue(MacroRecordOf(*FTree, node), row.Field);
        auto* data = new QMimeData;
        data->setText(text);
        data->setData(TQtClipboardPort::kHintMimeType, QByteArrayLiteral("secret"));
        return data;
    };
    // The task links depend on the selected field row, so they follow each selection change.
    connect(FFields, &QTreeWidget::itemSelectionChanged, this, &TfrmMain::UpdateTaskLinks);
    connect(FTreeLink, &QLabel::linkActivated, this, [this] { ActivateLink(0); });
    connect(FLink1, &QLabel::linkActivated, this, [this] { ActivateLink(1); });
    connect(FLink2, &QLabel::linkActivated, this, [this] { ActivateLink(2); });

    ConnectViewCommands();
    ConnectAccountCommands();
    ConnectPassCardCommands();
    ConnectHelpCommands();
    // The hot keys come from the account's options after every command has been connected.
    FActions->ApplyHotKeys(FContext.Options);

    // The rules are looked at again while the program idles (focus moves, selections in lists).
    FUpdateControlsTimer = new QTimer(this);
    FUpdateControlsTimer->setInterval(kUpdateControlsMs);
    // Ticks every 250 ms but skips while the window is hidden or a popup is open, so an open
    // menu's states, such as the context menu's, are not rewritten under it.
    connect(FUpdateControlsTimer, &QTimer::timeout, this, [this] {
        if (isVisible() && !QApplication::activePopupWidget())
            UpdateActions();
    });
    FUpdateControlsTimer->start();
}

void TfrmMain::OnCommand(TMainCommand command, std::function<void()> work) {
    // The work runs in this window's context, so it stops when the window is destroyed.
    connect(FActions->Action(command), &QAction::triggered, this, std::move(work));
}

void TfrmMain::ConnectViewCommands() {
    // Each toggle is deferred to ToggleView, which may open the master password dialog and should
    // run only after the menu has closed.
    for (TMainCommand command :
         {mcWebStyle, mcFlatToolbarButtons, mcToolbarCaptionsBottom, mcToolbarCaptionsRight, mcToolbarDoNotShowCaptions,
          mcShowStatusBar, mcStayOnTop, mcToolbarEnabled, mcSwitchToDummyMode})
        connect(FActions->Action(command), &QAction::triggered, this,
                [this, command] { Later(this, [this, command] { ToggleView(command); }); });
    connect(FActions->Action(mcShowFloatingPanel), &QAction::triggered, this, [this] {
        Later(this, [this] {
            FPanels->Toggle();
            UpdateActions(); // the check mark follows the option, also when nothing changed
        });
    });
    // The icon bar's double action runs the same path as the Auto-fill command does in icon-bar
    // mode.
    FIconBar->OnAutoFill = [this](const TIconBarEntry& entry) { RunIconBarAutoFill(entry); };
    // Editing from the icon bar focuses the record in the tree first, because EditItem works on
    // the tree's focused item; a stale entry is ignored.
    FIconBar->OnEdit = [this](const TIconBarEntry& entry) {
        if (!FTree->IsValid(entry.Record))
            return;
        FView->FocusNode(entry.Record);
        EditItem();
    };
    // The language menu is built when the menu bar first opens after a log-on.
    connect(FActions->OptionsMenu(), &QMenu::aboutToShow, this, [this] {
        FillLanguageMenu(*FActions->LanguageMenu(), FContext.Options.Language,
                         [this](const QString& file) { ChooseLanguage(file); });
    });
}

void TfrmMain::ConnectAccountCommands() {
    TAccountCommands& account = *FAccountCommands;
    account.AskMasterPassword = [this] { return AskMasterPassword(); };
    // The dialog checks the old password against the account's password. The biometric step is
    // passed only for biometric accounts, and an empty function is passed otherwise. Cancel gives
    // nullopt.
    account.AskNewMasterPassword = [this]() -> std::optional<QByteArray> {
        TfrmChangePassword dialog(
            [this](const QByteArray& password) { return password == FContext.Account.Password(); }, this,
            FContext.Account.Type() == atBiometric ? std::function<QByteArray(QWidget*)>([this](QWidget* parent) {
                return IdentifyBiometricPassword(FContext.Global, parent);
            })
                                                   : std::function<QByteArray(QWidget*)>());
        dialog.Keyboard = [this] {
            return TKeyboardSetup::ForAccount(FContext.Options, FContext.Account.SettingsFile());
        };
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.NewPassword();
    };
    // A secret from the account commands goes on the clipboard with the account's clear interval.
    account.CopySecret = [this](const QString& text) {
        FClipboard->PutText(text, FContext.Options.ClipBoardClearInterval);
    };
    account.ReloadTree = [this] {
        // Another copy saved the file: load it into a new tree and take it only when it loads,
        // at the same place in the tree.
        TNodeId focus = kNoNode;
        QString error;
        // Reload starts from the focused node and fills `focus` with the matching node of the new
        // tree. On failure it shows the error and returns false, with the current tree left in
        // place.
        if (!FSession->Reload(FView->FocusedNode(), focus, error)) {
            QXDialogs::Error(error, this);
            return false;
        }
        ClearControls();
        // The place found in the new tree is focused only when it exists there.
        if (FTree->IsValid(focus))
            FView->FocusNode(focus);
        return true;
    };
    // The model is reset so that icons and drops follow the new mode, and the focused item is
    // restored after the reset.
    account.OnReadOnlyChanged = [this](bool) {
        // Icons and drops follow the mode; the focused item stays.
        const TNodeId focused = FView->FocusedNode();
        FTreeController->Model().Reset();
        FView->RestoreAfterReset(focused);
        UpdateInfo();
        UpdateStatus();
        UpdateActions();
    };
    // Each account command refreshes the enable rules through the given callback.
    account.ConnectCommands(*FActions, [this] { UpdateActions(); });
}

void TfrmMain::ConnectHelpCommands() {
    // These references point into FContext, a member of this window, so the lambdas that capture
    // them stay valid while the connections do.
    TPlatform& platform = FContext.Platform;
    const TFolders& folders = FContext.Folders;
    const auto on = [this](TMainCommand command, std::function<void()> work) { OnCommand(command, std::move(work)); };
    on(mcShowHelp, [&platform, &folders] { ShowHelp(folders, platform); });
    on(mcSupport, [&platform] { OpenSupport(platform); });
    on(mcProgramSite, [&platform] { OpenProgramSite(platform); });
    on(mcFeedback, [&platform] { SendFeedback(platform, false); });
    on(mcReportError, [&platform] { SendFeedback(platform, true); });
    on(mcCheckUpdates, [&platform] { CheckForUpdates(platform); });
    on(mcShowAboutBox, [this] { ShowAboutBox(this); });
    // The statistics are read from the tree as it is when the command runs.
    on(mcGetStat, [this] { RunStatReport(FContext, *FTree, this); });
}

// ---- the enable rules ---------------------------------------------------------------------

TCommandFacts TfrmMain::CommandFacts() const {
    const TOptions& options = FContext.Options;
    // Built again on each call from the live widgets and options; nothing here is cached.
    TCommandFacts facts;
    const TNodeId node = FView->FocusedNode();
    // Without operations the node facts keep their defaults.
    if (FOps)
        facts.Node = CollectNodeFacts(*FTree, *FOps, node);
    facts.TreeHasNodes = !FTree->IsEmpty();
    // Delete works on the tree unless another list or the comment pane has the focus (menus
    // and toolbar buttons leave it where it was).
    const QWidget* focus = QApplication::focusWidget();
    // With no focus widget at all, or the focus on a toolbar button, the tree counts as focused;
    // the field list, the comment pane and anything inside the icon bar do not.
    facts.TreeFocused = !focus || !(focus == FFields || focus == FComment || FIconBar->isAncestorOf(focus));
    facts.EditingName = FView->IsEditingName();
    FAccountCommands->FillCommandFacts(facts);
    facts.IconBarMode = options.DummyMode == 1;
    facts.IconListSelection = FIconBar->ListHasFocusAndSelection();
    facts.WindowEnabled = isEnabled();
    // Find next is allowed only when a search context exists and it has something to look for.
    facts.HasSearchText = FSearchContext && CanFindNext(*FSearchContext);
    facts.GeneratorOpen = FGeneratorOpen;
    facts.ToolbarEnabled = options.ToolbarEnabled;
    facts.FlatToolbarButtons = options.FlatToolbarButtons;
    facts.ToolbarCaptionsStyle = options.ToolbarCaptionsStyle;
    facts.WebStyle = options.WebStyle;
    facts.ShowStatusBar = options.ShowStatusBar;
    facts.StayOnTop = options.StayOnTop;
    facts.ShowPanel = options.ShowPanel;
    return facts;
}

void TfrmMain::UpdateActions() {
    const TCommandFacts facts = CommandFacts();
    FActions->ApplyStates(facts);
    const bool folder = facts.Node.HasNode && facts.Node.Kind == nkFolder;
    // The Edit action's caption becomes the rename text for folders and the frmMain actEdit text
    // for any other node, or when nothing is focused.
    FActions->actEdit->setText(folder ? Text("strRename")
                                      : GetText(QStringLiteral("frmMain"), QStringLiteral("actEdit")));
    FToolbar->UpdateAddButton();
    UpdateTaskLinks();
}

void TfrmMain::UpdateCopyFieldsMenu() {
    QMenu* menu = FActions->CopyFieldsMenu();
    // Cleared first, so a node that is not a record leaves the submenu empty.
    menu->clear();
    const TNodeId node = FView->FocusedNode();
    if (!FTree->IsValid(node) || FTree->Kind(node) != nkRecord)
        return;
    const TGroupFields& fields = FTree->GroupFields(node);
    for (int i = 0; i < fields.Count(); ++i) {
        // Fields without a value get no entry, so the row index `i` and the field index always
        // match.
        if (!FTree->HasFieldValue(node, i))
            continue;
        // Each '&' is doubled so that a name like "Q&A" is shown as written instead of marking a
        // shortcut letter.
        QAction* item = menu->addAction(QString::fromUtf8(fields.Names[i]).replace(u'&', QStringLiteral("&&")));
        // The action captures the node and the field index that were current when the menu was
        // built.
        connect(item, &QAction::triggered, this, [this, node, i] { FRecordActions->CopyField(node, i); });
    }
}

// ---- view toggles and the working mode ------------------------------------------------------

void TfrmMain::SaveOptions() {
    // A read-only account never writes its settings file; the changed options then last only for
    // this session.
    if (!FContext.Options.ReadOnly)
        FContext.Options.Save(FContext.Account.SettingsFile());
}

void TfrmMain::ToggleView(TMainCommand command) {
    TOptions& options = FContext.Options;
    // When the password is refused the option stays as it was, and the action's own toggling is
    // undone by the refresh.
    if (ViewToggleAsksMasterPassword(FTree->AmpFlags(), command) && !AskMasterPassword()) {
        UpdateActions(); // the check mark goes back
        return;
    }
    // The option changes first, then the look and the working mode follow it, it is stored, and
    // the rules are refreshed last.
    ToggleViewOption(options, command);
    ApplyLook();
    ApplyWorkingMode();
    // Stored at once (the working mode both ways).
    SaveOptions();
    UpdateActions();
}

void TfrmMain::ApplyWorkingMode() {
    // In icon-bar mode the toolbar is hidden whatever ToolbarEnabled says.
    const bool iconBar = FContext.Options.DummyMode == 1;
    FToolbar->setVisible(!iconBar && FContext.Options.ToolbarEnabled);
    // Applying the view options again leaves the page, its list and the focus alone.
    const int page = iconBar ? 1 : 0;
    // Page 1 is the icon bar and page 0 the tree. The icons are filled, or the tree is focused,
    // only when the page really switches.
    if (FPages->currentIndex() != page) {
        FPages->setCurrentIndex(page);
        if (iconBar)
            FillIconBar();
        else
            FView->setFocus();
    }
    UpdateActions();
}

void TfrmMain::ChooseLanguage(const QString& file) {
    QApplication::processEvents();
    FContext.Options.Language = file;
    // The language object is switched only when one exists; the option is set and saved either
    // way.
    if (const std::shared_ptr<TLanguage> language = Language())
        language->SetCurrentLanguage(file);
    SaveOptions();
    BroadcastLanguageChange(this);
    // Translates this window, rebuilds the bookmark menus and redraws the tree.
    ApplyViewOptions();
}

// The focused node is kept across the model reset, and the tree is saved at once instead of
// waiting for the save timer.
void TfrmMain::ShowImportedTree() {
    const TNodeId focused = FView->FocusedNode();
    FTreeController->Model().Reset();
    FView->RestoreAfterReset(focused);
    FSession->Saver().SaveNow(true);
    UpdateBookmarksMenu();
    UpdateInfo();
    UpdateStatus();
    UpdateActions();
}

void TfrmMain::ChooseSkinCommand() {
    // Refused while there is no session, while it is locked, or in read-only mode. ChooseSkin
    // receives SaveOptions so that it can store the chosen skin itself.
    if (!FSession || FSession->IsLocked() || FContext.Options.ReadOnly)
        return;
    if (!ChooseSkin(
            FContext.Options, SkinsFolderOf(FContext.Folders.Resources), &FContext.Platform, [this] { SaveOptions(); },
            this))
        return;
    // Every open form takes the new pictures, one after the other.
    FToolbar->setEnabled(false);
    BroadcastApplySkin();
    FToolbar->setEnabled(true);
}

void TfrmMain::UseAccountSkin() {
    // The skin source reads and writes the account's GraphicsFileName, and every write stores the
    // options at once.
    SetSkinSource({SkinsFolderOf(FContext.Folders.Resources), [this] { return FContext.Options.GraphicsFileName; },
                   [this](const QString& fileName) {
                       FContext.Options.GraphicsFileName = fileName;
                       SaveOptions();
                   },
                   this});
    LoadSkinPictures();
}

void TfrmMain::LoadSkinPictures() {
    FToolbar->LoadPictures();
    FIconBar->LoadPictures();
    FFields->LoadPictures();
    // The tree draws its icons while painting, so a repaint of its viewport is enough for it.
    FView->viewport()->update();
}

bool TfrmMain::event(QEvent* event) {
    // The broadcast skin event reloads the pictures, and the event still goes on to QMainWindow.
    if (event->type() == ApplySkinEventType())
        LoadSkinPictures();
    return QMainWindow::event(event);
}

bool TfrmMain::RunAccountSettings(const std::function<bool(const TGlobalHotKey&)>& testHotKey) {
    // Refused while there is no session or it is locked.
    if (!FSession || FSession->IsLocked())
        return false;
    if (!FAccountCommands->AccountSettings(testHotKey)) {
        // Cancel: the panel the dialog put away comes back.
        FPanels->ShowWhenWanted();
        return false;
    }
    // Every option takes effect at once: view, fonts, shortcuts and the working mode.
    ApplyViewOptions();
    FActions->ApplyHotKeys(FContext.Options);
    ApplyWorkingMode();
    UpdateInfo();
    UpdateActions();
    return true;
}

void TfrmMain::SetFromBackupViewer(bool fromBackupViewer) {
    // The flag is stored in the account commands, and the rules are refreshed so the edit commands
    // follow it.
    FAccountCommands->FromBackupViewer = fromBackupViewer;
    UpdateActions();
}

// ---- tools and search ---------------------------------------------------------------------

void TfrmMain::ShowPasswordGenerator() {
    // One generator at a time. The flag is on while the call runs, so the command rules see the
    // generator as open, and it is cleared when the call returns.
    if (FGeneratorOpen)
        return;
    TPassGenContext context{FContext.Account.SettingsFile(), FContext.Options.ReadOnly,
                            FContext.Platform.PrivateFolder()};
    // The generator's copies go through the record actions, like every other copy.
    context.CopySecret = [this](const QString& secret) { FRecordActions->PutOnClipboard(secret); };
    context.FlatButtons = FContext.Options.FlatButtonsinPassGen;
    FGeneratorOpen = true;
    UpdateActions();
    kv::ShowPasswordGenerator(context, this);
    FGeneratorOpen = false;
    UpdateActions();
}

void TfrmMain::ShowPasswordAnalyzer() {
    if (!FTree)
        return;
    TfrmPasswordAnalyzer analyzer(*FTree, this);
    // "Edit" opens the record editor on the row's record; the list is filled again afterwards.
    analyzer.OnEditRecord = [this](TNodeId record) {
        if (!FTree->IsValid(record) || FContext.Options.ReadOnly)
            return;
        FView->FocusNode(record);
        EditItem();
    };
    analyzer.exec();
}

void TfrmMain::ShowSecurityAudit() {
    if (!FTree || !FSession || FSession->IsLocked())
        return;
    // The audit receives the clock function itself, not a time read once.
    TfrmSecurityAudit audit(*FTree, FNow, this);
    // A row takes the user to its record in the tree.
    audit.OnGoToRecord = [this](TNodeId record) {
        if (FTree->IsValid(record))
            FView->FocusNode(record);
    };
    audit.exec();
}

void TfrmMain::FindItem(bool next) {
    if (!FSearchContext)
        return;
    // Read-only is copied into the search context before every search.
    FSearchContext->ReadOnly = FContext.Options.ReadOnly;
    const TFindResult result = next ? FindNext(*FSearchContext, this) : RunFindDialog(*FSearchContext, this);
    if (result.Found())
        GoToFound(result.Item, result.FieldName);
    UpdateActions();
}

void TfrmMain::ShowAdvancedSearch() {
    if (!FSearchContext)
        return;
    // One window is made and then reused; the QPointer turns null when the window is destroyed,
    // and the next call makes a new one.
    if (!FAdvancedSearch) {
        FSearchContext->ReadOnly = FContext.Options.ReadOnly;
        FAdvancedSearch = new TfrmAdvancedSearch(*FSearchContext, this);
        FAdvancedSearch->OnGoToItem = [this](TNodeId item) { GoToFound(item); };
    }
    FAdvancedSearch->show();
    FAdvancedSearch->raise();
    FAdvancedSearch->activateWindow();
}

void TfrmMain::GoToFound(TNodeId item, const QByteArray& fieldName) {
    if (!FTree->IsValid(item))
        return;
    FView->FocusNode(item);
    UpdateInfo();
    // A match in a field selects that field's row.
    if (!fieldName.isEmpty() && FTree->Kind(item) == nkRecord)
        FFields->SelectFieldRow(QString::fromUtf8(fieldName));
}

void TfrmMain::OpenQuickSearch(const QString& initialText) {
    // Only one quick search at a time, and none in an empty tree.
    if (FQuickSearch || FTree->IsEmpty())
        return;
    FQuickSearch = new TfrmQuickSearch(*FTree, FView->FocusedNode(), Text("strSearchCaption"), initialText, this);
    FQuickSearch->OnFocusItem = [this](TNodeId item) {
        if (FTree->IsValid(item))
            FView->FocusNode(item);
    };
    FQuickSearch->OnClosed = [this] { FView->setFocus(); };
    FQuickSearch->ShowUnder(FView);
}

bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    // Ctrl+Alt with a letter or a digit opens the quick search in the tree, the key its first
    // character.
    if (watched == FView && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is masked off, so the digits of the keypad count the same as those of
        // the main row.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool letterOrDigit = (key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z) ||
                                   (key->key() >= Qt::Key_0 && key->key() <= Qt::Key_9);
        if (mods == (Qt::ControlModifier | Qt::AltModifier) && letterOrDigit) {
            // The key's text is used when it starts with a letter or digit; otherwise the key code
            // gives the character, so Qt::Key_B becomes "b".
            const QString text = key->text().isEmpty() || !key->text().at(0).isLetterOrNumber()
                                     ? QString(QChar(key->key())).toLower()
                                     : key->text();
            OpenQuickSearch(text);
            // Returning true keeps the key from reaching the tree.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

} // namespace kv
