#pragma once

#include "core/autofill/ClipboardGuard.h"
#include "core/commands/MainCommands.h"
#include "core/session/AccountSession.h"
#include "core/tree/SavePolicy.h"
#include "core/tree/Tree.h"
#include "core/tree/TreeOperations.h"
#include "gui/main/MainContext.h"
#include "gui/session/SessionView.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;
class QTimer;

namespace kv {

class TAccountCommands;
class TFloatingPanelHost;
class TPanelCommands;
class TPassCardCommands;
class TAutoFillCommands;
class TIconBarAutoFill;
struct TIconBarEntry;
struct TAutoFillItem;
class TFieldList;
class TIconBarPage;
class TMainToolbar;
class TfrmQuickSearch;
class TKVTreeView;
class TMainActions;
class TQtClipboardPort;
struct TEditorContext;
struct TSearchContext;
class TfrmAdvancedSearch;
class TTreeSearch;
class TQtClipboardTimer;
class TRecordActions;
class TTreeController;
struct TFieldRow;

// The main window: the account tree on the left, the field list over the comment pane on the
// right, task links under both and a status bar of three panels. It shows the account session
// (the core's TAccountSession: tree, operations, saves, reload, lock), runs its timers and owns
// the clipboard guard; commands live in the tree controller and the record actions.
class TfrmMain : public QMainWindow, public TSessionView {
    Q_OBJECT
public:
    explicit TfrmMain(const TMainContext& context, QWidget* parent = nullptr);
    ~TfrmMain() override;

    // ---- TSessionView ----------------------------------------------------------------------
    QMainWindow* Window() override { return this; }
    TAccountSession& AccountSession() override { return *FSession; }
    bool LoadTree(QString* error) override;
    void ApplyViewOptions() override;
    void ClearControls() override;
    void RestoreTreeState() override;
    void SaveTreeState() override;
    void UpdateTaskLinks() override;
    bool SavePendingTree() override;
    void SetSessionLocked(bool locked) override;
    void UnloadTree() override;
    void SavePositions(int topLimit) override;
    void RestorePositions() override;
    void CloseSessionDialogs() override;
    void FillTrayMenu(QMenu& menu) override;
    void FillTrayCommands(QMenu& menu) override;
    void ClearClipboardAll() override { FClipboard->ClearAll(); }
    void SmartAutoFill() override;
    bool RunAccountSettings(const std::function<bool(const TGlobalHotKey&)>& testHotKey) override;
    void DummyAutoFillMessage() override;
    void SetShowProgramRequest(std::function<void()> request) override;

    // The clipboard guard: the session clears it at exit (ClearIfOwn).
    TKVClipboard& Clipboard() { return *FClipboard; }
    TKVTree& Tree() { return *FTree; }
    TKVTreeView& TreeView() { return *FView; }
    TFieldList& FieldList() { return *FFields; }
    TTreeController& TreeController() { return *FTreeController; }
    TRecordActions& RecordActions() { return *FRecordActions; }
    TMainActions& Actions() { return *FActions; }
    TMainToolbar& Toolbar() { return *FToolbar; }
    TIconBarPage& IconBar() { return *FIconBar; }
    TAccountCommands& AccountCommands() { return *FAccountCommands; }
    TPassCardCommands& PassCards() { return *FPassCards; }
    TAutoFillCommands& AutoFill() { return *FAutoFill; }
    TPanelCommands& Panels() { return *FPanels; }
    TSaveScheduler& Saver() { return FSession->Saver(); }

