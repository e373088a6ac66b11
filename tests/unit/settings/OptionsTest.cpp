/*
 * Tests the per-account options. It covers defaults for a missing file, the section and key order
 * of a first save, and the round trip of every row of the option table. It also covers how
 * unreadable or out-of-range values fall back or are clamped and then reported in Rejected, and
 * which names the file-name options accept. Finally it covers the portable backup defaults and a
 * read-only object that writes nothing. Loads go through a settings file in a temporary directory
 * or through an in-memory ini, and the program folder doubles as the resource and plugin folder.
 */
#include "core/settings/Options.h"

#include "unit/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace kv {
namespace {

class OptionsTest : public ::testing::Test {
protected:
    // Lays out language, skin, layout and floating-panel files under the program folder, so
    // file-name options have real targets. It also adds a notes.txt with the wrong extension and
    // an outside.lng beside the program folder that no option may reach.
    OptionsTest() {
        FFolders.Program = FDir.filePath(QStringLiteral("prog/"));
        FFolders.Resources = FFolders.Program;
        FFolders.Plugins = FFolders.Program;
        FFolders.Data = FDir.filePath(QStringLiteral("data/"));
        FFolders.Documents = FDir.filePath(QStringLiteral("docs/"));
        QDir().mkpath(FFolders.Data);
        for (const char* file :
             {"Language/english.lng", "Language/German.LNG", "Skins/Blue.zip", "Skins/Night.thm", "Layouts/English.ini",
              "Layouts/german.ini", "Plugins/FloatingPanels/MyPanel.so", "Language/notes.txt"}) {
            const QString path = FFolders.Program + QLatin1String(file);
            QDir().mkpath(QFileInfo(path).absolutePath());
            kvtest::WriteAll(path, "x");
        }
        kvtest::WriteAll(FDir.filePath(QStringLiteral("outside.lng")), "x");
    }

    QString SettingsFile() const { return FDir.filePath(QStringLiteral("Home.ini")); }

    // Options read from a settings file holding `text`.
    TOptions LoadText(const QByteArray& text, const TFolders* folders = nullptr) {
        kvtest::WriteAll(SettingsFile(), text);
        // Folders default to the fixture's. Passing others, as the portable test does, changes the
        // defaults that Load starts from.
        TOptions options(folders ? *folders : FFolders);
        options.Load(SettingsFile());
        return options;
    }

