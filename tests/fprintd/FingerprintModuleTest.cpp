// The fingerprint module against stand-ins for fprintd and the keyring on a private D-Bus: the
// module is loaded and called as the program does, through the biometric interface.
#include "core/plugins/QxInterfaceForBiolan.h"
#include "core/settings/Language.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace kv;

namespace {

const QString kModule = QStringLiteral(KORVANE_FPRINTD_MODULE);
const QString kMock = QStringLiteral(KORVANE_FPRINTD_MOCK);

QString BiometricText(const char* key) {
    return GetText(QStringLiteral("Biometric"), QLatin1String(key));
}

// The stand-in services while the object lives; the keyring's items stay in `store`.
class TMockServices {
public:
    TMockServices(const QString& fprint, const QString& secrets, const QString& store, const QString& log) {
        FProcess.start(QStringLiteral("/usr/bin/python3"),
                       {kMock, QStringLiteral("--fprint"), fprint, QStringLiteral("--secrets"), secrets,
                        QStringLiteral("--store"), store, QStringLiteral("--log"), log});
        FReady = FProcess.waitForReadyRead(10000) && FProcess.readLine().trimmed() == "ready";
    }
    ~TMockServices() {
        FProcess.closeWriteChannel();
        if (!FProcess.waitForFinished(5000))
            FProcess.kill();
        FProcess.waitForFinished(2000);
    }
    bool Ready() const { return FReady; }

private:
    QProcess FProcess;
    bool FReady = false;
};

class FingerprintModuleTest : public ::testing::Test {
protected:
    FingerprintModuleTest() {
        SetLanguage(std::make_shared<TLanguage>(QStringLiteral(KORVANE_RESOURCES_DIR "/Language/")));
    }
    ~FingerprintModuleTest() override { SetLanguage(nullptr); }

    std::unique_ptr<TMockServices> Services(const char* fprint, const char* secrets = "ok") {
        auto services = std::make_unique<TMockServices>(QLatin1String(fprint), QLatin1String(secrets), Store(), Log());
        EXPECT_TRUE(services->Ready()) << "the stand-in services did not start";
        return services;
    }
    TBiolanInterface Interface() {
        TBiometricPort port;
        port.ShowError = [this](const QString& text) { FErrors << text; };
        return TBiolanInterface(kModule, port);
    }
    QString Store() const { return FDir.filePath(QStringLiteral("keyring.json")); }
    QString Log() const { return FDir.filePath(QStringLiteral("device.log")); }
    QByteArray Read(const QString& path) const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir FDir;
    QStringList FErrors;
};

TEST_F(FingerprintModuleTest, EnrolStoresTheKeyAndAMatchingFingerGivesItBack) {
    const QByteArray key = NewBiometricKey();
    {
        const auto services = Services("match");
        ASSERT_TRUE(Interface().RegisterBiometricUser(QStringLiteral("Ann"), QStringLiteral("Lee"), key))
            << FErrors.join(QLatin1Char('|')).toStdString();
    }
    const QByteArray stored = Read(Store());
    EXPECT_TRUE(stored.contains(key));
    EXPECT_TRUE(stored.contains(kBiometricApplicationId)) << "the item names the program";
    EXPECT_EQ(Read(Log()), "Claim \nVerifyStart any\nVerifyStop\nRelease\n") << "one verification, then released";

    const auto services = Services("match");
    EXPECT_EQ(Interface().IdentifyBiometricUser(), DeriveBiometricPassword(key));
    EXPECT_TRUE(FErrors.isEmpty()) << FErrors.join(QLatin1Char('|')).toStdString();

    // Enrolling again replaces the key: one item per program and user.
    const QByteArray second = NewBiometricKey();
    ASSERT_TRUE(Interface().RegisterBiometricUser(QStringLiteral("Ann"), QStringLiteral("Lee"), second));
    EXPECT_EQ(Interface().IdentifyBiometricUser(), DeriveBiometricPassword(second));
    EXPECT_FALSE(Read(Store()).contains(key));
}

TEST_F(FingerprintModuleTest, EachFailureGivesItsMessageAndNoPassword) {
    {
        const auto services = Services("match");
        ASSERT_TRUE(Interface().RegisterBiometricUser(QStringLiteral("Ann"), QStringLiteral("Lee"), NewBiometricKey()));
    }
    struct TCase {
        const char* Fprint;
        const char* Secrets;
        const char* Expected; // a part of the message
    } const cases[] = {
        {"no-match", "ok", "did not match"},    {"no-device", "ok", "No fingerprint reader"},
        {"no-fingers", "ok", "fprintd-enroll"}, {"absent", "ok", "fprintd"},
        {"match", "absent", "No keyring"},      {"match", "locked", "keyring is locked"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Fprint) + "/" + c.Secrets);
        FErrors.clear();
        const auto services = Services(c.Fprint, c.Secrets);
        EXPECT_TRUE(Interface().IdentifyBiometricUser().isEmpty());
        ASSERT_EQ(FErrors.size(), 1);
        EXPECT_TRUE(FErrors[0].contains(QLatin1String(c.Expected))) << FErrors[0].toStdString();
    }

    // Registration refuses a user without an enrolled finger, and changes nothing.
    FErrors.clear();
    const QByteArray before = Read(Store());
    {
        const auto services = Services("no-fingers");
        EXPECT_FALSE(
            Interface().RegisterBiometricUser(QStringLiteral("Ann"), QStringLiteral("Lee"), NewBiometricKey()));
    }
    ASSERT_EQ(FErrors.size(), 1);
    EXPECT_TRUE(FErrors[0].contains(QStringLiteral("fprintd-enroll")));
    EXPECT_EQ(Read(Store()), before);
}

TEST_F(FingerprintModuleTest, AnEmptyKeyringMeansNotRegistered) {
    const auto services = Services("match");
    EXPECT_TRUE(Interface().IdentifyBiometricUser().isEmpty());
    EXPECT_EQ(FErrors, QStringList{BiometricText("strErrorNotRegistered")});
}

} // namespace

// One private bus for the whole run, standing for both the system and the session bus: Qt
// keeps its bus connections for the process, so the stand-ins come and go on the same bus. The
// bus is sealed from the machine's service folders, so an installed keyring never answers in
// place of the stand-in.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=" KORVANE_SEALED_BUS_CONFIG),
                                                 QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!daemon.waitForReadyRead(10000)) {
        fprintf(stderr, "dbus-daemon did not start\n");
        return 1;
    }
    const QByteArray address = daemon.readLine().trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
    const int result = RUN_ALL_TESTS();
    daemon.terminate();
    daemon.waitForFinished(5000);
    return result;
}
