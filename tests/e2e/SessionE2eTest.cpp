// A session of korvex on a real X desktop with a tray host: auto-lock and unlock with the
// master password typed into the lock dialog, hiding to the tray after inactivity and coming
// back through a second copy's restore, closing and SIGTERM both ending normally.

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

namespace kv {
namespace {

constexpr int kTimeoutMs = 20000;
const QString kMainTitle = QStringLiteral("Korvane - Demo");
const QString kLockTitle = QStringLiteral("Korvane is locked");

class SessionE2eTest : public ::testing::Test {
protected:
    SessionE2eTest() {
        for (const char* folder : {"home", "data", "config", "runtime"})
            QDir().mkpath(FDir.filePath(QLatin1String(folder)));
        chmod(QFile::encodeName(FDir.filePath(QStringLiteral("runtime"))).constData(), 0700);
        FEnvironment = QProcessEnvironment::systemEnvironment();
        FEnvironment.insert(QStringLiteral("HOME"), FDir.filePath(QStringLiteral("home")));
        FEnvironment.insert(QStringLiteral("XDG_DATA_HOME"), FDir.filePath(QStringLiteral("data")));
        FEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"), FDir.filePath(QStringLiteral("config")));
        FEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), FDir.filePath(QStringLiteral("runtime")));
        FEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        FAccounts = FDir.filePath(QStringLiteral("data/Korvane/Accounts"));
        QDir().mkpath(FAccounts);
    }

    ~SessionE2eTest() override {
        for (QProcess* process : FProcesses) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
            delete process;
        }
    }

    // The account "Demo" (password "pw") with `settings` as its settings file.
    void CreateDemoAccount(const QByteArray& settings) {
        QProcess create;
        create.setProcessEnvironment(FEnvironment);
        create.start(QStringLiteral(KORVANE_STAGE_DIR "/korvex-cli"),
                     {QStringLiteral("create"), FAccounts + QStringLiteral("/Demo.pwd"), QStringLiteral("--method"),
                      QStringLiteral("Default-None")});
        create.write("pw\n");
        create.waitForBytesWritten(5000);
        create.closeWriteChannel();
        ASSERT_TRUE(create.waitForFinished(kTimeoutMs));
        ASSERT_EQ(create.exitCode(), 0);
        QFile ini(FAccounts + QStringLiteral("/Demo.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Append));
        ini.write(settings);
    }

    QProcess* Start(const QStringList& arguments, const QByteArray& input = QByteArray()) {
        auto* process = new QProcess;
        FProcesses.append(process);
        process->setProcessEnvironment(FEnvironment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(KORVANE_STAGE_DIR "/korvex"), arguments);
        process->waitForStarted(kTimeoutMs);
        if (!input.isNull()) {
            process->write(input);
            process->waitForBytesWritten(5000); // no event loop runs here to send it later
            process->closeWriteChannel();
        }
        return process;
    }

    static QString Run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        process.waitForFinished(10000);
        return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    }

    // The shown window of the process with this exact title; empty when there is none.
    static QString VisibleWindow(QProcess* process, const QString& title) {
        const QString ids =
            Run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                            QStringLiteral("--pid"), QString::number(process->processId())});
        for (const QString& id : ids.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), id}) == title)
                return id;
        return QString();
    }

    static QString WaitForWindow(QProcess* process, const QString& title, int timeoutMs = kTimeoutMs) {
        const QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired() && process->state() == QProcess::Running) {
            const QString id = VisibleWindow(process, title);
            if (!id.isEmpty())
                return id;
            QThread::msleep(100);
        }
        return QString();
    }

    static bool WaitUntilGone(QProcess* process, const QString& title, int timeoutMs = kTimeoutMs) {
        const QDeadlineTimer deadline(timeoutMs);
        while (!deadline.hasExpired()) {
            if (VisibleWindow(process, title).isEmpty())
                return true;
            QThread::msleep(100);
        }
        return false;
    }

    QTemporaryDir FDir;
    QString FAccounts;
    QProcessEnvironment FEnvironment;
    QList<QProcess*> FProcesses;
};

TEST_F(SessionE2eTest, AutoLockAsksForThePasswordAndUnlocks) {
    CreateDemoAccount("[Common]\nAutoLockInterval=2\n");
    QProcess* korvex = Start({QStringLiteral("-login"), QStringLiteral("Demo")}, "pw\n");
    ASSERT_FALSE(WaitForWindow(korvex, kMainTitle).isEmpty());

    const QString lock = WaitForWindow(korvex, kLockTitle);
    ASSERT_FALSE(lock.isEmpty()) << "the session locks itself after its interval";
    EXPECT_TRUE(VisibleWindow(korvex, kMainTitle).isEmpty()) << "the main window hides behind the lock";
    Run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), lock});
    Run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--window"), lock, QStringLiteral("pw")});
    Run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--window"), lock, QStringLiteral("Return")});
    EXPECT_TRUE(WaitUntilGone(korvex, kLockTitle, 5000));
    EXPECT_FALSE(WaitForWindow(korvex, kMainTitle, 5000).isEmpty()) << "the right password opens the session again";
    EXPECT_EQ(korvex->state(), QProcess::Running);
}

TEST_F(SessionE2eTest, InactivityHidesToTheTrayAndASecondCopyBringsTheWindowBack) {
    CreateDemoAccount("[Tray]\nMinimizeToTrayInterval=2\n");
    QProcess* korvex = Start({QStringLiteral("-login"), QStringLiteral("Demo")}, "pw\n");
    ASSERT_FALSE(WaitForWindow(korvex, kMainTitle).isEmpty());
    ASSERT_TRUE(WaitUntilGone(korvex, kMainTitle, 10000)) << "the window goes to the tray after its interval";
    EXPECT_EQ(korvex->state(), QProcess::Running);

    QProcess* second = Start({});
    ASSERT_TRUE(second->waitForFinished(kTimeoutMs));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_FALSE(WaitForWindow(korvex, kMainTitle, 5000).isEmpty()) << "restored from the tray";
}

TEST_F(SessionE2eTest, ClosingAndSigtermEndNormally) {
    CreateDemoAccount(QByteArray());
    QProcess* korvex = Start({QStringLiteral("-login"), QStringLiteral("Demo")}, "pw\n");
    const QString window = WaitForWindow(korvex, kMainTitle);
    ASSERT_FALSE(window.isEmpty());
    // The window manager's close (Alt+F4 in openbox) asks the window politely.
    Run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    Run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+F4")});
    ASSERT_TRUE(korvex->waitForFinished(kTimeoutMs));
    EXPECT_EQ(korvex->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(korvex->exitCode(), 0);

    korvex = Start({QStringLiteral("-login"), QStringLiteral("Demo")}, "pw\n");
    ASSERT_FALSE(WaitForWindow(korvex, kMainTitle).isEmpty()) << "the account's lock was released at the end";
    ::kill(static_cast<pid_t>(korvex->processId()), SIGTERM);
    ASSERT_TRUE(korvex->waitForFinished(kTimeoutMs));
    EXPECT_EQ(korvex->exitStatus(), QProcess::NormalExit) << "SIGTERM saves and ends like a close";
    EXPECT_EQ(korvex->exitCode(), 0);
}

} // namespace
} // namespace kv
