/*
 * Checks TGlobalOptions against a settings file in a temporary data folder: the defaults when no
 * file exists, the exact text and key order of a save, how stored values are read and how
 * unreadable ones fall back, that sections other code wrote in the meantime survive a save, how
 * the default language is checked against the Language folder, what portable mode forces, and that
 * a save into a read-only folder leaves the old file as it was. The fixture makes the program,
 * resource and plugin folders one folder holding a single language file. It does not create the
 * data folder, so each test that needs an existing file makes that folder itself.
 */
#include "core/settings/GlobalOptions.h"

#include "unit/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kv {
namespace {

class GlobalOptionsTest : public ::testing::Test {
protected:
    GlobalOptionsTest() {
        FFolders.Program = FDir.filePath(QStringLiteral("prog/"));
        // The Language folder is looked up here, so pointing all three at one folder lets the
        // tests control which language files exist.
        FFolders.Resources = FFolders.Program;
        FFolders.Plugins = FFolders.Program;
        FFolders.Data = FDir.filePath(QStringLiteral("data/"));
        QDir().mkpath(FFolders.Program + QStringLiteral("Language"));
        // Deutsch.lng is the only language file; the tests that accept a stored language name
        // depend on it existing, and its content is never read.
        kvtest::WriteAll(FFolders.Program + QStringLiteral("Language/Deutsch.lng"), "x");
    }

    QString File() const { return FFolders.GlobalSettingsFile(); }