    // Re-evaluates every command's enable, visibility and check rule.
    void UpdateActions();
    // What the command rules look at now.
    TCommandFacts CommandFacts() const;
    // Shows the usual page or the icon bar as the "DummyMode" option says.
    void ApplyWorkingMode();
    // The View menu's toggles: asks when the options ask, changes, applies and stores.
    void ToggleView(TMainCommand command);
    // The language menu's choice: the language of this account from now on.
    void ChooseLanguage(const QString& file);
    // After an import added to the tree: shows it again, keeping the focus, and saves at once.
    void ShowImportedTree();
    // "Choose skin...": the dialog, then the new pictures in every open form.
    void ChooseSkinCommand();
    // The session was opened from the backup viewer: read-only for good.
    void SetFromBackupViewer(bool fromBackupViewer) override;
    // "Add record from template...": the template dialog, then ApplyTemplateFile.
    void AddRecordFromTemplate();
    // Adds the template's record to its template group and opens it in the record editor;
    // Cancel takes it out again. Refused while the account is read-only.
    void ApplyTemplateFile(const QString& file);
    // Shows the focused node's fields and comment again.
    void UpdateInfo();
    // The clock of expiry decisions (day numbers); the local time by default.
    void SetNow(std::function<double()> now);

private:
    void BuildLayout();
    void ConnectCommands();
    // Runs `work` when the command is chosen.
    void OnCommand(TMainCommand command, std::function<void()> work);
    void ConnectAccountCommands();
    void ConnectPassCardCommands();
    void ConnectHelpCommands();
    void ConnectViewCommands();
    void SaveOptions();
    void OpenQuickSearch(const QString& initialText);
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;
    // The open account's skin for every form, and this window's pictures from it.
    void UseAccountSkin();
    void LoadSkinPictures();
    // Makes operations for the current tree and shows it.
    void InstallTree();
    // The group and record editors on the focused item.
    void AddGroup();
    void AddRecord();
    void EditItem();
    void FinishEditor(const TTreeResult& result);
    // The password tools of the Tools menu.
    void ShowPasswordGenerator();
    void ShowPasswordAnalyzer();
    // The security audit; a row goes to its record.
    void ShowSecurityAudit();
    // "Find...", "Find next" and the "Advanced Search" window.
    void FindItem(bool next);
    void ShowAdvancedSearch();
    void GoToFound(TNodeId item, const QByteArray& fieldName = {});
    // Fonts, the toolbar's style, hints, the status bar, stay on top and web style: what the
    // View toggles change, without rebuilding the tree.
    void ApplyLook();
    void UpdateStatus();
    void UpdateBookmarksMenu();
    void UpdateCopyFieldsMenu();
    void OnExpiredCount(int count);
    void OnTreeDoubleClicked(TNodeId id);
    void OnReloadTimer();
    bool AskMasterPassword();
    void ActivateLink(int link);
    void AddBookmarkItems(QMenu& menu, int clickAction);
    // The icon bar's auto-fill of one entry: its files for the outside add-on, then the target.
    void RunIconBarAutoFill(const TIconBarEntry& entry);
    // The icon bar's icons: the icon-bar items of the tree.
    void FillIconBar();
    // The "Why?" window's new item, stored as the record editor stores one; true when stored.
    bool AddAutoFillItem(TNodeId record, const TAutoFillItem& item);
    QString Text(const char* key) const;

    TMainContext FContext;
    std::unique_ptr<TAccountSession> FSession;
    // The session's current tree and operations (replaced on load, reload and close).
    TKVTree* FTree = nullptr;
    TTreeOperations* FOps = nullptr;
    std::unique_ptr<TEditorContext> FEditors;
    std::unique_ptr<TTreeSearch> FSearch;
    std::unique_ptr<TSearchContext> FSearchContext;
    QPointer<TfrmAdvancedSearch> FAdvancedSearch;
    bool FGeneratorOpen = false;
    QPointer<TfrmQuickSearch> FQuickSearch;
    std::function<double()> FNow;

    std::unique_ptr<TQtClipboardPort> FClipboardPort;
    TQtClipboardTimer* FClipboardTimer;
    std::unique_ptr<TKVClipboard> FClipboard;

    TMainActions* FActions;
    TMainToolbar* FToolbar;
    TAccountCommands* FAccountCommands;
    TPassCardCommands* FPassCards;
    TAutoFillCommands* FAutoFill;
    std::unique_ptr<TFloatingPanelHost> FPanelHost;
    TPanelCommands* FPanels = nullptr;
    std::function<void()> FShowProgramRequest;
    TIconBarAutoFill* FIconBarAutoFill;
    QStackedWidget* FPages;
    TIconBarPage* FIconBar;
    QTimer* FUpdateControlsTimer;
    TKVTreeView* FView;
    TFieldList* FFields;
    QPlainTextEdit* FComment;
    QSplitter* FVerticalSplitter;
    QSplitter* FRightSplitter;
    QLabel* FTreeLink;
    QLabel* FLink1;
    QLabel* FLink2;
    QLabel* FStatus[3];
    QLabel* FReadOnlyStatus = nullptr;
    TTreeController* FTreeController;
    TRecordActions* FRecordActions;
    QTimer* FSaveTimer;
    QTimer* FSortTimer;
    QTimer* FReloadTimer;
    QTimer* FExpiryTimer;
    TNodeId FSortItem = kNoNode;
    bool FReloadWaiting = false;
};

} // namespace kv
