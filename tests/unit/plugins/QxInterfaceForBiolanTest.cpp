/*
 * Checks the biometric helpers and TBiolanInterface. The helpers cover deriving a 16-hex-digit
 * password from a GUID text, making new keys and user numbers, and choosing the manager module's
 * path. The interface runs against simulated manager libraries steered by environment variables.
 * The fixture points the simulated store and caption file into a temporary folder, loads the
 * language texts that BiometricText looks up, and collects every text the port shows so each case
 * can compare it.
 */
#include "core/plugins/QxInterfaceForBiolan.h"

#include "core/settings/Folders.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/Language.h"
#include "core/storage/Crc32.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <set>

using namespace kv;

namespace {

// A full simulation of the manager, and a build of it without the identify export.
const QString kSimulated = QStringLiteral(KORVANE_TEST_BIOMETRIC_DIR "/Simulated/libManagerSDK.so");
const QString kNoIdentify = QStringLiteral(KORVANE_TEST_BIOMETRIC_DIR "/NoIdentify/libManagerSDK.so");

// Reads the "Biometric" section of the current language, so it needs SetLanguage to have run, as
// the fixture does.
QString BiometricText(const char* key) {
    return GetText(QStringLiteral("Biometric"), QLatin1String(key));
}

TEST(DeriveBiometricPassword, KnownKeysGiveTheirPasswords) {
    // All-zero key: T1 = T2 = T3 = CRC-32("0") = F4DBDF21, so A = "F4DBDF21" + 8 zero bytes and
    // B = "F4DBDF21F4DBDF21"; X1 = 8 zero bytes + "F4DBDF21". X2 = 16 zero bytes + (P1 XOR B).
    const QByteArray b = "F4DBDF21F4DBDF21";
    const QByteArray p1 = CheckValueText(Crc32(QByteArray(8, '\0') + "F4DBDF21"));
    QByteArray tail = p1;
    for (int i = 0; i < 8; ++i)
        tail[i] = char(tail[i] ^ b[i]);
    const QByteArray p2 = CheckValueText(Crc32(QByteArray(16, '\0') + tail));
    EXPECT_EQ(CheckValueText(Crc32(QByteArray("0"))), "F4DBDF21");
    EXPECT_EQ(DeriveBiometricPassword("{00000000-0000-0000-0000-000000000000}"), p1 + p2);
    EXPECT_EQ(p1 + p2, "3550287E984EC8D1");

    struct TCase {
        const char* Key;
        const char* Password;
    };
    const TCase cases[] = {
        // The numbers count as unsigned decimal texts (4294967295, 65535), not negative ones.
        {"{FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF}", "5757AAA6D7F4D6BD"},
        {"{6A3F0C52-8B1D-4E97-A2C4-51D7E09B3F86}", "FE86595C653C3222"},
        // Hex digits in either case read the same.
        {"{6a3f0c52-8b1d-4e97-a2c4-51d7e09b3f86}", "FE86595C653C3222"},
    };
    // Each key must give exactly its fixed password, so any change to the derivation shows here.
    for (const TCase& c : cases)
        EXPECT_EQ(DeriveBiometricPassword(c.Key), QByteArray(c.Password)) << c.Key;
}

TEST(DeriveBiometricPassword, OnlyAGuidTextOf38CharactersGivesAPassword) {
    const char* rejected[] = {
        "",
        "{6A3F0C52-8B1D-4E97-A2C4-51D7E09B3F8}",   // 37 characters
        "{6A3F0C52-8B1D-4E97-A2C4-51D7E09B3F860}", // 39 characters
        "6A3F0C52-8B1D-4E97-A2C4-51D7E09B3F86ab",  // no braces
        "{6A3F0C52-8B1D-4E97-A2C4-51D7E09B3F8G}",  // not a hex digit
        "{6A3F0C52+8B1D-4E97-A2C4-51D7E09B3F86}",  // wrong separator
        "{6A3F0C5-28B1D-4E97-A2C4-51D7E09B3F86}",  // separator in the wrong place
        "{ 6A3F0C5-8B1D-4E97-A2C4-51D7E09B3F86}",
    };
    // A rejected key gives an empty password, not an exception.
    for (const char* key : rejected)
        EXPECT_TRUE(DeriveBiometricPassword(key).isEmpty()) << key;
}

TEST(DeriveBiometricPassword, NewKeysAreGuidsGivingDistinctPasswords) {
    std::set<QByteArray> passwords;
    const QRegularExpression format(QStringLiteral("^[0-9A-F]{16}$"));
    for (int i = 0; i < 50; ++i) {
        const QByteArray key = NewBiometricKey();
        // Each new key is a 38-character text that the derivation accepts.
        ASSERT_EQ(key.size(), 38);
        const QByteArray password = DeriveBiometricPassword(key);
        // The password is always 16 uppercase hex digits, and it is the same for the same key.
        EXPECT_TRUE(format.match(QString::fromLatin1(password)).hasMatch()) << password.constData();
        EXPECT_EQ(DeriveBiometricPassword(key), password) << "the same key, the same password";
        passwords.insert(password);
    }
    // 50 keys gave 50 different passwords.
    EXPECT_EQ(passwords.size(), 50u);
    // User numbers stay within 1 to 700000 over 1000 draws.
    for (int i = 0; i < 1000; ++i) {
        const int number = RandomBiometricUserNumber();
        ASSERT_GE(number, 1);
        ASSERT_LE(number, 700000);
    }
}

TEST(BiometricModulePath, OwnModuleOnlyWhenTurnedOn) {
    TFolders folders;
    folders.Plugins = QStringLiteral("/opt/kv/");
    TGlobalOptions global(folders);
    // With the service off, only the bare library name is returned, so the loader searches for it.
    EXPECT_EQ(BiometricModulePath(global), QStringLiteral("libManagerSDK.so")) << "the system's search path";
    global.UseFingerprintService = true;
    // With it on, the path is Plugins + "Plugins/Biometric/" + the library name; for "/opt/kv/"
    // that gives "/opt/kv/Plugins/Biometric/libManagerSDK.so".
    EXPECT_EQ(BiometricModulePath(global), QStringLiteral("/opt/kv/Plugins/Biometric/libManagerSDK.so"));
    global.BiometricModule = kSimulated;
    // A set BiometricModule replaces the built path.
    EXPECT_EQ(BiometricModulePath(global), kSimulated);
}

// Runs the interface against the simulated manager, whose store lives in a temporary folder.
class BiolanInterfaceTest : public ::testing::Test {
protected:
    // The variables are set before any interface exists, so every simulated manager in a test uses
    // this test's folder.
    BiolanInterfaceTest() {
        SetLanguage(std::make_shared<TLanguage>(QStringLiteral(KORVANE_FIXTURES_DIR "/../../resources/Language/")));
        setenv("KV_SIM_MANAGER_STORE", QFile::encodeName(FDir.filePath(QStringLiteral("store"))).constData(), 1);
        setenv("KV_SIM_MANAGER_CAPTION_FILE", QFile::encodeName(FDir.filePath(QStringLiteral("caption"))).constData(),
               1);
    }
    ~BiolanInterfaceTest() override {
        // Also clears the two error variables that single tests set, so they cannot reach later
        // tests.
        for (const char* name : {"KV_SIM_MANAGER_STORE", "KV_SIM_MANAGER_CAPTION_FILE", "KV_SIM_MANAGER_IDENTIFY_ERROR",
                                 "KV_SIM_MANAGER_ADDUSER_ERROR"})
            unsetenv(name);
        SetLanguage(nullptr);
    }

