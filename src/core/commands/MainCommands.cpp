/*
 * Works out each main-window command's enabled, visible and checked state from a snapshot of
 * facts. CollectNodeFacts fills the focused node's part by asking the tree and the tree
 * operations. CommandState applies that command's rule in Rule and then disables any command whose
 * catalogue entry is not yet carried out. CommandInfo reads the catalogue by enumeration value, so
 * the catalogue rows must keep the enumeration's order.
 */
#include "core/commands/MainCommands.h"

#include "core/settings/Options.h"
#include "core/tree/TreeOperations.h"

#include <stdexcept>

namespace kv {

namespace {

// Stored in TCommandInfo::LocalHotKey for commands that take no local hot key from the account
// options.
constexpr int kNoHotKey = -1;

// Catalogue order; checked against the enumeration below.
constexpr std::array<TCommandInfo, mcCount> kCommands = {{
    {"actNewAccount", "&New account...", kNoHotKey, "", true},
    {"actLogoff", "Log &off", lhkLogoff, "", true},
    {"actLock", "&Lock", lhkLock, "", true},
    {"actExportAndPrintWizard", "&Export and print...", kNoHotKey, "", true},
    {"actImportFromCSV", "&Import from CSV...", kNoHotKey, "", true},
    {"actImportFromManager", "Import from another &password manager...", kNoHotKey, "", true},
    {"actInstallOnRemovableDevice", "Install on a &removable device...", kNoHotKey, "", true},
    {"actCopyAccountFiles", "&Copy account files...", kNoHotKey, "", true},
    {"actAddRecordFromTemplate", "Add record from &template...", kNoHotKey, "", true},
    {"actImportPassCard", "Import &pass card...", kNoHotKey, "", true},
    {"actRestoreBackUp", "Restore from &backup...", kNoHotKey, "", true},
    {"actOpenAccountFolder", "Open the &account folder", kNoHotKey, "", true},
    {"actOpenBackupsFolder", "Open the b&ackup folder", kNoHotKey, "", true},
    {"actCreateAccauntShortCut", "Create a desktop &shortcut", kNoHotKey, "", true},
    {"actReadOnly", "&Read only", kNoHotKey, "", true},
    {"actExit", "E&xit", kNoHotKey, "", true},
    {"actAddGroup", "Add &group...", lhkAddGroup, "", true},
    {"actAddFolder", "Add &folder...", lhkAddFolder, "F7", true},
    {"actAddSubFolder", "Add &subfolder...", lhkAddSubFolder, "Alt+F7", true},
    {"actAddRecord", "Add &record...", lhkAddRecord, "Ctrl+N", true},
    {"actAutoFill", "&Auto-fill", lhkAutoFill, "", true},
    {"actCopyFields", "Cop&y", kNoHotKey, "", true},
    {"actRestore", "Res&tore", kNoHotKey, "", true},
    {"actClearTrush", "Clear &Trash", kNoHotKey, "", true},
    {"actEdit", "&Edit...", lhkEdit, "Ctrl+Enter", true},
    {"actDelete", "&Delete", lhkDelete, "", true},
    {"actEditFolderComment", "Co&mment...", kNoHotKey, "", true},
    {"actMoveToFolder", "Move to &folder...", kNoHotKey, "", true},
    {"actCopyRecord", "Make &copy", lhkCopyRecord, "", true},
    {"actMoveItemUp", "Move &up", lhkMoveItemUp, "", true},
    {"actMoveItemDown", "Move do&wn", lhkMoveItemDown, "", true},
    {"actExportPassCard", "Export pass &card...", kNoHotKey, "", true},
    {"actCollapseAll", "C&ollapse all", lhkCollapseAll, "Shift+Num -;Alt+-", true},
    {"actExpandAll", "E&xpand all", lhkExpandAll, "", true},
    {"actSort", "&Sort", kNoHotKey, "", true},
    {"actSortAll", "Sort &all", kNoHotKey, "", true},
    {"actSearch", "&Find...", lhkSearch, "", true},
    {"actFindNext", "Find &next", lhkFindNext, "", true},
    {"actAdvancedSearch", "&Advanced search...", kNoHotKey, "", true},
    {"actDeleteBesideTheTrash", "Delete beside the Trash", lhkDeleteBesideTheTrash, "", true},
    {"actEditRecord", "Edit record", kNoHotKey, "", true},
    {"actCopyLogin", "Copy &login", kNoHotKey, "Ctrl+F5", true},
    {"actCopyPassword", "Copy &password", kNoHotKey, "Ctrl+F6", true},
    {"actSwitchToDummyMode", "&Icon bar", kNoHotKey, "", true},
    {"actToolbarEnabled", "&Show toolbar", kNoHotKey, "", true},
    {"actFlatToolbarButtons", "&Flat buttons", kNoHotKey, "", true},
    {"actToolbarCaptionsBottom", "Captions &below", kNoHotKey, "", true},
    {"actToolbarCaptionsRight", "Captions at the &right", kNoHotKey, "", true},
    {"actToolbarDoNotShowCaptions", "&No captions", kNoHotKey, "", true},
    {"actWebStyle", "&Web style", kNoHotKey, "", true},
    {"actShowStatusBar", "Status &bar", kNoHotKey, "", true},
    {"actStayOnTop", "Stay on &top", lhkStayOnTop, "", true},
    {"actShowFloatingPanel", "&Floating panel", kNoHotKey, "", true},
    {"actRefresh", "&Refresh", lhkRefresh, "Ctrl+R", true},
    {"actAddToBookmarks", "&Add to bookmarks", lhkAddToBookmarks, "", true},
    {"actRemoveFromBookmarks", "&Remove from bookmarks", lhkRemoveFromBookmarks, "", true},
    {"actShowPassgenForm", "Password &generator...", lhkShowPassgenForm, "", true},
    {"actPasswordAnalyzer", "Password &analyzer...", kNoHotKey, "F11", true},
    {"actSecurityAudit", "Security a&udit...", kNoHotKey, "", true},
    {"actClearClipboard", "&Clear clipboard", kNoHotKey, "", true},
    {"actGlobalOptions", "&Global options...", kNoHotKey, "", true},
    {"actAccountSettings", "&Account settings...", lhkAccountSettings, "", true},
    {"actChooseSkin", "Choose &skin...", kNoHotKey, "", true},
    {"actShowChangeLanguaheDlg", "&Language", kNoHotKey, "", true},
    {"actUpdateAutoLoginPassword", "&Update the automatic log-on password", kNoHotKey, "", true},
    {"actUpdateBiometricPassword", "Update the &biometric password", kNoHotKey, "", true},
    {"actChangeMasterPassword", "Change the &master password...", kNoHotKey, "", true},
    {"actChangePasswordHint", "Change the &hint...", kNoHotKey, "", true},
    {"actShowHelp", "&Help contents", kNoHotKey, "F1", true},
    {"actSupport", "&Support", kNoHotKey, "", true},
    {"actProgramSite", "Program &site", kNoHotKey, "", true},
    {"actFeedback", "Send &feedback", kNoHotKey, "", true},
    {"actReportError", "&Report an error", kNoHotKey, "", true},
    {"actCheckUpdates", "&Check for updates", kNoHotKey, "", true},
    {"actGetStat", "S&tatistics report...", kNoHotKey, "", true},
    {"actShowAboutBox", "&About...", kNoHotKey, "", true},
    {"actForum", "&Forum", kNoHotKey, "", false},
}};

// Builds the state of a command that has no check mark: Checked is always false, and the command
// is visible unless told otherwise.
TCommandState Shown(bool enabled, bool visible = true) {
    return {enabled, visible, false};
}

// Builds the state of a checkable command; the check comes first, and the command is enabled and
// visible unless told otherwise.
TCommandState Check(bool checked, bool enabled = true, bool visible = true) {
    return {enabled, visible, checked};
}

// The rule as the catalogue states it, before "not carried out yet" is applied.
TCommandState Rule(TMainCommand command, const TCommandFacts& f, bool inPopup) {
    const TNodeFacts& n = f.Node;
    const bool ro = f.ReadOnly;
    const bool ib = f.IconBarMode;
    // A default TNodeFacts has Kind nkGroup, so requiring HasNode keeps `record` false for facts
    // that have no node, whatever Kind holds.
    const bool record = n.HasNode && n.Kind == nkRecord;
    // Any command without a case of its own falls to the default: enabled, visible and unchecked.
    switch (command) {
    case mcImportFromCSV:
    case mcImportFromManager:
    case mcAddRecordFromTemplate:
    case mcImportPassCard:
    case mcAccountSettings:
    case mcChooseSkin:
    case mcShowChangeLanguaheDlg:
    case mcChangeMasterPassword:
    case mcChangePasswordHint:
        // These commands change the account or its settings, so they are greyed out in read-only
        // mode but never hidden.
        return Shown(!ro);
    case mcInstallOnRemovableDevice:
    case mcOpenBackupsFolder:
        // Always enabled; hidden only when Portable is set.
        return Shown(true, !f.Portable);
    case mcReadOnly:
        // Opened from the backup viewer, the item shows checked and is disabled, so read-only
        // cannot be switched off there. For example, FromBackupViewer true and ReadOnly false
        // gives checked true, enabled false.
        return Check(ro || f.FromBackupViewer, !f.FromBackupViewer);
    case mcAddGroup:
        return Shown(!ro, !ib);
    case mcAddFolder:
        return Shown(n.CanAddFolder, !ib);
    case mcAddSubFolder:
        return Shown(n.CanAddSubFolder, !ib);
    case mcAddRecord:
        return Shown(n.CanAddRecord, !ib);
    case mcAutoFill:
        return Shown(record && !n.InTrash && n.HasAutoFillEntry, !ib);
    case mcCopyFields:
        return Shown(record && n.HasFieldToCopy);
    case mcRestore:
        // Hidden whenever restoring is impossible, and also in icon-bar mode.
        return Shown(n.CanRestore, n.CanRestore && !ib);
    case mcClearTrush:
        // Clear Trash disappears entirely when the focused node cannot clear the trash.
        return Shown(n.CanClearTrash, n.CanClearTrash);
    case mcEdit:
        return Shown(n.CanEdit && !ro);
    case mcDelete:
    case mcDeleteBesideTheTrash:
        // In icon-bar mode only the icon list's selection counts. Delete follows that selection,
        // while Delete-beside-the-Trash stays visible but disabled.
        if (ib)
            return Shown(command == mcDelete && f.IconListSelection);
        // With the tree in use, deletion also needs the tree to have the focus and no name to be
        // in edit.
        return Shown(f.TreeFocused && !f.EditingName && n.CanDelete);
    case mcEditFolderComment: {
        const bool folder = n.HasNode && n.Kind == nkFolder;
        // Shown only when a folder is focused outside icon-bar mode. It is also disabled in
        // read-only mode or inside the trash.
        return Shown(folder && !ro && !n.InTrash, folder && !ib);
    }
    case mcMoveToFolder:
        // The trash node itself cannot be moved, and nothing can be moved while read-only or
        // inside the trash.
        return Shown(n.HasNode && n.Kind != nkTrash && !ro && !n.InTrash, !ib);
    case mcCopyRecord:
        return Shown(n.CanMakeCopy);
    case mcMoveItemUp:
        // In the context menu the move items vanish when they cannot run. In the main menu they
        // stay visible and greyed, and are hidden only in icon-bar mode.
        return Shown(n.CanMoveUp, inPopup ? n.CanMoveUp : !ib);
    case mcMoveItemDown:
        return Shown(n.CanMoveDown, inPopup ? n.CanMoveDown : !ib);
    case mcExportPassCard:
        return Shown(n.HasNode && !n.InTrash && n.Kind != nkTrash);
    case mcCollapseAll:
    case mcExpandAll:
        return Shown(f.TreeHasNodes, !ib);
    case mcSort:
        return Shown(n.CanSort);
    case mcSortAll:
        return Shown(f.TreeHasNodes && !ro);
    case mcSearch:
    case mcAdvancedSearch:
        return Shown(true, !ib);
    case mcFindNext:
        return Shown(f.HasSearchText, !ib);
    case mcEditRecord:
        return Shown(record && !n.InTrash && !ro);
    case mcCopyLogin:
    case mcCopyPassword:
        return Shown(n.HasNode);
    case mcSwitchToDummyMode:
        return Check(ib);
    case mcToolbarEnabled:
        return Check(f.ToolbarEnabled, true, !ib);
    case mcFlatToolbarButtons:
        return Check(f.FlatToolbarButtons, f.ToolbarEnabled, !ib);
    case mcToolbarCaptionsBottom:
    case mcToolbarCaptionsRight:
    case mcToolbarDoNotShowCaptions:
        // The caption style index is the command's offset from mcToolbarCaptionsBottom. For
        // example, mcToolbarCaptionsRight is offset 1, so it is checked when ToolbarCaptionsStyle
        // is 1. This needs the three enumerators to stay consecutive.
        return Check(f.ToolbarCaptionsStyle == command - mcToolbarCaptionsBottom, f.ToolbarEnabled, !ib);
    case mcWebStyle:
        return Check(f.WebStyle);
    case mcShowStatusBar:
        return Check(f.ShowStatusBar);
    case mcStayOnTop:
        return Check(f.StayOnTop);
    case mcShowFloatingPanel:
        return Check(f.ShowPanel);
    case mcAddToBookmarks:
        return Shown(n.CanAddBookmark);
    case mcRemoveFromBookmarks:
        return Shown(n.CanRemoveBookmark);
    case mcShowPassgenForm:
        return Shown(!f.GeneratorOpen);
    case mcUpdateAutoLoginPassword:
        // Enabling needs a writable account with automatic log-on; the item is shown only when
        // user identifiers exist.
        return Shown(!ro && f.AutoLogonAccount, f.HasUserIdentifiers);
    case mcUpdateBiometricPassword:
        return Shown(!ro && f.BiometricAccount);
    case mcCheckUpdates:
        return Shown(f.WindowEnabled);
    case mcForum:
        // Hidden and disabled whatever the facts say; its catalogue entry is also marked as not
        // carried out.
        return Shown(false, false);
    default:
        return Shown(true);
    }
}

} // namespace

// A negative value or one at or past mcCount throws std::out_of_range; otherwise the enumerator
// value is the catalogue index.
const TCommandInfo& CommandInfo(TMainCommand command) {
    if (command < 0 || command >= mcCount)
        throw std::out_of_range("No such command");
    return kCommands[std::size_t(command)];
}

// These are exactly the commands whose case in Rule builds its state with Check.
bool IsCheckable(TMainCommand command) {
    switch (command) {
    case mcReadOnly:
    case mcSwitchToDummyMode:
    case mcToolbarEnabled:
    case mcFlatToolbarButtons:
    case mcToolbarCaptionsBottom:
    case mcToolbarCaptionsRight:
    case mcToolbarDoNotShowCaptions:
    case mcWebStyle:
    case mcShowStatusBar:
    case mcStayOnTop:
    case mcShowFloatingPanel:
        return true;
    default:
        return false;
    }
}

// The rule runs first. A command that is not carried out only has Enabled forced off, so its
// visibility and check mark still follow the rule. An out-of-range command throws from
// CommandInfo.
TCommandState CommandState(TMainCommand command, const TCommandFacts& facts, bool inPopup) {
    TCommandState state = Rule(command, facts, inPopup);
    if (!CommandInfo(command).CarriedOut)
        state.Enabled = false;
    return state;
}

// An invalid focus id returns the defaults: HasNode false and every permission false.
TNodeFacts CollectNodeFacts(const TKVTree& tree, const TTreeOperations& ops, TNodeId focused) {
    TNodeFacts facts;
    if (!tree.IsValid(focused))
        return facts;
    facts.HasNode = true;
    facts.Kind = tree.Kind(focused);
    facts.InTrash = tree.IsInTrash(focused);
    facts.CanAddRecord = ops.CanAddRecord(focused);
    // The second argument picks a sibling folder (false) or a subfolder (true); the next line asks
    // the other way.
    facts.CanAddFolder = ops.CanAddFolder(focused, false);
    facts.CanAddSubFolder = ops.CanAddFolder(focused, true);
    facts.CanEdit = ops.CanEdit(focused);
    facts.CanDelete = ops.CanDelete(focused);
    facts.CanRestore = ops.CanRestore(focused);
    facts.CanClearTrash = ops.CanClearTrash(focused);
    facts.CanMakeCopy = ops.CanMakeCopy(focused);
    facts.CanMoveUp = ops.CanMoveUp(focused);
    facts.CanMoveDown = ops.CanMoveDown(focused);
    facts.CanSort = ops.CanSort(focused);
    // true asks about adding a bookmark, false about removing one.
    facts.CanAddBookmark = ops.CanBookmark(focused, true);
    facts.CanRemoveBookmark = ops.CanBookmark(focused, false);
    if (facts.Kind == nkRecord) {
        // Scans the group's field indices up to Count() and stops at the first field that holds a
        // value.
        for (int i = 0; i < tree.GroupFields(focused).Count() && !facts.HasFieldToCopy; ++i)
            facts.HasFieldToCopy = tree.HasFieldValue(focused, i);
        // Auto-fill is looked at only for records; other kinds keep HasAutoFillEntry false.
        facts.HasAutoFillEntry = HasAutoFill(tree.AutoFill(focused));
    }
    return facts;
}

} // namespace kv
