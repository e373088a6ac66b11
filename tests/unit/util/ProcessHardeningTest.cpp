#include "core/util/ProcessHardening.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kv {
namespace {

TEST(ProcessHardeningTest, TurnsOffCoreFilesAndDumping) {
    // In a child, so the test process itself stays debuggable.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool closed = CloseMemoryToOtherPrograms();
        rlimit core{};
        getrlimit(RLIMIT_CORE, &core);
        const bool ok = closed && prctl(PR_GET_DUMPABLE) == 0 && core.rlim_cur == 0 && core.rlim_max == 0;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ProcessHardeningTest, TheCommandLineProgramRunsWithoutCoreFiles) {
    // "create" waits for the new master password on its input meanwhile.
    QTemporaryDir dir;
    QProcess cli;
    cli.start(QStringLiteral(KORVANE_STAGE_DIR "/korvex-cli"),
              {QStringLiteral("create"), dir.filePath(QStringLiteral("New.pwd"))});
    ASSERT_TRUE(cli.waitForStarted());
    // The limit is lowered first thing in main(), a moment after the process starts.
    const QByteArray expected = "Max core file size 0 0 bytes";
    QByteArray line;
    for (int i = 0; i < 200 && line != expected; ++i) {
        QFile file(QStringLiteral("/proc/%1/limits").arg(cli.processId()));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray limits = file.readAll();
            const qsizetype at = limits.indexOf("Max core file size");
            line = at < 0 ? QByteArray() : limits.mid(at).split('\n').first().simplified();
        }
        QThread::msleep(10);
    }
    cli.closeWriteChannel();
    cli.waitForFinished();
    EXPECT_EQ(line, expected);
}

} // namespace
} // namespace kv
