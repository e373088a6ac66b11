// A session of korvex on a real X desktop with a tray host: auto-lock and unlock with the
// master password typed into the lock dialog, hiding to the tray after inactivity and coming
// back through a second copy's restore, log off back to the log-on dialog, closing and SIGTERM
// all ending normally.

#include "e2e/KorvexProcess.h"

#include "core/storage/AccountFile.h"
#include "core/storage/FileLock.h"
#include "core/storage/PluginHost.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>
#include <signal.h>

namespace kv {
namespace {

using namespace kvtest;

const QString kMainTitle = QStringLiteral("Korvane - Demo");
const QString kLockTitle = QStringLiteral("Korvane is locked");
const QString kLogonTitle = QStringLiteral("Log on to Korvane");

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SessionE2eTest : public ::testing::Test {
protected:
    // Starts "korvex -login Demo" with the password on standard input; the main window's id.
    QString LogOn(QProcess*& korvex) {
        korvex = FDesktop.Start({QStringLiteral("-login"), QStringLiteral("Demo")}, "pw\n");
        return WaitForWindow(korvex, kMainTitle);
    }

    TKorvexDesktop FDesktop;
};

TEST_F(SessionE2eTest, AutoLockAsksForThePasswordAndUnlocks) {
    FDesktop.CreateAccount(QStringLiteral("Demo"), "pw", "[Common]\nAutoLockInterval=2\n");
    QProcess* korvex = nullptr;
    ASSERT_FALSE(LogOn(korvex).isEmpty());

    const QString lock = WaitForWindow(korvex, kLockTitle);
    ASSERT_FALSE(lock.isEmpty()) << "the session locks itself after its interval";
    EXPECT_TRUE(VisibleWindow(korvex, kMainTitle).isEmpty()) << "the main window hides behind the lock";
    TypeText(lock, QStringLiteral("pw"));
    PressKeys(lock, {QStringLiteral("Return")});
    EXPECT_TRUE(WaitUntilGone(korvex, kLockTitle, 5000));
    EXPECT_FALSE(WaitForWindow(korvex, kMainTitle, 5000).isEmpty()) << "the right password opens the session again";
    EXPECT_EQ(korvex->state(), QProcess::Running);
}

TEST_F(SessionE2eTest, InactivityHidesToTheTrayAndASecondCopyBringsTheWindowBack) {
    FDesktop.CreateAccount(QStringLiteral("Demo"), "pw", "[Tray]\nMinimizeToTrayInterval=2\n");
    QProcess* korvex = nullptr;
    ASSERT_FALSE(LogOn(korvex).isEmpty());
    ASSERT_TRUE(WaitUntilGone(korvex, kMainTitle, 10000)) << "the window goes to the tray after its interval";
    EXPECT_EQ(korvex->state(), QProcess::Running);

    QProcess* second = FDesktop.Start({});
    ASSERT_TRUE(second->waitForFinished(kStartTimeoutMs));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_FALSE(WaitForWindow(korvex, kMainTitle, 5000).isEmpty()) << "restored from the tray";
}

TEST_F(SessionE2eTest, LogOffShowsTheLogonDialogAndCancellingItEndsCleanly) {
    const QString file = FDesktop.CreateAccount(QStringLiteral("Demo"), "pw");
    const QByteArray stored = ReadAll(file);
    ASSERT_FALSE(stored.isEmpty());
    QProcess* korvex = nullptr;
    const QString window = LogOn(korvex);
    ASSERT_FALSE(window.isEmpty());

    PressKeys(window, {QStringLiteral("ctrl+u")});
    const QString logon = WaitForWindow(korvex, kLogonTitle);
    ASSERT_FALSE(logon.isEmpty()) << "File > Log off brings the log-on dialog back";
    EXPECT_TRUE(VisibleWindow(korvex, kMainTitle).isEmpty());
    EXPECT_EQ(AccountFileAccessState(file), asFree) << "the account is let go while nobody is logged on";

    PressKeys(logon, {QStringLiteral("Escape")});
    ASSERT_TRUE(korvex->waitForFinished(kStartTimeoutMs)) << "cancelling the log-on dialog ends the program";
    EXPECT_EQ(korvex->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(korvex->exitCode(), 0);
    EXPECT_EQ(ReadAll(file), stored) << "nothing changed, so nothing is written";
    EXPECT_EQ(AccountFileAccessState(file), asFree);
    EXPECT_EQ(QDir(FDesktop.Accounts()).entryList(QDir::Files), (QStringList{"Demo.ini", "Demo.pwd"}))
        << "no lock or temporary file is left behind";
    EXPECT_EQ(FDesktop.RunCli({QStringLiteral("ls"), file}, "pw\n"), 0) << "the account still opens";
}

// An account whose payload fails its own check value (the password is right) never becomes a
// session: the error is shown, no main window appears, the program ends and the file is left
// exactly as it was.
TEST_F(SessionE2eTest, AnAccountThatDoesNotLoadShowsTheErrorAndEndsWithoutAWindow) {
    const QString file = FDesktop.CreateAccount(QStringLiteral("Demo"), "pw");
    {
        TPluginHost plugins(QStringLiteral(KORVANE_STAGE_DIR "/Plugins/Encryption"));
        TStorageEnvironment env;
        env.Plugins = &plugins;
        env.Backup.Enabled = false;
        TAccountFileContent content;
        content.Password = "pw";
        content.Payload = "DEADBEEF0000000";
        content.Method = QStringLiteral("Default-None");
        ASSERT_TRUE(WriteAccountFile(env, file, content, false));
    }
    const QByteArray stored = ReadAll(file);
    QProcess* korvex = nullptr;
    korvex = FDesktop.Start({QStringLiteral("-login"), QStringLiteral("Demo")}, "pw\n");
    const QString error = WaitForWindow(korvex, QStringLiteral("Korvane"));
    ASSERT_FALSE(error.isEmpty()) << "the error box";
    EXPECT_TRUE(VisibleWindow(korvex, kMainTitle).isEmpty());
    PressKeys(error, {QStringLiteral("Return")});
    ASSERT_TRUE(korvex->waitForFinished(kStartTimeoutMs));
    EXPECT_EQ(korvex->exitStatus(), QProcess::NormalExit);
    EXPECT_NE(korvex->exitCode(), 0);
    EXPECT_EQ(ReadAll(file), stored) << "nothing is written to a file that did not load";
    EXPECT_EQ(AccountFileAccessState(file), asFree);
}

TEST_F(SessionE2eTest, ClosingAndSigtermEndNormally) {
    FDesktop.CreateAccount(QStringLiteral("Demo"), "pw");
    QProcess* korvex = nullptr;
    const QString window = LogOn(korvex);
    ASSERT_FALSE(window.isEmpty());
    // The window manager's close (Alt+F4 in openbox) asks the window politely.
    PressKeys(window, {QStringLiteral("alt+F4")});
    ASSERT_TRUE(korvex->waitForFinished(kStartTimeoutMs));
    EXPECT_EQ(korvex->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(korvex->exitCode(), 0);

    ASSERT_FALSE(LogOn(korvex).isEmpty()) << "the account's lock was released at the end";
    ::kill(static_cast<pid_t>(korvex->processId()), SIGTERM);
    ASSERT_TRUE(korvex->waitForFinished(kStartTimeoutMs));
    EXPECT_EQ(korvex->exitStatus(), QProcess::NormalExit) << "SIGTERM saves and ends like a close";
    EXPECT_EQ(korvex->exitCode(), 0);
}

} // namespace
} // namespace kv