    QTemporaryDir FDir;
    TFolders FFolders;
};

TEST_F(OptionsTest, MissingFileGivesDefaultsAndTheFirstSaveWritesEveryKeyInOrder) {
    // The second constructor argument is the language used when the file names none.
    TOptions options(FFolders, QStringLiteral("english.lng"));
    // Load returns false for a missing file but still leaves the defaults in place.
    EXPECT_FALSE(options.Load(SettingsFile()));
    EXPECT_EQ(options.Language, QStringLiteral("english.lng")) << "the global default language";
    EXPECT_TRUE(options.BackupEnabled);
    EXPECT_EQ(options.BackupDir, FFolders.Data + QStringLiteral("Accounts/Backup/"));
    EXPECT_EQ(options.BackupDeep, 300);
    EXPECT_TRUE(options.HidePasswordsInMainWindow);
    EXPECT_EQ(options.BeforeAutoFillDelay, 100);
    EXPECT_EQ(options.Font, TFontOption()) << "empty name and size: the application's font";
    EXPECT_EQ(options.Font.Charset, 1);
    EXPECT_EQ(options.LocalHotKeys[lhkExpandAll].ToText(), QStringLiteral("Ctrl+Num +"));
    EXPECT_EQ(options.GlobalHotKeys[ghkSmartAutoFill].ToText(), QStringLiteral("Win + A"));

    ASSERT_TRUE(options.Save(SettingsFile()));
    TIniFile written;
    ASSERT_TRUE(written.Load(SettingsFile()));
    EXPECT_EQ(written.Sections(),
              QStringList({"Common", "View", "Navigation", "Font", "AutoFill", "Backup", "Tray", "FloatingPanel",
                           "BookMarks", "Misc", "VirtualKeyboard", "LocalHotKeys", "GlobalHotKeys"}));
    EXPECT_EQ(written.Keys(QStringLiteral("Common")),
              QStringList({"MinimizeOnLogin", "LockAccountFiles", "AutoLockInterval", "ClipBoardClearInterval",
                           "Language", "GraphicsFileName", "DummyMode"}));
    EXPECT_EQ(written.Keys(QStringLiteral("View")),
              QStringList({"WebStyle", "HidePasswordsInMainWindow", "HidePasswordsInEditor", "ToolbarEnabled",
                           "FlatToolbarButtons", "FlatButtonsinPassGen", "ShowHintsToRecFields", "ToolbarCaptionsStyle",
                           "RandomAsterisksCount", "ShowStatusBar", "StayOnTop"}));
    EXPECT_EQ(written.Keys(QStringLiteral("Backup")),
              QStringList({"Enabled", "BackupDir", "BackupDeep", "IgnoreGroupCreate", "IgnoreGroupChange",
                           "IgnoreFolderCreate", "IgnoreFolderRename", "IgnoreRemoveItem"}));
    EXPECT_EQ(written.Keys(QStringLiteral("LocalHotKeys")).size(), 23);
    EXPECT_EQ(written.Keys(QStringLiteral("GlobalHotKeys")),
              QStringList({"SmartAutoFill", "MinimizeRestore", "ClearClipboard"}));
    int keys = 0;
    for (const QString& section : written.Sections())
        keys += written.Keys(section).size();
    // The first save writes exactly one key per entry, and ReadOnly is not among them.
    EXPECT_EQ(keys, options.Entries().size());
    EXPECT_FALSE(written.ValueExists(QStringLiteral("Common"), QStringLiteral("ReadOnly")));
    // Booleans are stored as 1 or 0, and shortcuts as their text.
    EXPECT_EQ(written.ReadString(QStringLiteral("Backup"), QStringLiteral("Enabled")), QStringLiteral("1"));
    EXPECT_EQ(written.ReadString(QStringLiteral("LocalHotKeys"), QStringLiteral("AddGroup")),
              QStringLiteral("Shift+Ctrl+Ins"));
}

TEST_F(OptionsTest, ValuesRoundTripAndOtherSectionsSurviveASave) {
    // Sections the options do not own, such as tree state and window geometry, must survive Load
    // and Save untouched.
    kvtest::WriteAll(SettingsFile(), "[TreeViewExpState]\nHome=1,2,3\n[frmMain-1024x768]\nfrmMain.Top=10\n"
                                     "[Common]\nAutoLockInterval=60\n");
    TOptions options(FFolders);
    ASSERT_TRUE(options.Load(SettingsFile()));
    EXPECT_EQ(options.AutoLockInterval, 60);
    options.LockAccountFiles = true;
    options.ToolbarCaptionsStyle = 2;
    options.Font = {204, QStringLiteral("DejaVu Sans"), 11};
    options.Language = QStringLiteral("German.LNG");
    options.BackupDir = QStringLiteral("%KVRoot%/Backups/");
    options.LocalHotKeys[lhkLock] = TShortCut();
    options.GlobalHotKeys[ghkClearClipboard] = TGlobalHotKey{TShortCut::Of('Q', TShortCut::scCtrl), false};
    options.DummyMode = 1;
    // A value written straight into the underlying ini is saved along with the options.
    options.Ini().WriteString(QStringLiteral("Search"), QStringLiteral("Text"), QStringLiteral("bank"));
    ASSERT_TRUE(options.Save(SettingsFile()));

    TOptions again(FFolders);
    ASSERT_TRUE(again.Load(SettingsFile()));
    EXPECT_TRUE(again.Rejected().isEmpty()) << again.Rejected().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(again.AutoLockInterval, 60);
    EXPECT_TRUE(again.LockAccountFiles);
    EXPECT_EQ(again.ToolbarCaptionsStyle, 2);
    EXPECT_EQ(again.Font, options.Font);
    EXPECT_EQ(again.Language, QStringLiteral("German.LNG"));
    EXPECT_EQ(again.BackupDir, QStringLiteral("%KVRoot%/Backups/"));
    EXPECT_TRUE(again.LocalHotKeys[lhkLock].IsEmpty()) << "an empty value is no shortcut, not the default";
    EXPECT_EQ(again.GlobalHotKeys[ghkClearClipboard].ToText(), QStringLiteral("Ctrl+Q"));
    EXPECT_EQ(again.DummyMode, 1);
    const TIniFile& ini = again.Ini();
    EXPECT_EQ(ini.ReadString(QStringLiteral("TreeViewExpState"), QStringLiteral("Home")), QStringLiteral("1,2,3"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("frmMain-1024x768"), QStringLiteral("frmMain.Top"), 0), 10);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Search"), QStringLiteral("Text")), QStringLiteral("bank"));
}

// A value other than the default for every row of the table, as stored text.
QString OtherValue(const TOptionRow<TOptions>& row, const TOptions& options) {
    // Numbers move to the row's maximum, or to one below it when the default already is the
    // maximum, or to 4242 when the row is unbounded. For example, a row with Max 2 and default 2
    // gets "1". File names pick fixture files that the option accepts, so no value is rejected on
    // load.
    const QString current = row.Default(options);
    switch (row.Type) {
    case TOptionType::otBool:
        return current == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1");
    case TOptionType::otInt:
        return QString::number(current.toInt() == row.Max ? row.Max - 1 : row.Max == INT_MAX ? 4242 : row.Max);
    case TOptionType::otText:
        return current + QStringLiteral("x");
    case TOptionType::otFileName:
        return row.Key == QLatin1String("Language")           ? QStringLiteral("German.LNG")
               : row.Key == QLatin1String("GraphicsFileName") ? QStringLiteral("Blue.zip")
               : row.Key == QLatin1String("PanelName")        ? QStringLiteral("MyPanel")
                                                              : QStringLiteral("german.ini");
    case TOptionType::otShortCut:
        return QStringLiteral("Shift+Ctrl+F12");
    case TOptionType::otGlobalHotKey:
        return QStringLiteral("Win + F12");
    }
    return {};
}

TEST_F(OptionsTest, EveryOptionOfTheTableRoundTripsThroughSaveAndLoad) {
    TOptions options(FFolders);
    QStringList expected;
    // The ASSERT makes sure each row really changes; otherwise a row that did not save would still
    // compare equal.
    for (const TOptionRow<TOptions>& row : TOptions::Table()) {
        const QString value = OtherValue(row, options);
        ASSERT_NE(value, row.Default(options)) << row.Name().toStdString();
        row.Put(options, value);
        expected << row.Name() + QLatin1Char('=') + value;
    }
    ASSERT_TRUE(options.Save(SettingsFile()));
    TOptions again(FFolders);
    ASSERT_TRUE(again.Load(SettingsFile()));
    EXPECT_TRUE(again.Rejected().isEmpty()) << again.Rejected().join(QLatin1Char(',')).toStdString();
    QStringList loaded;
    for (const TOptionEntry& entry : again.Entries())
        loaded << entry.Section + QLatin1Char('/') + entry.Key + QLatin1Char('=') + entry.Value;
    // Entries come back in table order, each as the row's name followed by its value.
    EXPECT_EQ(loaded, expected);
    // Back to the defaults, row by row.
    again.SetDefaults();
    for (const TOptionRow<TOptions>& row : TOptions::Table())
        EXPECT_EQ(row.Get(again), row.Default(again)) << row.Name().toStdString();
}

TEST_F(OptionsTest, ValuesThatDoNotReadTakeTheirDefaultsAndNumbersOutOfRangeAreClamped) {
    const TOptions options = LoadText("[Common]\nAutoLockInterval=ten\nClipBoardClearInterval=-5\nDummyMode=2\n"
                                      "MinimizeOnLogin=2\n"
                                      "[View]\nToolbarCaptionsStyle=3\nHidePasswordsInMainWindow=no\nStayOnTop=1\n"
                                      "[Navigation]\nDoubleClickTreeAddAction=26\nDoubleClickTreeAction=1\n"
                                      "[Font]\nSize=big\nName=Serif\nCharset=300\n"
                                      "[AutoFill]\nBeforeAutoFillDelay=0x10\nDelay=25\n"
                                      "[Backup]\nBackupDeep=\n"
                                      "[BookMarks]\nDefaultTrayClickAction=25\n"
                                      "[LocalHotKeys]\nLock=Ctrl+Bogus\nSearch=ctrl + shift + f\n"
                                      "[GlobalHotKeys]\nSmartAutoFill=Win + \nMinimizeRestore=win + q\n"
                                      "ClearClipboard=Win + Nope\n");
    // Worked cases: "ten" and "0x10" are not numbers and take their defaults. The values -5, 3, 26
    // and Charset 300 are clamped to 0, 2, 25 and 255, and "big" leaves the font size at 0. An
    // empty BackupDeep falls back to 300, and MinimizeOnLogin=2 is a valid non-zero true that is
    // not rejected.
    EXPECT_EQ(options.AutoLockInterval, 0);
    EXPECT_EQ(options.ClipBoardClearInterval, 0);
    EXPECT_EQ(options.DummyMode, 1);
    EXPECT_TRUE(options.MinimizeOnLogin) << "any non-zero number is true";
    EXPECT_EQ(options.ToolbarCaptionsStyle, 2);
    EXPECT_TRUE(options.HidePasswordsInMainWindow);
    EXPECT_TRUE(options.StayOnTop);
    EXPECT_EQ(options.DoubleClickTreeAddAction, 25);
    EXPECT_EQ(options.DoubleClickTreeAction, 1);
    EXPECT_EQ(options.Font.Size, 0);
    EXPECT_EQ(options.Font.Name, QStringLiteral("Serif"));
    EXPECT_EQ(options.Font.Charset, 255);
    EXPECT_EQ(options.BeforeAutoFillDelay, 100);
    EXPECT_EQ(options.Delay, 25);
    EXPECT_EQ(options.BackupDeep, 300);
    EXPECT_EQ(options.DefaultTrayClickAction, 25);
    // An unknown key name makes the whole shortcut fall back to its default. Lower case and extra
    // blanks are accepted and come back in the standard form.
    EXPECT_EQ(options.LocalHotKeys[lhkLock].ToText(), QStringLiteral("Ctrl+L"));
    EXPECT_EQ(options.LocalHotKeys[lhkSearch].ToText(), QStringLiteral("Shift+Ctrl+F"));
    // This empty hot key is not reported in Rejected, unlike the unknown key name further down.
    EXPECT_TRUE(options.GlobalHotKeys[ghkSmartAutoFill].IsEmpty()) << "the Windows key alone is no hot key";
    EXPECT_EQ(options.GlobalHotKeys[ghkMinimizeRestore].ToText(), QStringLiteral("Win + Q"));
    EXPECT_EQ(options.GlobalHotKeys[ghkClearClipboard].ToText(), QStringLiteral("Win + Z"));
    // Rejected follows the table order section by section, except that DummyMode, clamped from 2
    // to 1, comes last.
    EXPECT_EQ(options.Rejected(),
              QStringList({"Common/AutoLockInterval", "Common/ClipBoardClearInterval", "View/HidePasswordsInMainWindow",
                           "View/ToolbarCaptionsStyle", "Navigation/DoubleClickTreeAddAction", "Font/Charset",
                           "Font/Size", "AutoFill/BeforeAutoFillDelay", "Backup/BackupDeep", "LocalHotKeys/Lock",
                           "GlobalHotKeys/ClearClipboard", "Common/DummyMode"}));
}

// Each case loads one value into otherwise empty settings and compares the entry with a defaults
// object built the same way. A rejected value must leave the default in place and be the only
// rejection.
TEST_F(OptionsTest, FileNameOptionsAcceptOnlyBareNamesOfTheirOwnFolder) {
    struct Case {
        const char* section;
        const char* key;
        QString value;
        bool accepted;
    };
    const QString nul = QStringLiteral("eng") + QChar(0) + QStringLiteral(".lng");
    // Names match their files without regard to case, must carry their folder's extension and may
    // not contain any path. The defaults Default.thm and DefaultKVPanel pass even though no such
    // file exists, and a panel is named without its .so ending.
    const Case cases[] = {
        {"Common", "Language", QStringLiteral("english.lng"), true},
        {"Common", "Language", QStringLiteral("ENGLISH.LNG"), true},
        {"Common", "Language", QStringLiteral("german.lng"), true},
        {"Common", "Language", QStringLiteral("../x.lng"), false},
        {"Common", "Language", QStringLiteral("../outside.lng"), false},
        {"Common", "Language", FDir.filePath(QStringLiteral("outside.lng")), false},
        {"Common", "Language", QStringLiteral("/etc/passwd"), false},
        {"Common", "Language", QStringLiteral("notes.txt"), false},
        {"Common", "Language", QStringLiteral("x.txt"), false},
        {"Common", "Language", QStringLiteral("missing.lng"), false},
        {"Common", "Language", QStringLiteral(".english.lng"), false},
        {"Common", "Language", QStringLiteral("..\\english.lng"), false},
        {"Common", "Language", nul, false},
        {"Common", "Language", QString(), false},
        {"Common", "GraphicsFileName", QStringLiteral("Blue.zip"), true},
        {"Common", "GraphicsFileName", QStringLiteral("night.THM"), true},
        {"Common", "GraphicsFileName", QStringLiteral("Default.thm"), true}, // the default, even though absent
        {"Common", "GraphicsFileName", QStringLiteral("Other.thm"), false},
        {"Common", "GraphicsFileName", QStringLiteral("../Skins/Blue.zip"), false},
        {"VirtualKeyboard", "VirtualKeyboardLayoutFileName", QStringLiteral("german.ini"), true},
        {"VirtualKeyboard", "VirtualKeyboardLayoutFileName", QStringLiteral("english.ini"), true},
        {"VirtualKeyboard", "VirtualKeyboardLayoutFileName", QStringLiteral("/etc/passwd"), false},
        {"VirtualKeyboard", "VirtualKeyboardLayoutFileName", QStringLiteral("german.lng"), false},
        {"FloatingPanel", "PanelName", QStringLiteral("MyPanel"), true},
        {"FloatingPanel", "PanelName", QStringLiteral("DefaultKVPanel"), true}, // the default, even though absent
        {"FloatingPanel", "PanelName", QStringLiteral("OtherPanel"), false},
        {"FloatingPanel", "PanelName", QStringLiteral("../FloatingPanels/MyPanel"), false},
        {"FloatingPanel", "PanelName", QStringLiteral("/tmp/evil"), false},
    };
    for (const Case& c : cases) {
        TIniFile ini;
        ini.WriteString(QLatin1String(c.section), QLatin1String(c.key), c.value);
        TOptions options(FFolders, QStringLiteral("eng.lng"));
        options.LoadFrom(ini);
        const TOptions defaults(FFolders, QStringLiteral("eng.lng"));
        QString read;
        QString fallback;
        for (const TOptionEntry& entry : options.Entries())
            if (entry.Key == QLatin1String(c.key))
                read = entry.Value;
        for (const TOptionEntry& entry : defaults.Entries())
            if (entry.Key == QLatin1String(c.key))
                fallback = entry.Value;
        EXPECT_EQ(read, c.accepted ? c.value : fallback) << c.key << " = " << c.value.toStdString();
        EXPECT_EQ(options.Rejected().isEmpty(), c.accepted) << c.key << " = " << c.value.toStdString();
    }
}

TEST_F(OptionsTest, PortableModeChangesTheBackupDefaults) {
    TFolders portable = FFolders;
    portable.Portable = true;
    const TOptions options = LoadText("[Common]\nAutoLockInterval=5\n", &portable);
    EXPECT_FALSE(options.BackupEnabled);
    EXPECT_EQ(options.BackupDir, QStringLiteral("%KVRoot%/Accounts/Backup/"));
    EXPECT_EQ(options.BackupDeep, 50);
    for (bool ignore : {options.IgnoreGroupCreate, options.IgnoreGroupChange, options.IgnoreFolderCreate,
                        options.IgnoreFolderRename, options.IgnoreRemoveItem})
        EXPECT_TRUE(ignore);
    // Stored values still win over the portable defaults.
    const TOptions stored = LoadText("[Backup]\nEnabled=1\nBackupDeep=7\nIgnoreRemoveItem=0\n", &portable);
    EXPECT_TRUE(stored.BackupEnabled);
    EXPECT_EQ(stored.BackupDeep, 7);
    EXPECT_FALSE(stored.IgnoreRemoveItem);
    // IgnoreGroupCreate is not in the file, so it keeps the portable default, while
    // IgnoreRemoveItem takes its stored 0.
    EXPECT_TRUE(stored.IgnoreGroupCreate);
}

// With ReadOnly set, Save returns false, the existing file keeps its bytes, and a new path is not
// created.
TEST_F(OptionsTest, ReadOnlyWritesNothing) {
    kvtest::WriteAll(SettingsFile(), "[Common]\nAutoLockInterval=5\n");
    TOptions options(FFolders);
    options.Load(SettingsFile());
    options.ReadOnly = true;
    options.AutoLockInterval = 99;
    EXPECT_FALSE(options.Save(SettingsFile()));
    EXPECT_EQ(kvtest::ReadAll(SettingsFile()), QByteArray("[Common]\nAutoLockInterval=5\n"));
    const QString fresh = FDir.filePath(QStringLiteral("Fresh.ini"));
    EXPECT_FALSE(options.Save(fresh));
    EXPECT_FALSE(QFileInfo::exists(fresh));
}

// Actions 0 to 25 have text keys: 6 to 25 map to strCopyFieldN1 to N20, that is the action minus
// five. Numbers outside that range give an empty key. Action 5 reads its text from frmMain, while
// the copy-field actions read theirs from frmOptions.
TEST(RecordActionsTest, TextKeys) {
    EXPECT_EQ(RecordActionTextKey(0).Key, QStringLiteral("strNoAction"));
    EXPECT_EQ(RecordActionTextKey(4).Key, QStringLiteral("strDoAutoFill"));
    EXPECT_EQ(RecordActionTextKey(5).Section, QStringLiteral("frmMain"));
    EXPECT_EQ(RecordActionTextKey(5).Key, QStringLiteral("strGoToURL"));
    EXPECT_EQ(RecordActionTextKey(6).Key, QStringLiteral("strCopyFieldN1"));
    EXPECT_EQ(RecordActionTextKey(25).Key, QStringLiteral("strCopyFieldN20"));
    EXPECT_EQ(RecordActionTextKey(25).Section, QStringLiteral("frmOptions"));
    EXPECT_TRUE(RecordActionTextKey(26).Key.isEmpty());
    EXPECT_TRUE(RecordActionTextKey(-1).Key.isEmpty());
}

} // namespace
} // namespace kv
