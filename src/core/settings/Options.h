#pragma once

#include "core/settings/Folders.h"
#include "core/settings/IniFile.h"
#include "core/settings/OptionTable.h"
#include "core/settings/ShortCut.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace kv {

// The shortcuts of main-window commands, in the order they are stored.
enum TLocalHotKey {
    lhkLock,
    lhkLogoff,
    lhkAddRecord,
    lhkAddFolder,
    lhkAddSubFolder,
    lhkAddGroup,
    lhkAutoFill,
    lhkEdit,
    lhkDelete,
    lhkDeleteBesideTheTrash,
    lhkCopyRecord,
    lhkMoveItemDown,
    lhkMoveItemUp,
    lhkExpandAll,
    lhkCollapseAll,
    lhkSearch,
    lhkFindNext,
    lhkStayOnTop,
    lhkRefresh,
    lhkAddToBookmarks,
    lhkRemoveFromBookmarks,
    lhkShowPassgenForm,
    lhkAccountSettings,
    lhkCount
};

// The system-wide hot keys, in the order they are stored.
enum TGlobalHotKeyId { ghkSmartAutoFill, ghkMinimizeRestore, ghkClearClipboard, ghkCount };

// A hot key's key in its section, its default text and the language key ("frmOptions") of the
// command's name shown to the user.
struct THotKeyInfo {
    const char* Key;
    const char* DefaultText;
    const char* NameTextKey;
};

inline constexpr std::array<THotKeyInfo, lhkCount> kLocalHotKeys = {{
    {"Lock", "Ctrl+L", "strLocalLock"},
    {"Logoff", "Ctrl+U", "strLocalLogoff"},
    {"AddRecord", "Ins", "strLocalAddRecord"},
    {"AddFolder", "Alt+Ins", "strLocalAddFolder"},
    {"AddSubFolder", "Ctrl+Alt+Ins", "strLocalAddSubFolder"},
    {"AddGroup", "Shift+Ctrl+Ins", "strLocalAddGroup"},
    {"AutoFill", "Ctrl+A", "strLocalAutoFill"},
    {"Edit", "Ctrl+E", "strLocalEdit"},
    {"Delete", "Del", "strLocalDelete"},
    {"DeleteBesideTheTrash", "Shift+Del", "strLocalDeleteBesideTheTrash"},
    {"CopyRecord", "Ctrl+D", "strLocalCopyRecord"},
    {"MoveItemDown", "Ctrl+Down", "strLocalMoveItemDown"},
    {"MoveItemUp", "Ctrl+Up", "strLocalMoveItemUp"},
    {"ExpandAll", "Ctrl+Num +", "strLocalExpandAll"},
    {"CollapseAll", "Ctrl+Num -", "strLocalCollapseAll"},
    {"Search", "Ctrl+F", "strLocalSearch"},
    {"FindNext", "F3", "strLocalFindNext"},
    {"StayOnTop", "F4", "strLocalStayOnTop"},
    {"Refresh", "F5", "strLocalRefresh"},
    {"AddToBookmarks", "Ctrl+I", "strLocalAddToBookmarks"},
    {"RemoveFromBookmarks", "Shift+Ctrl+I", "strLocalRemoveFromBookmarks"},
    {"ShowPassgenForm", "F9", "strLocalShowPassgenForm"},
    {"AccountSettings", "Shift+Ctrl+F11", "strLocalAccountSettings"},
}};

inline constexpr std::array<THotKeyInfo, ghkCount> kGlobalHotKeys = {{
    {"SmartAutoFill", "Win + A", "strGlobalSmartAutoFill"},
    {"MinimizeRestore", "Win + X", "strGlobalMinimizeRestore"},
    {"ClearClipboard", "Win + Z", "strGlobalClearClipboard"},
}};

TShortCut DefaultLocalHotKey(TLocalHotKey which);
TGlobalHotKey DefaultGlobalHotKey(TGlobalHotKeyId which);

// The record actions a double click or a bookmark can perform: 0 nothing, 1 copy the login,
// 2 copy the password, 3 copy the comment, 4 auto-fill, 5 go to the address, 6..25 copy field
// 1..20.
inline constexpr int kRecordActionCount = 26;
struct TTextKey {
    QString Section;
    QString Key;
};
// The language key of an action's name; an index outside the list gives empty texts.
TTextKey RecordActionTextKey(int index);

// The common font of all windows. An empty name and size 0 mean the application's font,
// which the user interface resolves. The charset is kept in the file and not used.
struct TFontOption {
    int Charset = 1;
    QString Name;
    int Size = 0;
    bool operator==(const TFontOption&) const = default;
};

// One stored option: its section, key and value text, as written.
struct TOptionEntry {
    QString Section;
    QString Key;
    QString Value;
};

// The account options, one set per account, kept in the account settings file beside the
// account file (its name with ".ini"). The file is held whole in memory, so sections that other
// parts keep there (window positions, the tree's expansion state, search and generator
// settings) survive a save.
//
// The file travels with the account, so options that name files are accepted only as bare
// file names of the expected kind that exist in their own folder; anything else takes the
// default.
class TOptions {
public:
    explicit TOptions(const TFolders& folders, const QString& defaultLanguage = QStringLiteral("eng.lng"));