    QTemporaryDir FDir;
    TFolders FFolders;
};

TEST_F(GlobalOptionsTest, DefaultsAndTheOrderOfTheWrittenKeys) {
    TGlobalOptions options(FFolders);
    // Load reports false for a missing file and leaves every option at its default.
    EXPECT_FALSE(options.Load(File()));
    EXPECT_FALSE(options.AutoLogonEnabled);
    EXPECT_EQ(options.DefaultLanguage, QStringLiteral("eng.lng"));
    EXPECT_TRUE(options.AssociateWithPWDs);
    EXPECT_TRUE(options.ShowImageOnLoginScreen);
    EXPECT_EQ(options.AutoLogonShortcutPassword, QStringLiteral("quib"));
    EXPECT_FALSE(options.UseFingerprintService) << "the program's own fingerprint module is off by default";

    options.LastAccountName = QStringLiteral("/home/u/Accounts/Home.pwd");
    // The fixture never creates the data folder, so this save succeeds only if Save makes it.
    ASSERT_TRUE(options.Save(File())) << "the data folder is made on the first save";
    // The expected text pins the whole format: four sections in a fixed order, keys in a fixed
    // order within each, booleans as 1 or 0, a blank line between sections and none after the
    // last.
    EXPECT_EQ(kvtest::ReadAll(File()), QByteArray("[Common]\n"
                                                  "LastAccountName=/home/u/Accounts/Home.pwd\n"
                                                  "MinimizeWhenStartWithWindows=1\n"
                                                  "AutoLogonEnabled=0\n"
                                                  "AutoLogonAccountName=\n"
                                                  "DefaultLanguage=eng.lng\n"
                                                  "AssociateWithPWDs=1\n"
                                                  "AssociateWithTMPLs=1\n"
                                                  "ShowIconInSystrayWhenNotLoggingOn=1\n"
                                                  "VirtualKeyboardLayoutFileName=\n"
                                                  "AutoLogonShortcutPassword=quib\n"
                                                  "TemplatePassword=386\n"
                                                  "\n"
                                                  "[Misc]\n"
                                                  "DoNotRememberLastAutoLoginAccount=0\n"
                                                  "ShowLargeDPIWarning=1\n"
                                                  "ShowImageOnLoginScreen=1\n"
                                                  "\n"
                                                  "[Security]\n"
                                                  "KeyDerivationCost=0\n"
                                                  "\n"
                                                  "[Biometric]\n"
                                                  "UseFingerprintService=0\n"));
}

TEST_F(GlobalOptionsTest, ReadsStoredValuesAndKeepsOtherSectionsWrittenMeanwhile) {
    QDir().mkpath(FFolders.Data);
    kvtest::WriteAll(File(), "[Common]\nAutoLogonEnabled=1\nAutoLogonAccountName=Home\nDefaultLanguage=deutsch.LNG\n"
                             "AssociateWithTMPLs=0\nMinimizeWhenStartWithWindows=maybe\nAutoLogonShortcutPassword=\n"
                             "[Misc]\nDoNotRememberLastAutoLoginAccount=1\n");
    TGlobalOptions options(FFolders);
    ASSERT_TRUE(options.Load(File()));
    EXPECT_TRUE(options.AutoLogonEnabled);
    EXPECT_EQ(options.AutoLogonAccountName, QStringLiteral("Home"));
    // The stored spelling is kept even though the file on disk is Deutsch.lng, so the check
    // against the Language folder ignores case.
    EXPECT_EQ(options.DefaultLanguage, QStringLiteral("deutsch.LNG"));
    EXPECT_FALSE(options.AssociateWithTMPLs);
    EXPECT_TRUE(options.MinimizeWhenStartWithWindows) << "not a number: the default";
    EXPECT_TRUE(options.DoNotRememberLastAutoLoginAccount);
    // An empty stored value stays empty instead of falling back to the default "quib".
    EXPECT_TRUE(options.AutoLogonShortcutPassword.isEmpty()) << "empty switches the shortcut off";

    // Another part adds its entries after the options were read.
    TIniFile other;
    // A second TIniFile adds two sections after the options were loaded. The save below must keep
    // them, so it cannot simply write its own earlier copy of the file.
    other.Load(File());
    other.WriteString(QStringLiteral("AdditionalAccounts"), QStringLiteral("1"), QStringLiteral("/x/Work.pwd"));
    other.WriteString(QStringLiteral("Handles"), QStringLiteral("AppHandle"), QStringLiteral("4242"));
    ASSERT_TRUE(other.Save(File()));
    options.AutoLogonEnabled = false;
    ASSERT_TRUE(options.Save(File()));
    TIniFile written;
    written.Load(File());
    EXPECT_EQ(written.ReadString(QStringLiteral("AdditionalAccounts"), QStringLiteral("1")),
              QStringLiteral("/x/Work.pwd"));
    EXPECT_EQ(written.ReadString(QStringLiteral("Handles"), QStringLiteral("AppHandle")), QStringLiteral("4242"));
    EXPECT_EQ(written.ReadString(QStringLiteral("Common"), QStringLiteral("AutoLogonEnabled")), QStringLiteral("0"));
    // The "-" default shows that the key is written with an empty value, not left out.
    EXPECT_EQ(written.ReadString(QStringLiteral("Common"), QStringLiteral("AutoLogonShortcutPassword"), "-"),
              QString());
}

TEST_F(GlobalOptionsTest, DefaultLanguageMustBeABareNameOfTheLanguageFolder) {
    QDir().mkpath(FFolders.Data);
    // Each value is rejected for a different reason: a parent folder in the path, an absolute
    // path, a name absent from the Language folder, and a wrong extension. Each one falls back to
    // eng.lng.
    for (const char* value : {"../Deutsch.lng", "/etc/passwd", "missing.lng", "Deutsch.txt"}) {
        kvtest::WriteAll(File(), QByteArray("[Common]\nDefaultLanguage=") + value + "\n");
        TGlobalOptions options(FFolders);
        options.Load(File());
        EXPECT_EQ(options.DefaultLanguage, QStringLiteral("eng.lng")) << value;
    }
}

TEST_F(GlobalOptionsTest, PortableModeForcesAssociationsAndRememberingOff) {
    QDir().mkpath(FFolders.Data);
    kvtest::WriteAll(File(), "[Common]\nAssociateWithPWDs=1\nAssociateWithTMPLs=1\n"
                             "[Misc]\nDoNotRememberLastAutoLoginAccount=1\n");
    TFolders portable = FFolders;
    portable.Portable = true;
    TGlobalOptions options(portable);
    // The override already holds right after construction, not only after Load.
    EXPECT_FALSE(options.AssociateWithPWDs) << "also before anything is read";
    options.Load(File());
    EXPECT_FALSE(options.AssociateWithPWDs);
    EXPECT_FALSE(options.AssociateWithTMPLs);
    EXPECT_FALSE(options.DoNotRememberLastAutoLoginAccount);
    options.AssociateWithPWDs = true;
    // Setting the option to true by hand does not help: the save still writes 0.
    ASSERT_TRUE(options.Save(File()));
    TIniFile written;
    written.Load(File());
    EXPECT_EQ(written.ReadString(QStringLiteral("Common"), QStringLiteral("AssociateWithPWDs")), QStringLiteral("0"));
}

TEST_F(GlobalOptionsTest, NothingIsWrittenInAFolderThatCannotBeWritten) {
    QDir().mkpath(FFolders.Data);
    const QByteArray original = "[Common]\nAutoLogonEnabled=1\n";
    kvtest::WriteAll(File(), original);
    const QByteArray folder = QFile::encodeName(FFolders.Data);
    // The parent folder stays traversable while the data folder itself becomes read-only, so the
    // save can reach the folder but not write in it.
    chmod(QFile::encodeName(FDir.path()).constData(), 0755);
    chmod(folder.constData(), 0555);
    // The load, change and save run through kvtest::RunUnprivileged, and its result is 1 only when
    // Save reported success.
    const int saved = kvtest::RunUnprivileged([&] {
        TGlobalOptions options(FFolders);
        options.Load(File());
        options.AutoLogonEnabled = false;
        return options.Save(File()) ? 1 : 0;
    });
    // Write permission is restored before the checks so the temporary folder can be removed
    // afterwards.
    chmod(folder.constData(), 0755);
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(kvtest::ReadAll(File()), original);
    EXPECT_EQ(QDir(FFolders.Data).entryList(QDir::Files), QStringList({"Korvex.ini"})) << "no temporary file left";
}

} // namespace
} // namespace kv
