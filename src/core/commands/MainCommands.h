#pragma once

#include "core/tree/RecordModel.h"
#include "core/tree/Tree.h"

namespace kv {

class TTreeOperations;

// Every command of the main window, in catalogue order.
enum TMainCommand : int {
    // File
    mcNewAccount,
    mcLogoff,
    mcLock,
    mcExportAndPrintWizard,
    mcImportFromCSV,
    mcImportFromManager,
    mcInstallOnRemovableDevice,
    mcCopyAccountFiles,
    mcAddRecordFromTemplate,
    mcImportPassCard,
    mcRestoreBackUp,
    mcOpenAccountFolder,
    mcOpenBackupsFolder,
    mcCreateAccauntShortCut,
    mcReadOnly,
    mcExit,
    // Edit
    mcAddGroup,
    mcAddFolder,
    mcAddSubFolder,
    mcAddRecord,
    mcAutoFill,
    mcCopyFields,
    mcRestore,
    mcClearTrush,
    mcEdit,
    mcDelete,
    mcEditFolderComment,
    mcMoveToFolder,
    mcCopyRecord,
    mcMoveItemUp,
    mcMoveItemDown,
    mcExportPassCard,
    mcCollapseAll,
    mcExpandAll,
    mcSort,
    mcSortAll,
    mcSearch,
    mcFindNext,
    mcAdvancedSearch,
    mcDeleteBesideTheTrash,
    mcEditRecord,
    mcCopyLogin,
    mcCopyPassword,
    // View
    mcSwitchToDummyMode,
    mcToolbarEnabled,
    mcFlatToolbarButtons,
    mcToolbarCaptionsBottom,
    mcToolbarCaptionsRight,
    mcToolbarDoNotShowCaptions,
    mcWebStyle,
    mcShowStatusBar,
    mcStayOnTop,
    mcShowFloatingPanel,
    mcRefresh,
    // Bookmarks
    mcAddToBookmarks,
    mcRemoveFromBookmarks,
    // Tools
    mcShowPassgenForm,
    mcPasswordAnalyzer,
    mcSecurityAudit,
    mcClearClipboard,
    // Options
    mcGlobalOptions,
    mcAccountSettings,
    mcChooseSkin,
    mcShowChangeLanguaheDlg,
    mcUpdateAutoLoginPassword,
    mcUpdateBiometricPassword,
    mcChangeMasterPassword,
    mcChangePasswordHint,
    // Help
    mcShowHelp,
    mcSupport,
    mcProgramSite,
    mcFeedback,
    mcReportError,
    mcCheckUpdates,
    mcGetStat,
    mcShowAboutBox,
    mcForum,
    mcCount
};

// A command's fixed facts: its name (the action's object name and its language key in
// "frmMain"), the design caption used when no language file has one, the local hot key it
// takes from the account options (-1 none), further fixed shortcuts in the text form of
// TShortCut separated by ";", and whether the program carries out the command yet (one that is
// not carried out yet stays in its menu, disabled).
struct TCommandInfo {
    const char* Name;
    const char* DesignCaption;
    int LocalHotKey;
    const char* FixedKeys;
    bool CarriedOut;
};

const TCommandInfo& CommandInfo(TMainCommand command);

// What the focused node allows, as the tree operations decide it.
struct TNodeFacts {
    bool HasNode = false;
    TNodeKind Kind = nkGroup;
    bool InTrash = false;
    bool CanAddRecord = false;
    bool CanAddFolder = false;
    bool CanAddSubFolder = false;
    bool CanEdit = false;
    bool CanDelete = false;
    bool CanRestore = false;
    bool CanClearTrash = false;
    bool CanMakeCopy = false;
    bool CanMoveUp = false;
    bool CanMoveDown = false;
    bool CanSort = false;
    bool CanAddBookmark = false;
    bool CanRemoveBookmark = false;
    bool HasFieldToCopy = false;
    bool HasAutoFillEntry = false;
};

TNodeFacts CollectNodeFacts(const TKVTree& tree, const TTreeOperations& operations, TNodeId focused);

// Everything the enable, visibility and check rules look at.
struct TCommandFacts {
    TNodeFacts Node;
    bool TreeHasNodes = false;
    bool TreeFocused = true;
    bool EditingName = false;
    bool ReadOnly = false;
    bool FromBackupViewer = false;
    bool IconBarMode = false;
    bool IconListSelection = false;
    bool Portable = false;
    bool HasUserIdentifiers = true;
    bool AutoLogonAccount = false;
    bool BiometricAccount = false;
    bool WindowEnabled = true;
    bool HasSearchText = false;
    bool GeneratorOpen = false;
    // The view options.
    bool ToolbarEnabled = true;
    bool FlatToolbarButtons = true;
    int ToolbarCaptionsStyle = 0;
    bool WebStyle = false;
    bool ShowStatusBar = true;
    bool StayOnTop = false;
    bool ShowPanel = false;
};

struct TCommandState {
    bool Enabled = true;
    bool Visible = true;
    bool Checked = false;
    bool operator==(const TCommandState&) const = default;
};

// The state of one command in the main menu; `inPopup` gives the tree's context menu, where
// the move commands disappear when they cannot run.
TCommandState CommandState(TMainCommand command, const TCommandFacts& facts, bool inPopup = false);

// Whether the command shows a check mark in its menus.
bool IsCheckable(TMainCommand command);

} // namespace kv
