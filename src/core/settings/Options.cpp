#include "core/settings/Options.h"

#include "core/util/ResourceFolder.h"

#include <QFileInfo>

#include <climits>

namespace kv {
namespace {

const QString kCommon = QStringLiteral("Common");
const QString kView = QStringLiteral("View");
const QString kNavigation = QStringLiteral("Navigation");
const QString kFont = QStringLiteral("Font");
const QString kAutoFill = QStringLiteral("AutoFill");
const QString kBackup = QStringLiteral("Backup");
const QString kTray = QStringLiteral("Tray");
const QString kFloatingPanel = QStringLiteral("FloatingPanel");
const QString kBookMarks = QStringLiteral("BookMarks");
const QString kMisc = QStringLiteral("Misc");
const QString kVirtualKeyboard = QStringLiteral("VirtualKeyboard");
const QString kLocalHotKeysSection = QStringLiteral("LocalHotKeys");
const QString kGlobalHotKeysSection = QStringLiteral("GlobalHotKeys");

constexpr int kLastRecordAction = kRecordActionCount - 1;

// Reads values with their defaults and notes every value that was there but not accepted.
class TReader {
public:
    TReader(const TIniFile& ini, QStringList& rejected) : FIni(ini), FRejected(rejected) {}

    bool Bool(const QString& section, const QString& key, bool defaultValue) {
        return Int(section, key, defaultValue ? 1 : 0, INT_MIN, INT_MAX) != 0;
    }

    int Int(const QString& section, const QString& key, int defaultValue, int min, int max) {
        if (!FIni.ValueExists(section, key))
            return defaultValue;
        bool ok = false;
        const int value = FIni.ReadString(section, key).toInt(&ok);
        if (ok && value >= min && value <= max)
            return value;
        Reject(section, key);
        return defaultValue;
    }

    QString Text(const QString& section, const QString& key, const QString& defaultValue) {
        return FIni.ReadString(section, key, defaultValue);
    }

    // A file name kept only when it passes `accept`; the default itself always passes.
    template <class Accept>
    QString FileName(const QString& section, const QString& key, const QString& defaultValue, Accept accept) {
        if (!FIni.ValueExists(section, key))
            return defaultValue;
        const QString value = FIni.ReadString(section, key);
        if (value.compare(defaultValue, Qt::CaseInsensitive) == 0 || accept(value))
            return value;
        Reject(section, key);
        return defaultValue;
    }

    TShortCut ShortCut(const QString& section, const QString& key, TShortCut defaultValue) {
        if (!FIni.ValueExists(section, key))
            return defaultValue;
        if (const std::optional<TShortCut> value = TShortCut::FromText(FIni.ReadString(section, key)))
            return *value;
        Reject(section, key);
        return defaultValue;
    }

    TGlobalHotKey HotKey(const QString& section, const QString& key, TGlobalHotKey defaultValue) {
        if (!FIni.ValueExists(section, key))
            return defaultValue;
        if (const std::optional<TGlobalHotKey> value = TGlobalHotKey::FromText(FIni.ReadString(section, key)))
            return *value;
        Reject(section, key);
        return defaultValue;
    }

private:
    void Reject(const QString& section, const QString& key) { FRejected << section + QLatin1Char('/') + key; }

