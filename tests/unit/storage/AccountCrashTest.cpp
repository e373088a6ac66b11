#include "core/storage/AccountFile.h"

#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "unit/TestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <random>

#include <signal.h>

namespace kv {
namespace {

// The body of a complete account written by kv-account-writer, or empty when the file cannot
// be opened as an account.
QByteArray OpenedBody(const QString& file) {
    TPluginHost plugins(QStringLiteral("/nonexistent"));
    TOpenAccount account;
    if (!VerifyAccountPassword(plugins, "pw", file, QStringLiteral("Default-None")))
        return QByteArray();
    return OpenAccountContent(plugins, account, file, "pw", QStringLiteral("Default-None")).Body;
}

// The writer helper saves generation 1 of the account to its end.
bool WriteFirstGeneration(const QString& file) {
    QProcess first;
    first.start(kvtest::HelperPath("kv-account-writer"), {file, QStringLiteral("1")});
    return first.waitForFinished() && first.exitStatus() == QProcess::NormalExit && first.exitCode() == 0;
}

TEST(AccountCrashTest, KilledSavesLeaveACompleteAccount) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Home.pwd"));
    std::mt19937 random(1216);
    for (int attempt = 0; attempt < 30; ++attempt) {
        QProcess writer;
        writer.start(kvtest::HelperPath("kv-account-writer"), {file, QStringLiteral("1000")});
        // Wait for the first finished save (start-up is slow under the sanitizers), then kill it
        // at a random moment, most likely inside a later save.
        ASSERT_TRUE(writer.waitForReadyRead(30000)) << "the writer never finished a save";
        QThread::usleep(std::uniform_int_distribution<int>(0, 40000)(random));
        kill(static_cast<pid_t>(writer.processId()), SIGKILL);
        writer.waitForFinished();
        const QList<QByteArray> saved = writer.readAllStandardOutput().trimmed().split('\n');
        const int lastReported = saved.last().toInt();
        const QByteArray body = OpenedBody(file);
        ASSERT_TRUE(body.startsWith("generation ")) << "attempt " << attempt << ": the file is not a complete account";
        const int generation = body.mid(11, body.indexOf('\r') - 11).toInt();
        // The file holds the last reported save or the one after it, never an older one.
        EXPECT_TRUE(generation == lastReported || generation == lastReported + 1)
            << "attempt " << attempt << ": generation " << generation << " after save " << lastReported;
    }
}

TEST(AccountCrashTest, FullDiskKeepsThePreviousFileByteForByte) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Home.pwd"));
    ASSERT_TRUE(WriteFirstGeneration(file));
    const QByteArray before = kvtest::ReadAll(file);

    // The second round writes a larger account than the file size limit allows, as a disk that
    // fills up in the middle of the save would.
    QProcess second;
    second.start(kvtest::HelperPath("kv-account-writer"),
                 {file, QStringLiteral("2"), QString::number(before.size() + 1000)});
    ASSERT_TRUE(second.waitForFinished());
    EXPECT_EQ(second.exitCode(), 2) << second.readAllStandardError().toStdString();
    EXPECT_EQ(kvtest::ReadAll(file), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Home.pwd")})
        << "the unfinished temporary file is removed";
}

TEST(AccountCrashTest, NextSaveRemovesWhatAKilledSaveLeftBehind) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Home.pwd"));
    ASSERT_TRUE(WriteFirstGeneration(file));
    // The first round fits under the size limit, the larger second one does not: the writer
    // dies while writing its temporary file.
    QProcess killed;
    killed.start(
        kvtest::HelperPath("kv-account-writer"),
        {file, QStringLiteral("2"), QString::number(kvtest::ReadAll(file).size() + 1000), QStringLiteral("die")});
    ASSERT_TRUE(killed.waitForFinished());
    ASSERT_EQ(killed.exitCode(), 9) << killed.readAllStandardError().toStdString();
    const QStringList left = QDir(dir.path()).entryList(QDir::Files);
    ASSERT_EQ(left.size(), 2) << left.join(' ').toStdString();
    EXPECT_TRUE(left.contains(QStringLiteral("Home.pwd")));
    EXPECT_TRUE(OpenedBody(file).startsWith("generation 0\r"));

    QProcess next;
    next.start(kvtest::HelperPath("kv-account-writer"), {file, QStringLiteral("1")});
    ASSERT_TRUE(next.waitForFinished());
    ASSERT_EQ(next.exitCode(), 0) << next.readAllStandardError().toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Home.pwd")});
}

} // namespace
} // namespace kv
