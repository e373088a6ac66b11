// korvex itself on a real X desktop: the first copy keeps running while a second copy hands
// over and ends, and "-unload" ends the running copy. Each copy gets a private HOME, data and
// runtime folder, so the tests never meet a copy of the user's.

#include "core/settings/IniFile.h"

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

    QString Handle(const char* key) const {
        TIniFile ini;
        ini.Load(FDir.filePath(QStringLiteral("data/Korvane/Korvex.ini")));
        return ini.ReadString(QStringLiteral("Handles"), QLatin1String(key));
    }

    // The first copy's window is up once it wrote its handles.
    bool WaitForWindow(QProcess* process) {
        const QDeadlineTimer deadline(kStartTimeoutMs);
        while (!deadline.hasExpired() && process->state() == QProcess::Running) {
            if (Handle("AppHandle") == QString::number(process->processId()) && !Handle("MainFormHandle").isEmpty())
                return true;
            QThread::msleep(50);
        }
        return false;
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
    ASSERT_TRUE(WaitForWindow(first));
    const QString window = Handle("MainFormHandle");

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
    ASSERT_TRUE(WaitForWindow(first));
    QProcess* unload = Start({QStringLiteral("-unload")});
    ASSERT_TRUE(unload->waitForFinished(kEndTimeoutMs));
    EXPECT_EQ(unload->exitCode(), 0);
    ASSERT_TRUE(first->waitForFinished(kEndTimeoutMs));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_TRUE(Handle("AppHandle").isEmpty());
    EXPECT_TRUE(Handle("MainFormHandle").isEmpty());
}

TEST_F(SingleInstanceTest, UnloadWithoutARunningCopyJustEnds) {
    QProcess* unload = Start({QStringLiteral("-unload"), QStringLiteral("-DeleteRun")});
    ASSERT_TRUE(unload->waitForFinished(kEndTimeoutMs));
    EXPECT_EQ(unload->exitCode(), 0);
}

} // namespace
} // namespace kv