    const TIniFile& FIni;
    QStringList& FRejected;
};

// Collects the entries in the order they are written.
class TWriter {
public:
    void Bool(const QString& section, const char* key, bool value) {
        Text(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
    }
    void Int(const QString& section, const char* key, int value) { Text(section, key, QString::number(value)); }
    void Text(const QString& section, const char* key, const QString& value) {
        Entries.append({section, QLatin1String(key), value});
    }
    QList<TOptionEntry> Entries;
};

} // namespace

TShortCut DefaultLocalHotKey(TLocalHotKey which) {
    return TShortCut::FromText(QLatin1String(kLocalHotKeys[which].DefaultText)).value_or(TShortCut());
}

TGlobalHotKey DefaultGlobalHotKey(TGlobalHotKeyId which) {
    return TGlobalHotKey::FromText(QLatin1String(kGlobalHotKeys[which].DefaultText)).value_or(TGlobalHotKey());
}

TTextKey RecordActionTextKey(int index) {
    static const char* const kFixed[] = {"strNoAction",    "strCopyLogin",  "strCopyPassword",
                                         "strCopyComment", "strDoAutoFill", "strGoToURL"};
    if (index < 0 || index > kLastRecordAction)
        return {};
    if (index == 5)
        return {QStringLiteral("frmMain"), QLatin1String(kFixed[5])};
    if (index < 5)
        return {QStringLiteral("frmOptions"), QLatin1String(kFixed[index])};
    return {QStringLiteral("frmOptions"), QStringLiteral("strCopyFieldN%1").arg(index - 5)};
}

bool IsAcceptedFileName(const QString& value, const QString& folder, const QStringList& extensions) {
    if (value.isEmpty() || value.startsWith(QLatin1Char('.')) || value.contains(QLatin1Char('/')) ||
        value.contains(QLatin1Char('\\')) || value.contains(QLatin1String("..")) || value.contains(QChar(0)))
        return false;
    bool extensionOk = false;
    for (const QString& extension : extensions)
        extensionOk = extensionOk || value.endsWith(extension, Qt::CaseInsensitive);
    if (!extensionOk || folder.isEmpty())
        return false;
    return QFileInfo(FindPathNoCase(folder, value)).isFile();
}

TOptions::TOptions(const TFolders& folders, const QString& defaultLanguage)
    : FFolders(folders), FDefaultLanguage(defaultLanguage) {
    SetDefaults();
}

QString TOptions::DefaultBackupDir() const {
    return FFolders.Portable ? QStringLiteral("%KVRoot%/Accounts/Backup/")
                             : FFolders.Data + QStringLiteral("Accounts/Backup/");
}

void TOptions::SetDefaults() {
    MinimizeOnLogin = false;
    LockAccountFiles = false;
    AutoLockInterval = 0;
    ClipBoardClearInterval = 0;
    WebStyle = false;
    HidePasswordsInMainWindow = true;
    HidePasswordsInEditor = false;
    RandomAsterisksCount = false;
    ToolbarEnabled = true;
    FlatToolbarButtons = true;
    FlatButtonsinPassGen = true;
    ToolbarCaptionsStyle = 0;
    ShowHintsToRecFields = true;
    ShowStatusBar = true;
    StayOnTop = false;
    DoubleClickTreeAction = 0;
    DoubleClickTreeAddAction = 0;
    AutoExpandTreeView = false;
    AutoExpandGroup = false;
    Font = TFontOption();
    UseSystemCommonFont = true;
    ToolbarFontType = 0;
    StatusBarFontType = 0;
    Language = FDefaultLanguage;
    GraphicsFileName = QStringLiteral("Default.thm");
    UseSecureAutoFill = true;
    BeforeAutoFillDelay = 100;
    Delay = 0;
    BackupEnabled = !FFolders.Portable;
    BackupDir = DefaultBackupDir();
    BackupDeep = DefaultBackupDeep();
    IgnoreGroupCreate = FFolders.Portable;
    IgnoreGroupChange = FFolders.Portable;
    IgnoreFolderCreate = FFolders.Portable;
    IgnoreFolderRename = FFolders.Portable;
    IgnoreRemoveItem = FFolders.Portable;
    TrayIconVisible = true;
    MinimizeToTray = true;
    MinimizeInsteadOfClosing = false;
    MinimizeToTrayInterval = 0;
    LockWhenMinimizeToTray = false;
    MinimizeByEscape = false;
    ShowBookmarksMenu = true;
    ShowPanel = false;
    PanelName = QStringLiteral("DefaultKVPanel");
    DefaultMainMenuClickAction = 0;
    DefaultTrayClickAction = 0;
    SaveFormPosition = true;
    RememberTreeViewState = true;
    ShowExpireRecordsWarning = false;
    VirtualKeyboardLayoutFileName = QStringLiteral("english.ini");
    for (int i = 0; i < lhkCount; ++i)
        LocalHotKeys[i] = DefaultLocalHotKey(static_cast<TLocalHotKey>(i));
    for (int i = 0; i < ghkCount; ++i)
        GlobalHotKeys[i] = DefaultGlobalHotKey(static_cast<TGlobalHotKeyId>(i));
    DummyMode = 0;
}

bool TOptions::Load(const QString& path) {
    TIniFile ini;
    const bool read = ini.Load(path);
    LoadFrom(ini);
    return read;
}

void TOptions::LoadFrom(const TIniFile& ini) {
    FIni = ini;
    FRejected.clear();
    TReader r(FIni, FRejected);
    const TOptions d(FFolders, FDefaultLanguage); // the defaults

    MinimizeOnLogin = r.Bool(kCommon, QStringLiteral("MinimizeOnLogin"), d.MinimizeOnLogin);
    LockAccountFiles = r.Bool(kCommon, QStringLiteral("LockAccountFiles"), d.LockAccountFiles);
    AutoLockInterval = r.Int(kCommon, QStringLiteral("AutoLockInterval"), d.AutoLockInterval, 0, INT_MAX);
    ClipBoardClearInterval =
        r.Int(kCommon, QStringLiteral("ClipBoardClearInterval"), d.ClipBoardClearInterval, 0, INT_MAX);

    WebStyle = r.Bool(kView, QStringLiteral("WebStyle"), d.WebStyle);
    HidePasswordsInMainWindow = r.Bool(kView, QStringLiteral("HidePasswordsInMainWindow"), d.HidePasswordsInMainWindow);
    HidePasswordsInEditor = r.Bool(kView, QStringLiteral("HidePasswordsInEditor"), d.HidePasswordsInEditor);
    RandomAsterisksCount = r.Bool(kView, QStringLiteral("RandomAsterisksCount"), d.RandomAsterisksCount);
    ToolbarEnabled = r.Bool(kView, QStringLiteral("ToolbarEnabled"), d.ToolbarEnabled);
    FlatToolbarButtons = r.Bool(kView, QStringLiteral("FlatToolbarButtons"), d.FlatToolbarButtons);
    FlatButtonsinPassGen = r.Bool(kView, QStringLiteral("FlatButtonsinPassGen"), d.FlatButtonsinPassGen);
    ToolbarCaptionsStyle = r.Int(kView, QStringLiteral("ToolbarCaptionsStyle"), d.ToolbarCaptionsStyle, 0, 2);
    ShowHintsToRecFields = r.Bool(kView, QStringLiteral("ShowHintsToRecFields"), d.ShowHintsToRecFields);
    ShowStatusBar = r.Bool(kView, QStringLiteral("ShowStatusBar"), d.ShowStatusBar);
    StayOnTop = r.Bool(kView, QStringLiteral("StayOnTop"), d.StayOnTop);

    DoubleClickTreeAction = r.Int(kNavigation, QStringLiteral("DoubleClickTreeAction"), d.DoubleClickTreeAction, 0, 1);
    DoubleClickTreeAddAction = r.Int(kNavigation, QStringLiteral("DoubleClickTreeAddAction"),
                                     d.DoubleClickTreeAddAction, 0, kLastRecordAction);
    AutoExpandTreeView = r.Bool(kNavigation, QStringLiteral("AutoExpandTreeView"), d.AutoExpandTreeView);
    AutoExpandGroup = r.Bool(kNavigation, QStringLiteral("AutoExpandGroup"), d.AutoExpandGroup);

    Font.Charset = r.Int(kFont, QStringLiteral("Charset"), d.Font.Charset, 0, 255);
    Font.Name = r.Text(kFont, QStringLiteral("Name"), d.Font.Name);
    Font.Size = r.Int(kFont, QStringLiteral("Size"), d.Font.Size, 0, 1000);
    UseSystemCommonFont = r.Bool(kFont, QStringLiteral("UseSystemCommonFont"), d.UseSystemCommonFont);
    ToolbarFontType = r.Int(kFont, QStringLiteral("ToolbarFontType"), d.ToolbarFontType, 0, 1);
    StatusBarFontType = r.Int(kFont, QStringLiteral("StatusBarFontType"), d.StatusBarFontType, 0, 1);

    const QString languages = FFolders.LanguageFolder();
    Language = r.FileName(kCommon, QStringLiteral("Language"), d.Language, [&](const QString& name) {
        return IsAcceptedFileName(name, languages, {QStringLiteral(".lng")});
    });
    const QString skins = FindPathNoCase(FFolders.Resources, QStringLiteral("skins"));
    GraphicsFileName =
        r.FileName(kCommon, QStringLiteral("GraphicsFileName"), d.GraphicsFileName, [&](const QString& name) {
            return IsAcceptedFileName(name, skins, {QStringLiteral(".thm"), QStringLiteral(".zip")});
        });

    UseSecureAutoFill = r.Bool(kAutoFill, QStringLiteral("UseSecureAutoFill"), d.UseSecureAutoFill);
    BeforeAutoFillDelay = r.Int(kAutoFill, QStringLiteral("BeforeAutoFillDelay"), d.BeforeAutoFillDelay, 0, INT_MAX);
    Delay = r.Int(kAutoFill, QStringLiteral("Delay"), d.Delay, 0, INT_MAX);

    BackupEnabled = r.Bool(kBackup, QStringLiteral("Enabled"), d.BackupEnabled);
    BackupDir = r.Text(kBackup, QStringLiteral("BackupDir"), d.BackupDir);
    BackupDeep = r.Int(kBackup, QStringLiteral("BackupDeep"), d.BackupDeep, 0, INT_MAX);
    IgnoreGroupCreate = r.Bool(kBackup, QStringLiteral("IgnoreGroupCreate"), d.IgnoreGroupCreate);
    IgnoreGroupChange = r.Bool(kBackup, QStringLiteral("IgnoreGroupChange"), d.IgnoreGroupChange);
    IgnoreFolderCreate = r.Bool(kBackup, QStringLiteral("IgnoreFolderCreate"), d.IgnoreFolderCreate);
    IgnoreFolderRename = r.Bool(kBackup, QStringLiteral("IgnoreFolderRename"), d.IgnoreFolderRename);
    IgnoreRemoveItem = r.Bool(kBackup, QStringLiteral("IgnoreRemoveItem"), d.IgnoreRemoveItem);

    TrayIconVisible = r.Bool(kTray, QStringLiteral("TrayIconVisible"), d.TrayIconVisible);
    MinimizeToTray = r.Bool(kTray, QStringLiteral("MinimizeToTray"), d.MinimizeToTray);
    MinimizeInsteadOfClosing = r.Bool(kTray, QStringLiteral("MinimizeInsteadOfClosing"), d.MinimizeInsteadOfClosing);
    MinimizeToTrayInterval =
        r.Int(kTray, QStringLiteral("MinimizeToTrayInterval"), d.MinimizeToTrayInterval, 0, INT_MAX);
    LockWhenMinimizeToTray = r.Bool(kTray, QStringLiteral("LockWhenMinimizeToTray"), d.LockWhenMinimizeToTray);
    MinimizeByEscape = r.Bool(kTray, QStringLiteral("MinimizeByEscape"), d.MinimizeByEscape);
    ShowBookmarksMenu = r.Bool(kTray, QStringLiteral("ShowBookmarksMenu"), d.ShowBookmarksMenu);

    ShowPanel = r.Bool(kFloatingPanel, QStringLiteral("ShowPanel"), d.ShowPanel);
    const QString panels = FindPathNoCase(FFolders.Plugins, QStringLiteral("Plugins/FloatingPanels"));
    PanelName = r.FileName(kFloatingPanel, QStringLiteral("PanelName"), d.PanelName, [&](const QString& name) {
        return IsAcceptedFileName(name + QStringLiteral(".so"), panels, {QStringLiteral(".so")});
    });

    DefaultMainMenuClickAction = r.Int(kBookMarks, QStringLiteral("DefaultMainMenuClickAction"),
                                       d.DefaultMainMenuClickAction, 0, kLastRecordAction);
    DefaultTrayClickAction =
        r.Int(kBookMarks, QStringLiteral("DefaultTrayClickAction"), d.DefaultTrayClickAction, 0, kLastRecordAction);

    SaveFormPosition = r.Bool(kMisc, QStringLiteral("SaveFormPosition"), d.SaveFormPosition);
    RememberTreeViewState = r.Bool(kMisc, QStringLiteral("RememberTreeViewState"), d.RememberTreeViewState);
    ShowExpireRecordsWarning = r.Bool(kMisc, QStringLiteral("ShowExpireRecordsWarning"), d.ShowExpireRecordsWarning);

    const QString layouts = FindPathNoCase(FFolders.Resources, QStringLiteral("Layouts"));
    VirtualKeyboardLayoutFileName =
        r.FileName(kVirtualKeyboard, QStringLiteral("VirtualKeyboardLayoutFileName"), d.VirtualKeyboardLayoutFileName,
                   [&](const QString& name) { return IsAcceptedFileName(name, layouts, {QStringLiteral(".ini")}); });

    for (int i = 0; i < lhkCount; ++i)
        LocalHotKeys[i] = r.ShortCut(kLocalHotKeysSection, QLatin1String(kLocalHotKeys[i].Key), d.LocalHotKeys[i]);
    for (int i = 0; i < ghkCount; ++i)
        GlobalHotKeys[i] = r.HotKey(kGlobalHotKeysSection, QLatin1String(kGlobalHotKeys[i].Key), d.GlobalHotKeys[i]);

    DummyMode = r.Int(kCommon, QStringLiteral("DummyMode"), d.DummyMode, 0, 1);
}

QList<TOptionEntry> TOptions::Entries() const {
    TWriter w;
    w.Bool(kCommon, "MinimizeOnLogin", MinimizeOnLogin);
    w.Bool(kCommon, "LockAccountFiles", LockAccountFiles);
    w.Int(kCommon, "AutoLockInterval", AutoLockInterval);
    w.Int(kCommon, "ClipBoardClearInterval", ClipBoardClearInterval);
    w.Text(kCommon, "Language", Language);
    w.Text(kCommon, "GraphicsFileName", GraphicsFileName);

    w.Bool(kView, "WebStyle", WebStyle);
    w.Bool(kView, "HidePasswordsInMainWindow", HidePasswordsInMainWindow);
    w.Bool(kView, "HidePasswordsInEditor", HidePasswordsInEditor);
    w.Bool(kView, "ToolbarEnabled", ToolbarEnabled);
    w.Bool(kView, "FlatToolbarButtons", FlatToolbarButtons);
    w.Bool(kView, "FlatButtonsinPassGen", FlatButtonsinPassGen);
    w.Bool(kView, "ShowHintsToRecFields", ShowHintsToRecFields);
    w.Int(kView, "ToolbarCaptionsStyle", ToolbarCaptionsStyle);
    w.Bool(kView, "RandomAsterisksCount", RandomAsterisksCount);
    w.Bool(kView, "ShowStatusBar", ShowStatusBar);
    w.Bool(kView, "StayOnTop", StayOnTop);

    w.Int(kNavigation, "DoubleClickTreeAction", DoubleClickTreeAction);
    w.Int(kNavigation, "DoubleClickTreeAddAction", DoubleClickTreeAddAction);
    w.Bool(kNavigation, "AutoExpandTreeView", AutoExpandTreeView);
    w.Bool(kNavigation, "AutoExpandGroup", AutoExpandGroup);

    w.Int(kFont, "Charset", Font.Charset);
    w.Text(kFont, "Name", Font.Name);
    w.Int(kFont, "Size", Font.Size);
    w.Bool(kFont, "UseSystemCommonFont", UseSystemCommonFont);
    w.Int(kFont, "ToolbarFontType", ToolbarFontType);
    w.Int(kFont, "StatusBarFontType", StatusBarFontType);

    w.Bool(kAutoFill, "UseSecureAutoFill", UseSecureAutoFill);
    w.Int(kAutoFill, "BeforeAutoFillDelay", BeforeAutoFillDelay);
    w.Int(kAutoFill, "Delay", Delay);

    w.Bool(kBackup, "Enabled", BackupEnabled);
    w.Text(kBackup, "BackupDir", BackupDir);
    w.Int(kBackup, "BackupDeep", BackupDeep);
    w.Bool(kBackup, "IgnoreGroupCreate", IgnoreGroupCreate);
    w.Bool(kBackup, "IgnoreGroupChange", IgnoreGroupChange);
    w.Bool(kBackup, "IgnoreFolderCreate", IgnoreFolderCreate);
    w.Bool(kBackup, "IgnoreFolderRename", IgnoreFolderRename);
    w.Bool(kBackup, "IgnoreRemoveItem", IgnoreRemoveItem);

    w.Bool(kTray, "TrayIconVisible", TrayIconVisible);
    w.Bool(kTray, "MinimizeToTray", MinimizeToTray);
    w.Bool(kTray, "MinimizeInsteadOfClosing", MinimizeInsteadOfClosing);
    w.Int(kTray, "MinimizeToTrayInterval", MinimizeToTrayInterval);
    w.Bool(kTray, "LockWhenMinimizeToTray", LockWhenMinimizeToTray);
    w.Bool(kTray, "MinimizeByEscape", MinimizeByEscape);
    w.Bool(kTray, "ShowBookmarksMenu", ShowBookmarksMenu);

    w.Bool(kFloatingPanel, "ShowPanel", ShowPanel);
    w.Text(kFloatingPanel, "PanelName", PanelName);

    w.Int(kBookMarks, "DefaultMainMenuClickAction", DefaultMainMenuClickAction);
    w.Int(kBookMarks, "DefaultTrayClickAction", DefaultTrayClickAction);

    w.Bool(kMisc, "SaveFormPosition", SaveFormPosition);
    w.Bool(kMisc, "RememberTreeViewState", RememberTreeViewState);
    w.Bool(kMisc, "ShowExpireRecordsWarning", ShowExpireRecordsWarning);

    w.Text(kVirtualKeyboard, "VirtualKeyboardLayoutFileName", VirtualKeyboardLayoutFileName);

    for (int i = 0; i < lhkCount; ++i)
        w.Text(kLocalHotKeysSection, kLocalHotKeys[i].Key, LocalHotKeys[i].ToText());
    for (int i = 0; i < ghkCount; ++i)
        w.Text(kGlobalHotKeysSection, kGlobalHotKeys[i].Key, GlobalHotKeys[i].ToText());

    w.Int(kCommon, "DummyMode", DummyMode);
    return w.Entries;
}

bool TOptions::Save(const QString& path, QString* error) {
    if (ReadOnly) {
        if (error)
            *error = QStringLiteral("the account is open read-only");
        return false;
    }
    for (const TOptionEntry& entry : Entries())
        FIni.WriteString(entry.Section, entry.Key, entry.Value);
    return FIni.Save(path, error);
}

} // namespace kv