    // Each call builds a fresh interface over the given module. Its ShowError appends to FErrors
    // through this fixture, which must outlive the interface.
    TBiolanInterface Interface(const QString& module) {
        TBiometricPort port;
        port.ShowError = [this](const QString& text) { FErrors << text; };
        return TBiolanInterface(module, port);
    }

    // Declared before FErrors and made before the constructor body runs, so its path is ready for
    // setenv.
    QTemporaryDir FDir;
    QStringList FErrors;
};

TEST_F(BiolanInterfaceTest, EnrolThenIdentifyGivesTheSamePassword) {
    const TBiolanInterface manager = Interface(kSimulated);
    EXPECT_TRUE(manager.IsBiometricManagerInstalled());
    const QByteArray key = NewBiometricKey();
    ASSERT_TRUE(manager.RegisterBiometricUser(QStringLiteral("Jörg"), QStringLiteral("Smith"), key));
    const QByteArray stored = [&] {
        QFile file(FDir.filePath(QStringLiteral("store")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    // The simulated store begins with the application id on its own line and holds the key text.
    EXPECT_TRUE(stored.startsWith(QByteArray(kBiometricApplicationId) + '\n'));
    EXPECT_TRUE(stored.contains(key));

    // Identifying returns the password derived from the registered key, not the key.
    EXPECT_EQ(manager.IdentifyBiometricUser(), DeriveBiometricPassword(key));
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(QLatin1Char('|')).toStdString();
    QFile caption(FDir.filePath(QStringLiteral("caption")));
    ASSERT_TRUE(caption.open(QIODevice::ReadOnly));
    // The simulated manager writes the caption it was given into the caption file, so this checks
    // which language text the scan window shows.
    EXPECT_EQ(QString::fromUtf8(caption.readAll()), BiometricText("strScanWindowCaption"));
}

TEST_F(BiolanInterfaceTest, FailuresShowTheirTextsAndGiveNothing) {
    struct TCase {
        const char* Name;
        QString Module;
        const char* IdentifyError; // value of the variable, nullptr for none
        QString Expected;
    };
    // Each failure must give an empty password and exactly one shown text. Code -1007 is shown as
    // not registered, other codes as the manager's own text, a missing export as an unknown error,
    // and a missing module as not installed.
    const TCase cases[] = {
        {"nobody registered", kSimulated, nullptr, BiometricText("strErrorNotRegistered")},
        {"manager's own error", kSimulated, "-55", QStringLiteral("Simulated manager error -55")},
        {"-1007 from the manager", kSimulated, "-1007", BiometricText("strErrorNotRegistered")},
        {"export missing", kNoIdentify, nullptr, BiometricText("msgUnknownError")},
        {"module missing", FDir.filePath(QStringLiteral("none/libManagerSDK.so")), nullptr,
         BiometricText("msgBiolanManagerNotInstalled")},
    };
    for (const TCase& c : cases) {
        FErrors.clear();
        // The cases share the environment, so each sets or clears the identify error for itself.
        if (c.IdentifyError)
            setenv("KV_SIM_MANAGER_IDENTIFY_ERROR", c.IdentifyError, 1);
        else
            unsetenv("KV_SIM_MANAGER_IDENTIFY_ERROR");
        EXPECT_TRUE(Interface(c.Module).IdentifyBiometricUser().isEmpty()) << c.Name;
        EXPECT_EQ(FErrors, QStringList{c.Expected}) << c.Name;
    }
    // A missing file and a file that is no library both count as no manager installed.
    EXPECT_FALSE(Interface(FDir.filePath(QStringLiteral("none/libManagerSDK.so"))).IsBiometricManagerInstalled());
    EXPECT_FALSE(
        Interface(QStringLiteral(KORVANE_TEST_PLUGIN_DIR "/TestNotALibrary.so")).IsBiometricManagerInstalled());
}

TEST_F(BiolanInterfaceTest, RegistrationFailureNamesTheManagersTextAndKeepsTheOldUser) {
    const QByteArray first = NewBiometricKey();
    ASSERT_TRUE(Interface(kSimulated).RegisterBiometricUser(QStringLiteral("A"), QStringLiteral("B"), first));
    // Only the second registration meets the add-user error.
    setenv("KV_SIM_MANAGER_ADDUSER_ERROR", "12", 1);
    EXPECT_FALSE(
        Interface(kSimulated).RegisterBiometricUser(QStringLiteral("A"), QStringLiteral("B"), NewBiometricKey()));
    ASSERT_EQ(FErrors.size(), 1);
    // The manager's text is put into the language's error-with-code message.
    EXPECT_EQ(FErrors[0], BiometricText("msgErrorWithErrorCode").arg(QStringLiteral("Simulated manager error 12")));
    EXPECT_TRUE(FErrors[0].contains(QStringLiteral("Simulated manager error 12")));
    unsetenv("KV_SIM_MANAGER_ADDUSER_ERROR");
    // The failed registration kept the first user, whose key still gives the password.
    EXPECT_EQ(Interface(kSimulated).IdentifyBiometricUser(), DeriveBiometricPassword(first));
}

} // namespace
