// korvex itself on a real X desktop: the first copy keeps running while a second copy hands
// over and ends, and "-unload" ends the running copy. Each copy gets a private HOME, data and
// runtime folder, so the tests never meet a copy of the user's.

#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace kv {
namespace {

constexpr int kStartTimeoutMs = 20000;
constexpr int kEndTimeoutMs = 15000;

class SingleInstanceTest : public ::testing::Test {
protected:
    SingleInstanceTest() {
        for (const char* folder : {"home", "data", "config", "runtime"})
            QDir().mkpath(FDir.filePath(QLatin1String(folder)));
        chmod(QFile::encodeName(FDir.filePath(QStringLiteral("runtime"))).constData(), 0700);
        FEnvironment = QProcessEnvironment::systemEnvironment();
        FEnvironment.insert(QStringLiteral("HOME"), FDir.filePath(QStringLiteral("home")));
        FEnvironment.insert(QStringLiteral("XDG_DATA_HOME"), FDir.filePath(QStringLiteral("data")));
        FEnvironment.insert(QStringLiteral("XDG_CONFIG_HOME"), FDir.filePath(QStringLiteral("config")));
        FEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), FDir.filePath(QStringLiteral("runtime")));
        FEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }

    ~SingleInstanceTest() override {
        for (QProcess* process : FProcesses) {
            if (process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
            delete process;
        }
    }

    QProcess* Start(const QStringList& arguments) {
        auto* process = new QProcess;
        FProcesses.append(process);
        process->setProcessEnvironment(FEnvironment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(KORVANE_STAGE_DIR "/korvex"), arguments);
        process->waitForStarted(kStartTimeoutMs);
        return process;
    }

    // The first copy's window (the log-on dialog or the main window) once it is shown.
    QString WaitForWindow(QProcess* process) {
        const QDeadlineTimer deadline(kStartTimeoutMs);
        while (!deadline.hasExpired() && process->state() == QProcess::Running) {
            QProcess search;
            search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                     QStringLiteral("--pid"), QString::number(process->processId())});
            search.waitForFinished(5000);
            // The tray icon has a window of its own (an override window the tray host embeds): skip it.
            for (const QString& id : QString::fromLatin1(search.readAllStandardOutput()).split(QLatin1Char('\n'))) {
                if (id.trimmed().isEmpty())
                    continue;
                QProcess type;
                type.start(QStringLiteral("xprop"),
                           {QStringLiteral("-id"), id.trimmed(), QStringLiteral("_NET_WM_WINDOW_TYPE")});
                type.waitForFinished(5000);
                if (!type.readAllStandardOutput().contains("_KDE_NET_WM_WINDOW_TYPE_OVERRIDE"))
                    return id.trimmed();
            }
            QThread::msleep(100);
        }
        return QString();
    }

    QString ActiveWindow() {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")});
        xprop.waitForFinished(5000);
        const QByteArray out = xprop.readAllStandardOutput().trimmed(); // "... window id # 0x1a00007"
        bool ok = false;
        const qulonglong id = out.mid(out.lastIndexOf(' ') + 1).toULongLong(&ok, 16);
        return ok ? QString::number(id) : QString();
    }

    // The titles of the process's shown windows.
    QStringList WindowTitles(QProcess* process) {
        QProcess search;
        search.start(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                 QStringLiteral("--pid"), QString::number(process->processId())});
        search.waitForFinished(5000);
        QStringList titles;
        for (const QString& window : QString::fromLatin1(search.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            if (window.trimmed().isEmpty())
                continue;
            QProcess name;
            name.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowname"), window.trimmed()});
            name.waitForFinished(5000);
            titles << QString::fromUtf8(name.readAllStandardOutput()).trimmed();
        }
        return titles;
    }

    // An account "Demo" in the data folder's Accounts, with the master password "pw".
    void CreateDemoAccount() {
        const QString folder = FDir.filePath(QStringLiteral("data/Korvane/Accounts"));
        QDir().mkpath(folder);
        QProcess create;
        create.setProcessEnvironment(FEnvironment);
        create.start(QStringLiteral(KORVANE_STAGE_DIR "/korvex-cli"),
                     {QStringLiteral("create"), folder + QStringLiteral("/Demo.pwd"), QStringLiteral("--method"),
                      QStringLiteral("Default-None")});
        create.write("pw\n");
        create.closeWriteChannel();
        ASSERT_TRUE(create.waitForFinished(kStartTimeoutMs));
        ASSERT_EQ(create.exitCode(), 0);
    }

    // Starts "korvex -login Demo" with the password on standard input.
    QProcess* StartLogin(const QByteArray& password) {
        QProcess* process = Start({QStringLiteral("-login"), QStringLiteral("Demo")});
        process->write(password + "\n");
        process->waitForBytesWritten(5000); // no event loop runs here to send it later
        process->closeWriteChannel();
        return process;
    }

    bool Run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.start(program, arguments);
        return process.waitForFinished(5000) && process.exitCode() == 0;
    }

    QTemporaryDir FDir;
    QProcessEnvironment FEnvironment;
    QList<QProcess*> FProcesses;
};

