// korvex itself on a real X desktop: the first copy keeps running while a second copy hands
// over and ends, and "-unload" ends the running copy. Each copy gets a private HOME, data and
// runtime folder, so the tests never meet a copy of the user's.

#include "e2e/KorvexProcess.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {
namespace {

using namespace kvtest;

constexpr int kEndTimeoutMs = 15000;
const QString kMainTitle = QStringLiteral("Korvane - Demo");

class SingleInstanceTest : public ::testing::Test {
protected:
    // Starts "korvex -login Demo" with the password on standard input.
    QProcess* StartLogin(const QByteArray& password) {
        return FDesktop.Start({QStringLiteral("-login"), QStringLiteral("Demo")}, password + "\n");
    }

    TKorvexDesktop FDesktop;
};

TEST_F(SingleInstanceTest, SecondCopyHandsOverAndEndsWhileTheFirstKeepsRunning) {
    // An account, so that the log-on dialog is the first copy's only window (no first-start wizard).
    FDesktop.CreateAccount(QStringLiteral("Demo"), "pw");
    QProcess* first = FDesktop.Start({});
    const QString window = WaitForWindow(first);
    ASSERT_FALSE(window.isEmpty());

    // Another window takes the focus; the second copy's restore brings the first one back.
    ASSERT_TRUE(Xdotool({QStringLiteral("windowminimize"), window}));
    QProcess* second = FDesktop.Start({});
    ASSERT_TRUE(second->waitForFinished(kEndTimeoutMs));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);

    EXPECT_TRUE(WaitFor([&] { return ActiveWindow() == window; }, 5000));
    EXPECT_FALSE(first->waitForFinished(300)); // still running
}

TEST_F(SingleInstanceTest, UnloadEndsTheRunningCopy) {
    FDesktop.CreateAccount(QStringLiteral("Demo"), "pw");
    QProcess* first = FDesktop.Start({});
    ASSERT_FALSE(WaitForWindow(first).isEmpty());
    QProcess* unload = FDesktop.Start({QStringLiteral("-unload")});
    ASSERT_TRUE(unload->waitForFinished(kEndTimeoutMs));
    EXPECT_EQ(unload->exitCode(), 0);
    ASSERT_TRUE(first->waitForFinished(kEndTimeoutMs));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);
}

TEST_F(SingleInstanceTest, UnloadWithoutARunningCopyJustEnds) {
    QProcess* unload = FDesktop.Start({QStringLiteral("-unload"), QStringLiteral("-DeleteRun")});
    ASSERT_TRUE(unload->waitForFinished(kEndTimeoutMs));
    EXPECT_EQ(unload->exitCode(), 0);
}

TEST_F(SingleInstanceTest, LoginSwitchOpensTheAccountsWindow) {
    FDesktop.CreateAccount(QStringLiteral("Demo"), "pw");
    QProcess* korvex = StartLogin("pw");
    ASSERT_FALSE(WaitForWindow(korvex).isEmpty())
        << "state " << korvex->state() << " exit " << korvex->exitCode() << " status " << korvex->exitStatus();
    EXPECT_FALSE(WaitForWindow(korvex, kMainTitle).isEmpty());
}

TEST_F(SingleInstanceTest, LoginSwitchWithAWrongPasswordOpensNoAccount) {
    FDesktop.CreateAccount(QStringLiteral("Demo"), "pw");
    QProcess* korvex = StartLogin("not the password");
    // Whatever it shows instead (a message, the log-on dialog), the account's window never opens.
    const QString first = WaitForWindow(korvex);
    EXPECT_TRUE(WaitForWindow(korvex, kMainTitle, 1500).isEmpty());
    EXPECT_TRUE(korvex->state() != QProcess::Running || !first.isEmpty());
}

// A private folder that others could reach, or that leads elsewhere, cannot hold the instance
// lock: korvex says why on standard error and in an error box, and ends with status 1 once the
// box is answered.
TEST_F(SingleInstanceTest, RefusedPrivateFolderIsSaidAndEndsWithAnError) {
    const auto folderIn = [](const QString& runtime) { return runtime + QStringLiteral("/korvane"); };
    const struct {
        const char* Name;
        std::function<bool(const QString& entry)> Make;
        const char* Reason;
        bool NeedsRoot; // only root can give a folder to another user
    } cases[] = {
        {"open",
         [](const QString& entry) {
             return QDir().mkdir(entry) && chmod(QFile::encodeName(entry).constData(), 0777) == 0;
         },
         "can be opened by other users", false},
        {"link",
         [&](const QString& entry) {
             const QString target = entry + QStringLiteral("-target");
             return QDir().mkdir(target) && chmod(QFile::encodeName(target).constData(), 0700) == 0 &&
                    symlink(QFile::encodeName(target).constData(), QFile::encodeName(entry).constData()) == 0;
         },
         "is a symbolic link", false},
        {"owner",
         [](const QString& entry) {
             return QDir().mkdir(entry) && chmod(QFile::encodeName(entry).constData(), 0700) == 0 &&
                    chown(QFile::encodeName(entry).constData(), 65534, 65534) == 0;
         },
         "belongs to another user", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.NeedsRoot && geteuid() != 0)
            continue;
        const QString runtime = FDesktop.Path(QStringLiteral("runtime-") + QLatin1String(c.Name));
        ASSERT_TRUE(QDir().mkdir(runtime));
        chmod(QFile::encodeName(runtime).constData(), 0700);
        ASSERT_TRUE(c.Make(folderIn(runtime)));

        QProcessEnvironment environment = FDesktop.Environment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        QProcess korvex;
        korvex.setProcessEnvironment(environment);
        korvex.start(QStringLiteral(KORVANE_STAGE_DIR "/korvex"), {});
        ASSERT_TRUE(korvex.waitForStarted(kStartTimeoutMs));
        // The reason reaches standard error before the box waits for its answer.
        QString errors;
        EXPECT_TRUE(WaitFor(
            [&] {
                korvex.waitForReadyRead(50);
                errors += QString::fromLocal8Bit(korvex.readAllStandardError());
                return errors.contains(QLatin1String(c.Reason));
            },
            kStartTimeoutMs));
        EXPECT_TRUE(errors.contains(folderIn(runtime))) << errors.toStdString();

        const QString box = WaitForWindow(&korvex, QStringLiteral("Korvane"));
        ASSERT_FALSE(box.isEmpty()) << "the error box is shown";
        PressKeys(box, {QStringLiteral("Return")});
        ASSERT_TRUE(korvex.waitForFinished(kEndTimeoutMs));
        EXPECT_EQ(korvex.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(korvex.exitCode(), 1);
        EXPECT_FALSE(QFile::exists(folderIn(runtime) + QStringLiteral("/instance.lock"))) << "nothing written there";
    }
}

} // namespace
} // namespace kv