    // General
    bool MinimizeOnLogin = false;
    bool LockAccountFiles = false;
    int AutoLockInterval = 0;       // seconds, 0 off
    int ClipBoardClearInterval = 0; // seconds, 0 never
    bool ReadOnly = false;          // never stored: the open account may not be changed
    // View
    bool WebStyle = false;
    bool HidePasswordsInMainWindow = true;
    bool HidePasswordsInEditor = false;
    bool RandomAsterisksCount = false;
    bool ToolbarEnabled = true;
    bool FlatToolbarButtons = true;
    bool FlatButtonsinPassGen = true;
    int ToolbarCaptionsStyle = 0; // 0 captions below, 1 right, 2 none
    bool ShowHintsToRecFields = true;
    bool ShowStatusBar = true;
    bool StayOnTop = false;
    // Navigation
    int DoubleClickTreeAction = 0;    // 1 edit, 0 perform DoubleClickTreeAddAction
    int DoubleClickTreeAddAction = 0; // record action index
    bool AutoExpandTreeView = false;
    bool AutoExpandGroup = false;
    // Font
    TFontOption Font;
    bool UseSystemCommonFont = true;
    int ToolbarFontType = 0;   // 0 system, 1 common font
    int StatusBarFontType = 0; // 0 system, 1 common font
    // Files
    QString Language;
    QString GraphicsFileName = QStringLiteral("Default.thm");
    // Auto-fill
    bool UseSecureAutoFill = true;
    int BeforeAutoFillDelay = 100; // ms
    int Delay = 0;                 // ms
    // Backup
    bool BackupEnabled = true;
    QString BackupDir;
    int BackupDeep = 300;
    bool IgnoreGroupCreate = false;
    bool IgnoreGroupChange = false;
    bool IgnoreFolderCreate = false;
    bool IgnoreFolderRename = false;
    bool IgnoreRemoveItem = false;
    // Tray
    bool TrayIconVisible = true;
    bool MinimizeToTray = true;
    bool MinimizeInsteadOfClosing = false;
    int MinimizeToTrayInterval = 0; // seconds, 0 off
    bool LockWhenMinimizeToTray = false;
    bool MinimizeByEscape = false;
    bool ShowBookmarksMenu = true;
    // Floating panel
    bool ShowPanel = false;
    QString PanelName = QStringLiteral("DefaultKVPanel");
    // Bookmarks
    int DefaultMainMenuClickAction = 0;
    int DefaultTrayClickAction = 0;
    // Misc
    bool SaveFormPosition = true;
    bool RememberTreeViewState = true;
    bool ShowExpireRecordsWarning = false;
    QString VirtualKeyboardLayoutFileName = QStringLiteral("english.ini");
    // Hot keys
    std::array<TShortCut, lhkCount> LocalHotKeys;
    std::array<TGlobalHotKey, ghkCount> GlobalHotKeys;
    int DummyMode = 0; // 1 the icon-bar mode

    // Every stored option: section, key, field, type, default and check, in the order they are
    // written. Load, save, the command line and the options dialog all go through it.
    static const QList<TOptionRow<TOptions>>& Table();

    // Every stored field back to its default (ReadOnly stays).
    void SetDefaults();

    // Reads every option from `path`; a missing or unreadable file gives the defaults, a value
    // that does not read (not a number, out of range, a refused file name, a shortcut text that
    // does not parse) gives that option's default. True when the file was read.
    bool Load(const QString& path);
    // The same from a file already in memory.
    void LoadFrom(const TIniFile& ini);
    // Writes every stored option into the file in memory and the file to `path`, atomically.
    // Does nothing and gives false while ReadOnly is set or when the file cannot be written.
    bool Save(const QString& path, QString* error = nullptr);

    // Every stored option in the order it is written, with its current value.
    QList<TOptionEntry> Entries() const;
    // "Section/Key" of the values the last load found but did not accept.
    const QStringList& Rejected() const { return FRejected; }

    // The account settings file in memory; the window positions are kept in it too.
    TIniFile& Ini() { return FIni; }
    const TIniFile& Ini() const { return FIni; }

    const TFolders& Folders() const { return FFolders; }
    const QString& DefaultLanguage() const { return FDefaultLanguage; }
    // The language used when the file names none (the global default language).
    void SetDefaultLanguage(const QString& language) { FDefaultLanguage = language; }

    // The defaults that portable mode changes.
    QString DefaultBackupDir() const;
    int DefaultBackupDeep() const { return FFolders.Portable ? 50 : 300; }

private:
    TFolders FFolders;
    QString FDefaultLanguage;
    TIniFile FIni;
    QStringList FRejected;
};

// Whether `value` may name a file of an options file that travels with an account: a bare
// name (no "/", "\", "..", leading "." or NUL) ending in one of `extensions` (any case) that
// exists in `folder` (matched without regard to case).
bool IsAcceptedFileName(const QString& value, const QString& folder, const QStringList& extensions);

} // namespace kv