TEST_F(SingleInstanceTest, SecondCopyHandsOverAndEndsWhileTheFirstKeepsRunning) {
    QProcess* first = Start({});
    const QString window = WaitForWindow(first);
    ASSERT_FALSE(window.isEmpty());

    // Another window takes the focus; the second copy's restore brings the first one back.
    ASSERT_TRUE(Run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), window}));
    QProcess* second = Start({});
    ASSERT_TRUE(second->waitForFinished(kEndTimeoutMs));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);

    const QDeadlineTimer deadline(5000);
    while (ActiveWindow() != window && !deadline.hasExpired())
        QThread::msleep(50);
    EXPECT_EQ(ActiveWindow(), window);
    EXPECT_FALSE(first->waitForFinished(300)); // still running
}

TEST_F(SingleInstanceTest, UnloadEndsTheRunningCopy) {
    QProcess* first = Start({});
    ASSERT_FALSE(WaitForWindow(first).isEmpty());
    QProcess* unload = Start({QStringLiteral("-unload")});
    ASSERT_TRUE(unload->waitForFinished(kEndTimeoutMs));
    EXPECT_EQ(unload->exitCode(), 0);
    ASSERT_TRUE(first->waitForFinished(kEndTimeoutMs));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);
}

TEST_F(SingleInstanceTest, UnloadWithoutARunningCopyJustEnds) {
    QProcess* unload = Start({QStringLiteral("-unload"), QStringLiteral("-DeleteRun")});
    ASSERT_TRUE(unload->waitForFinished(kEndTimeoutMs));
    EXPECT_EQ(unload->exitCode(), 0);
}

TEST_F(SingleInstanceTest, LoginSwitchOpensTheAccountsWindow) {
    CreateDemoAccount();
    QProcess* korvex = StartLogin("pw");
    ASSERT_FALSE(WaitForWindow(korvex).isEmpty())
        << "state " << korvex->state() << " exit " << korvex->exitCode() << " status " << korvex->exitStatus();
    const QDeadlineTimer deadline(kStartTimeoutMs);
    while (!WindowTitles(korvex).contains(QStringLiteral("Korvane - Demo")) && !deadline.hasExpired())
        QThread::msleep(100);
    EXPECT_TRUE(WindowTitles(korvex).contains(QStringLiteral("Korvane - Demo")));
}

TEST_F(SingleInstanceTest, LoginSwitchWithAWrongPasswordOpensNoAccount) {
    CreateDemoAccount();
    QProcess* korvex = StartLogin("not the password");
    // Whatever it shows instead (a message, the log-on dialog), the account's window never opens.
    const QString first = WaitForWindow(korvex);
    QThread::msleep(1500);
    if (korvex->state() == QProcess::Running) {
        EXPECT_FALSE(WindowTitles(korvex).contains(QStringLiteral("Korvane - Demo")));
    }
    EXPECT_TRUE(korvex->state() != QProcess::Running || !first.isEmpty());
}

} // namespace
} // namespace kv
