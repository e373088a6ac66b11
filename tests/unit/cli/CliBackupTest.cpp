// The command line's backups: listed newest first, one put back after the checks of an opening,
// and the master password changed with the attached files still readable.
#include "unit/TestSupport.h"
#include "unit/cli/CliRunner.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using kvtest::RunCli;

// Reads a whole file; a file that cannot be opened reads as an empty array, so a comparison with
// real contents fails instead of aborting the test.
QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class CliBackupTest : public ::testing::Test {
protected:
    // Creates the account with the password "pw" and points its backup folder into the temporary
    // folder, where Listed finds the backups. ASSERT in a void helper only returns from the
    // helper, so the calling test goes on after a failure here.
    void Create(const QString& method) {
        ASSERT_EQ(RunCli({"create", File, "--method", method}, "pw\n", Data()).Status, 0);
        ASSERT_EQ(RunCli({"options", File, "--set", "Backup/BackupDir=" + Backups()}, "pw\n", Data()).Status, 0);
    }
    // Feeds "pw" on standard input by default and keeps the output and errors, so LastErr can be
    // printed after a failed assertion.
    int Run(const QStringList& arguments, const QByteArray& input = "pw\n") {
        const kvtest::TCliRun run = RunCli(arguments, input, Data());
        LastOut = run.Out;
        LastErr = run.Err;
        return run.Status;
    }
    QString Data() const { return Dir.filePath("data"); }
    QString Backups() const { return Dir.filePath("backups/"); }
    // Lists with empty standard input, so the listing needs no password; each line gives the part
    // from its third tab-separated field to the end as a backup path.
    QStringList Listed() {
        EXPECT_EQ(Run({"backups", File}, QByteArray()), 0);
        QStringList paths;
        for (const QString& line : LastOut.split('\n', Qt::SkipEmptyParts))
            paths << line.section('\t', 2);
        return paths;
    }

    QTemporaryDir Dir;
    // Built after Dir because members are initialised in declaration order; swapping the two lines
    // would call filePath on an unbuilt QTemporaryDir.
    QString File = Dir.filePath("Home.pwd");
    QString LastOut, LastErr;
};

TEST_F(CliBackupTest, RestoreChecksTheBackupFirstAndKeepsTheReplacedFile) {
    Create("Default-None");
    ASSERT_EQ(Run({"add-group", File, "Web"}), 0);
    QThread::msleep(1100); // a backup name per second
    ASSERT_EQ(Run({"add-folder", File, "Web/Shops"}), 0);
    const QStringList backups = Listed();
    ASSERT_EQ(backups.size(), 2);
    // Paths compare as text: the greater one must come first.
    EXPECT_GT(backups[0], backups[1]) << "the newest first";
    // Kept before any restore: current is what a restore must keep as a backup, oldest what it
    // must put back.
    const QByteArray current = Bytes(File);
    const QByteArray oldest = Bytes(backups[1]);

    // A wrong password moves nothing.
    EXPECT_EQ(Run({"restore-backup", File, backups[1]}, "wrong\n"), 1);
    EXPECT_EQ(Bytes(File), current);
    // The listing is unchanged too, so the refused restore neither removed the chosen backup nor
    // added one.
    EXPECT_EQ(Listed(), backups);

    // In the same second as the last save, whose backup took this second's name: the replaced
    // file is kept under the next second's.
    ASSERT_EQ(Run({"restore-backup", File, backups[1]}), 0) << LastErr.toStdString();
    EXPECT_EQ(Bytes(File), oldest);
    ASSERT_EQ(Run({"ls", File}), 0);
    // The group added first is missing, so backups[1] held the account as it was before
    // "add-group".
    EXPECT_FALSE(LastOut.contains("Web")) << "the account before its group was added";
    // The replaced file is a backup now.
    bool kept = false;
    // The replaced file's backup name is not predicted; every listed backup is searched for its
    // bytes.
    for (const QString& backup : Listed())
        kept = kept || Bytes(backup) == current;
    EXPECT_TRUE(kept);
    // The restored backup is moved, not copied: its path no longer exists.
    EXPECT_FALSE(QFile::exists(backups[1]));
}

TEST_F(CliBackupTest, PasswordChangeKeepsAttachedFilesReadable) {
    // Each pass starts from a fresh account and backup folder, once with "Default-None" and once
    // with kv::kStrongMethod.
    for (const QString& method : {QStringLiteral("Default-None"), QString(kv::kStrongMethod)}) {
        SCOPED_TRACE(method.toStdString());
        QFile::remove(File);
        QDir(Backups()).removeRecursively();
        Create(method);
        ASSERT_EQ(Run({"add-group", File, "Web", "--field", "Login:login", "--field", "Scan:file"}), 0);
        ASSERT_EQ(Run({"add-record", File, "Web/Bank", "--set", "Login=joe"}), 0);
        const QString scan = Dir.filePath("scan.bin");
        QFile out(scan);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Passing the length 7 keeps every byte of the literal whatever their values; repeated 100
        // times, the file holds 700 bytes.
        out.write(QByteArray("\x00\x01scan\xff", 7).repeated(100));
        out.close();
        ASSERT_EQ(Run({"attach", File, "Web/Bank", "Scan", scan}), 0) << LastErr.toStdString();

        // Input is the current password, the new one and its repetition; both refusals leave "pw"
        // in force, which the next two lines rely on.
        EXPECT_EQ(Run({"passwd", File}, "pw\nnew\nother\n"), 3) << "the repetition differs";
        EXPECT_EQ(Run({"passwd", File}, "pw\n\n\n"), 3) << "an empty password";
        ASSERT_EQ(Run({"passwd", File}, "pw\nnew\nnew\n"), 0) << LastErr.toStdString();
        EXPECT_EQ(Run({"ls", File}, "pw\n"), 1) << "the old password no longer opens it";
        const QString extracted = Dir.filePath("extracted.bin");
        QFile::remove(extracted);
        // Extracting with the new password and comparing bytes shows the attached file still reads
        // back unchanged after the change.
        ASSERT_EQ(Run({"extract", File, "Web/Bank", "Scan", extracted}, "new\n"), 0) << LastErr.toStdString();
        EXPECT_EQ(Bytes(extracted), Bytes(scan));
    }
}

} // namespace
