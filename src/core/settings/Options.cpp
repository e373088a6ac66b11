/*
 * Builds one table of rows describing every per-account option: section, key, range, default, and
 * how stored text reaches the TOptions field. Defaults, loading, listing and saving are all driven
 * from this table, which is made once on first use and shared by all TOptions objects. Rows whose
 * field sits inside Font or inside the hot-key arrays get their own Get and Put. Load keeps the
 * parsed INI, so Save writes the table's values over it and leaves keys outside the table in
 * place.
 */
#include "core/settings/Options.h"

#include "core/util/ResourceFolder.h"

#include <QFileInfo>

#include <climits>

namespace kv {
namespace {

// Highest record-action index; the action rows clamp stored values into 0..kLastRecordAction.
constexpr int kLastRecordAction = kRecordActionCount - 1;

using TRow = TOptionRow<TOptions>;
namespace ot = option_table;

bool Portable(const TOptions& o) {
    return o.Folders().Portable;
}

// One of the font's three parts.
TRow FontRow(const char* key, int TFontOption::*part, int defaultValue, int max) {
    // Built as an int row with a null member pointer, whose Get and Put are replaced at once
    // because the field lives inside Font, so that pointer is never dereferenced.
    TRow row = ot::Int<TOptions>("Font", key, nullptr, defaultValue, 0, max);
    row.Get = [part](const TOptions& o) { return QString::number(o.Font.*part); };
    row.Put = [part](TOptions& o, const QString& text) { o.Font.*part = text.toInt(); };
    return row;
}

QList<TRow> MakeTable() {
    using O = TOptions;
    QList<TRow> rows = {
        ot::Bool<O>("Common", "MinimizeOnLogin", &O::MinimizeOnLogin, false),
        ot::Bool<O>("Common", "LockAccountFiles", &O::LockAccountFiles, false),
        ot::Int<O>("Common", "AutoLockInterval", &O::AutoLockInterval, 0),
        ot::Int<O>("Common", "ClipBoardClearInterval", &O::ClipBoardClearInterval, 0),
        ot::FileName<O>(
            "Common", "Language", &O::Language, [](const O& o) { return o.DefaultLanguage(); },
            [](const O& o, const QString& name) {
                // The default language always passes because otFileName compares with the default
                // first. Any other name must be an existing .lng file in the language folder.
                return IsAcceptedFileName(name, o.Folders().LanguageFolder(), {QStringLiteral(".lng")});
            }),
        ot::FileName<O>(
            "Common", "GraphicsFileName", &O::GraphicsFileName, [](const O&) { return QStringLiteral("Default.thm"); },
            [](const O& o, const QString& name) {
                // Skins are looked up in the resources' "skins" folder found through
                // FindPathNoCase; both .thm and .zip pass.
                return IsAcceptedFileName(name, FindPathNoCase(o.Folders().Resources, QStringLiteral("skins")),
                                          {QStringLiteral(".thm"), QStringLiteral(".zip")});
            }),

        ot::Bool<O>("View", "WebStyle", &O::WebStyle, false),
        ot::Bool<O>("View", "HidePasswordsInMainWindow", &O::HidePasswordsInMainWindow, true),
        ot::Bool<O>("View", "HidePasswordsInEditor", &O::HidePasswordsInEditor, false),
        ot::Bool<O>("View", "ToolbarEnabled", &O::ToolbarEnabled, true),
        ot::Bool<O>("View", "FlatToolbarButtons", &O::FlatToolbarButtons, true),
        ot::Bool<O>("View", "FlatButtonsinPassGen", &O::FlatButtonsinPassGen, true),
        ot::Bool<O>("View", "ShowHintsToRecFields", &O::ShowHintsToRecFields, true),
        ot::Int<O>("View", "ToolbarCaptionsStyle", &O::ToolbarCaptionsStyle, 0, 0, 2),
        ot::Bool<O>("View", "RandomAsterisksCount", &O::RandomAsterisksCount, false),
        ot::Bool<O>("View", "ShowStatusBar", &O::ShowStatusBar, true),
        ot::Bool<O>("View", "StayOnTop", &O::StayOnTop, false),

        ot::Int<O>("Navigation", "DoubleClickTreeAction", &O::DoubleClickTreeAction, 0, 0, 1),
        ot::Int<O>("Navigation", "DoubleClickTreeAddAction", &O::DoubleClickTreeAddAction, 0, 0, kLastRecordAction),
        ot::Bool<O>("Navigation", "AutoExpandTreeView", &O::AutoExpandTreeView, false),
        ot::Bool<O>("Navigation", "AutoExpandGroup", &O::AutoExpandGroup, false),

        FontRow("Charset", &TFontOption::Charset, 1, 255),
        ot::Text<O>("Font", "Name", nullptr, ""),
        FontRow("Size", &TFontOption::Size, 0, 1000),
        ot::Bool<O>("Font", "UseSystemCommonFont", &O::UseSystemCommonFont, true),
        ot::Int<O>("Font", "ToolbarFontType", &O::ToolbarFontType, 0, 0, 1),
        ot::Int<O>("Font", "StatusBarFontType", &O::StatusBarFontType, 0, 0, 1),

        ot::Bool<O>("AutoFill", "UseSecureAutoFill", &O::UseSecureAutoFill, true),
        ot::Int<O>("AutoFill", "BeforeAutoFillDelay", &O::BeforeAutoFillDelay, 100),
        ot::Int<O>("AutoFill", "Delay", &O::Delay, 0),

        ot::BoolFrom<O>("Backup", "Enabled", &O::BackupEnabled, [](const O& o) { return !Portable(o); }),
        ot::Text<O>("Backup", "BackupDir", &O::BackupDir, [](const O& o) { return o.DefaultBackupDir(); }),
        ot::Int<O>("Backup", "BackupDeep", &O::BackupDeep, [](const O& o) { return o.DefaultBackupDeep(); }),
        ot::BoolFrom<O>("Backup", "IgnoreGroupCreate", &O::IgnoreGroupCreate, Portable),
        ot::BoolFrom<O>("Backup", "IgnoreGroupChange", &O::IgnoreGroupChange, Portable),
        ot::BoolFrom<O>("Backup", "IgnoreFolderCreate", &O::IgnoreFolderCreate, Portable),
        ot::BoolFrom<O>("Backup", "IgnoreFolderRename", &O::IgnoreFolderRename, Portable),
        ot::BoolFrom<O>("Backup", "IgnoreRemoveItem", &O::IgnoreRemoveItem, Portable),

        ot::Bool<O>("Tray", "TrayIconVisible", &O::TrayIconVisible, true),
        ot::Bool<O>("Tray", "MinimizeToTray", &O::MinimizeToTray, true),
        ot::Bool<O>("Tray", "MinimizeInsteadOfClosing", &O::MinimizeInsteadOfClosing, false),
        ot::Int<O>("Tray", "MinimizeToTrayInterval", &O::MinimizeToTrayInterval, 0),
        ot::Bool<O>("Tray", "LockWhenMinimizeToTray", &O::LockWhenMinimizeToTray, false),
        ot::Bool<O>("Tray", "MinimizeByEscape", &O::MinimizeByEscape, false),
        ot::Bool<O>("Tray", "ShowBookmarksMenu", &O::ShowBookmarksMenu, true),

        ot::Bool<O>("FloatingPanel", "ShowPanel", &O::ShowPanel, false),
        ot::FileName<O>(
            "FloatingPanel", "PanelName", &O::PanelName, [](const O&) { return QStringLiteral("DefaultKVPanel"); },
            [](const O& o, const QString& name) {
                // The stored panel name has no extension, so ".so" is added before the check:
                // "MyPanel" passes only if MyPanel.so exists in the FloatingPanels folder.
                return IsAcceptedFileName(name + QStringLiteral(".so"),
                                          FindPathNoCase(o.Folders().Plugins, QStringLiteral("Plugins/FloatingPanels")),
                                          {QStringLiteral(".so")});
            }),

        ot::Int<O>("BookMarks", "DefaultMainMenuClickAction", &O::DefaultMainMenuClickAction, 0, 0, kLastRecordAction),
        ot::Int<O>("BookMarks", "DefaultTrayClickAction", &O::DefaultTrayClickAction, 0, 0, kLastRecordAction),

        ot::Bool<O>("Misc", "SaveFormPosition", &O::SaveFormPosition, true),
        ot::Bool<O>("Misc", "RememberTreeViewState", &O::RememberTreeViewState, true),
        ot::Bool<O>("Misc", "ShowExpireRecordsWarning", &O::ShowExpireRecordsWarning, false),

        ot::FileName<O>(
            "VirtualKeyboard", "VirtualKeyboardLayoutFileName", &O::VirtualKeyboardLayoutFileName,
            [](const O&) { return QStringLiteral("english.ini"); },
            [](const O& o, const QString& name) {
                return IsAcceptedFileName(name, FindPathNoCase(o.Folders().Resources, QStringLiteral("Layouts")),
                                          {QStringLiteral(".ini")});
            }),
    };
    // The font's name is a part of a struct too.
    for (TRow& row : rows)
        if (row.Section == QLatin1String("Font") && row.Key == QLatin1String("Name")) {
            // The Name row was built with a null member pointer, so it needs these accessors
            // before the table is used.
            row.Get = [](const O& o) { return o.Font.Name; };
            row.Put = [](O& o, const QString& text) { o.Font.Name = text; };
        }
    // Adds one shortcut row per local hot key, in index order. Checked has already refused
    // unparsable stored text; value_or only covers Put being handed a default text that does not
    // parse.
    for (int i = 0; i < lhkCount; ++i) {
        TRow row;
        row.Section = QStringLiteral("LocalHotKeys");
        row.Key = QLatin1String(kLocalHotKeys[i].Key);
        row.Type = TOptionType::otShortCut;
        row.Get = [i](const O& o) { return o.LocalHotKeys[i].ToText(); };
        row.Put = [i](O& o, const QString& text) {
            o.LocalHotKeys[i] = TShortCut::FromText(text).value_or(TShortCut());
        };
        // The default text is parsed and printed again, so an unparsable default yields the text
        // of a default-constructed TShortCut.
        row.Default = [i](const O&) { return DefaultLocalHotKey(static_cast<TLocalHotKey>(i)).ToText(); };
        rows.append(row);
    }
    for (int i = 0; i < ghkCount; ++i) {
        TRow row;
        row.Section = QStringLiteral("GlobalHotKeys");
        row.Key = QLatin1String(kGlobalHotKeys[i].Key);
        row.Type = TOptionType::otGlobalHotKey;
        row.Get = [i](const O& o) { return o.GlobalHotKeys[i].ToText(); };
        row.Put = [i](O& o, const QString& text) {
            o.GlobalHotKeys[i] = TGlobalHotKey::FromText(text).value_or(TGlobalHotKey());
        };
        row.Default = [i](const O&) { return DefaultGlobalHotKey(static_cast<TGlobalHotKeyId>(i)).ToText(); };
        rows.append(row);
    }
    // Appended after the hot-key rows, so it is also the last entry that Entries and Save produce.
    rows.append(ot::Int<O>("Common", "DummyMode", &O::DummyMode, 0, 0, 1));
    return rows;
}

} // namespace

// An unparsable default text gives a default-constructed TShortCut.
TShortCut DefaultLocalHotKey(TLocalHotKey which) {
    return TShortCut::FromText(QLatin1String(kLocalHotKeys[which].DefaultText)).value_or(TShortCut());
}

TGlobalHotKey DefaultGlobalHotKey(TGlobalHotKeyId which) {
    return TGlobalHotKey::FromText(QLatin1String(kGlobalHotKeys[which].DefaultText)).value_or(TGlobalHotKey());
}

// Maps a record-action index to its language section and key. Indexes 0..4 are fixed keys in
// frmOptions and 5 lives in frmMain. Higher indexes get numbered keys, so 7 gives strCopyFieldN2.
// An out-of-range index gives an empty key.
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
    // Refuses names that could reach outside the folder or name a hidden file: empty, a leading
    // dot, either slash, "..", or a NUL.
    if (value.isEmpty() || value.startsWith(QLatin1Char('.')) || value.contains(QLatin1Char('/')) ||
        value.contains(QLatin1Char('\\')) || value.contains(QLatin1String("..")) || value.contains(QChar(0)))
        return false;
    bool extensionOk = false;
    // Extensions match without regard to case at the end of the name, so "Blue.THM" passes for
    // ".thm".
    for (const QString& extension : extensions)
        extensionOk = extensionOk || value.endsWith(extension, Qt::CaseInsensitive);
    // An empty folder accepts nothing.
    if (!extensionOk || folder.isEmpty())
        return false;
    // The name is resolved in the folder with FindPathNoCase and must lead to an existing regular
    // file.
    return QFileInfo(FindPathNoCase(folder, value)).isFile();
}

TOptions::TOptions(const TFolders& folders, const QString& defaultLanguage)
    : FFolders(folders), FDefaultLanguage(defaultLanguage) {
    // The defaults read FFolders and FDefaultLanguage, so both are set in the initializer list
    // before SetDefaults runs.
    SetDefaults();
}

QString TOptions::DefaultBackupDir() const {
    // Portable mode stores the literal text "%KVRoot%/Accounts/Backup/"; otherwise the path is
    // built from the data folder, which must end in '/'.
    return FFolders.Portable ? QStringLiteral("%KVRoot%/Accounts/Backup/")
                             : FFolders.Data + QStringLiteral("Accounts/Backup/");
}

const QList<TOptionRow<TOptions>>& TOptions::Table() {
    // A function-local static, initialized once on the first call and then reused.
    static const QList<TRow> table = MakeTable();
    return table;
}

void TOptions::SetDefaults() {
    option_table::SetDefaults(Table(), *this);
}

bool TOptions::Load(const QString& path) {
    TIniFile ini;
    // LoadFrom runs whatever Load returned; the result only reports whether the file was read.
    const bool read = ini.Load(path);
    LoadFrom(ini);
    return read;
}

void TOptions::LoadFrom(const TIniFile& ini) {
    // The INI is kept so Save can write over it and keep keys the table does not cover. FRejected
    // is cleared so it names only this load's rejected or clamped keys.
    FIni = ini;
    FRejected.clear();
    option_table::Load(Table(), FIni, *this, FRejected);
}

QList<TOptionEntry> TOptions::Entries() const {
    QList<TOptionEntry> entries;
    // Values come from each row's Get, in table order, as the same text Load would accept.
    for (const TRow& row : Table())
        entries.append({row.Section, row.Key, row.Get(*this)});
    return entries;
}

bool TOptions::Save(const QString& path, QString* error) {
    // A read-only account writes nothing and gives the reason when an error text is asked for.
    if (ReadOnly) {
        if (error)
            *error = QStringLiteral("the account is open read-only");
        return false;
    }
    // Every table value, defaults included, is written over the kept INI before the file is saved.
    for (const TOptionEntry& entry : Entries())
        FIni.WriteString(entry.Section, entry.Key, entry.Value);
    return FIni.Save(path, error);
}

} // namespace kv
