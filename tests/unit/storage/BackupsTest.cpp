/*
 * Tests for account backups: the time-stamped file names and how a name is matched to its account,
 * making a backup, pruning old ones, and a private working copy of a backup, plus a small holder
 * that keeps a secret masked. A backup is made as a copy into the backup folder, so the account
 * file itself stays in place. A name already taken is skipped without a message, while a failure
 * is reported through the callback. Folders the code creates get mode 0700 whatever the umask, and
 * copies also work across file systems.
 */
#include "core/storage/BackupRestore.h"
#include "core/storage/Backups.h"

#include "core/util/AtomicFile.h"
#include "core/util/OwnFolder.h"
#include "core/util/SecureMemory.h"

#include "unit/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace kv {
namespace {

using kvtest::ReadAll;
using kvtest::WriteAll;

// Returns only the permission bits, or 0 when the path cannot be stat'ed, so a missing file also
// fails a mode check.
mode_t Mode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// A fixed local time that makes the backup names in these tests predictable.
const QDateTime kMorning(QDate(2008, 3, 3), QTime(9, 5, 7));

// The time goes in parentheses as yyyy.MM.dd_hh-mm-ss, every part zero-padded, followed by the
// ".~pwd" extension.
TEST(BackupsTest, NamesCarryTheLocalTime) {
    EXPECT_EQ(BackupFileName(QStringLiteral("Home"), kMorning), QStringLiteral("Home (2008.03.03_09-05-07).~pwd"));
    EXPECT_EQ(BackupFileName(QStringLiteral("a b"), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))),
              QStringLiteral("a b (2026.12.31_23-59-59).~pwd"));
}

// From these cases: the account name must match exactly though case is ignored, spaces before "("
// are optional, the parentheses may hold any text, and the extension must be ".~pwd" in any case.
// A second "(" inside the date part is refused.
TEST(BackupsTest, RecognisesAnAccountsBackups) {
    struct Case {
        const char* file;
        bool isBackup;
    };
    const Case cases[] = {
        {"Home (2008.03.03_09-05-07).~pwd", true},
        {"Home(2008.03.03_09-05-07).~pwd", true},
        {"Home   (x).~pwd", true},
        {"home (2008.03.03_09-05-07).~PWD", true},
        {"Home2 (2008.03.03_09-05-07).~pwd", false},
        {"Home (a (b).~pwd", false},
        {"Home (2008.03.03_09-05-07).pwd", false},
        {"Hom (2008.03.03_09-05-07).~pwd", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsBackupOf(QString::fromUtf8(c.file), QStringLiteral("Home")), c.isBackup) << c.file;
    // Accounts whose names share a prefix keep their backups apart.
    EXPECT_FALSE(IsBackupOf(QStringLiteral("Home (old) (2008.03.03_09-05-07).~pwd"), QStringLiteral("Home")));
    EXPECT_TRUE(IsBackupOf(QStringLiteral("Home (old) (2008.03.03_09-05-07).~pwd"), QStringLiteral("Home (old)")));
    // The date text is taken from the last parentheses, with the "_" turned into a space.
    EXPECT_EQ(BackupDateText(QStringLiteral("Home (old) (2008.03.03_09-05-07).~pwd")),
              QStringLiteral("2008.03.03 09-05-07"));
}

// Each test gets a fresh temporary directory. The "Backup" folder is only a path until a test or
// MakeBackup creates it.
class BackupsFolderTest : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return FDir.filePath(name); }
    QString Folder() const { return FDir.filePath(QStringLiteral("Backup")); }
    QTemporaryDir FDir;
};

TEST_F(BackupsFolderTest, BackupIsTheSameBytesAndTheAccountStays) {
    const QString account = Path(QStringLiteral("Home.pwd"));
    WriteAll(account, "previous contents");
    QStringList reports;
    // MakeBackup creates the missing folder and returns the backup's path. Messages go to the
    // callback, and none is expected on success.
    const QString backup = MakeBackup(account, Folder(), kMorning, [&](const QString& t) { reports << t; });
    EXPECT_EQ(backup, QDir(Folder()).filePath(QStringLiteral("Home (2008.03.03_09-05-07).~pwd")));
    EXPECT_EQ(ReadAll(backup), QByteArray("previous contents"));
    EXPECT_EQ(ReadAll(account), QByteArray("previous contents")) << "the account file never goes missing";
    EXPECT_TRUE(reports.isEmpty());

    // A second save in the same second finds the name taken: no backup of its own, no message.
    // (Saves replace the account file by renaming, never in place, so the backup keeps its bytes.)
    ASSERT_TRUE(WriteFileAtomically(account, "newer contents"));
    // An empty path means no backup was written.
    EXPECT_TRUE(MakeBackup(account, Folder(), kMorning, [&](const QString& t) { reports << t; }).isEmpty());
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_EQ(ReadAll(backup), QByteArray("previous contents"));
}

TEST_F(BackupsFolderTest, ReportsABackupThatCannotBeMade) {
    const QString account = Path(QStringLiteral("Home.pwd"));
    WriteAll(account, "x");
    ASSERT_TRUE(QDir().mkpath(Folder()));
    // A folder of mode 0555 refuses new files to an ordinary user. The check runs unprivileged
    // because a root process would pass that permission check.
    chmod(QFile::encodeName(FDir.path()).constData(), 0755);
    chmod(QFile::encodeName(account).constData(), 0644);
    chmod(QFile::encodeName(Folder()).constData(), 0555);
    // 0: one report of the expected form; 1: none; 2: another text.
    const int outcome = kvtest::RunUnprivileged([&] {
        QStringList reports;
        MakeBackup(account, Folder(), kMorning, [&](const QString& t) { reports << t; });
        if (reports.size() != 1)
            return 1;
        return reports[0].startsWith(QStringLiteral("Can't create backup file \"") + Folder()) &&
                       reports[0].endsWith(QStringLiteral(".~pwd\"!"))
                   ? 0
                   : 2;
    });
    // Gives write permission back so the temporary directory can be removed afterwards.
    chmod(QFile::encodeName(Folder()).constData(), 0700);
    EXPECT_EQ(outcome, 0);
}

TEST_F(BackupsFolderTest, FoldersItMakesAreTheUsersAloneUnderAnyUmask) {
    // Under umask 000 a folder made with the default mode would be 0777: anyone could move a
    // backup away or put another in its place.
    const QString account = Path(QStringLiteral("Home.pwd"));
    WriteAll(account, "x");
    const QString data = Path(QStringLiteral("Data"));
    const QString backups = data + QStringLiteral("/Accounts/Backup");
    // With umask 0, each folder along Data/Accounts/Backup still has to come out as exactly 0700.
    // The old umask is put back at once, so the rest of the process is not affected.
    const mode_t umaskBefore = umask(0);
    const QString backup = MakeBackup(account, backups, kMorning, {});
    umask(umaskBefore);
    EXPECT_FALSE(backup.isEmpty());
    for (const QString& folder : {data, data + QStringLiteral("/Accounts"), backups}) {
        struct stat info {};
        ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &info), 0) << folder.toStdString();
        EXPECT_EQ(info.st_mode & 07777, 0700u) << folder.toStdString();
    }
    // A folder that exists already keeps its mode.
    chmod(QFile::encodeName(backups).constData(), 0750);
    // MakeOwnFolder succeeds on a folder that already exists and leaves its 0750 mode alone.
    ASSERT_TRUE(MakeOwnFolder(backups));
    struct stat info {};
    stat(QFile::encodeName(backups).constData(), &info);
    EXPECT_EQ(info.st_mode & 07777, 0750u);
}

TEST_F(BackupsFolderTest, CopiesAcrossFileSystems) {
    // /dev/shm is a separate file system on most systems; hard links cannot cross into it.
    QTemporaryDir other(QStringLiteral("/dev/shm/kvtest-XXXXXX"));
    struct stat a {};
    struct stat b {};
    // Skips unless the two directories sit on different devices, since otherwise a hard link could
    // stand in for a copy.
    if (!other.isValid() || stat(QFile::encodeName(FDir.path()).constData(), &a) != 0 ||
        stat(QFile::encodeName(other.path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system to copy to";
    const QString account = Path(QStringLiteral("Home.pwd"));
    WriteAll(account, QByteArray(300000, '\x80'));
    const QString backup = MakeBackup(account, other.path(), kMorning, {});
    EXPECT_EQ(ReadAll(backup), QByteArray(300000, '\x80'));
    // Exactly one file in the target shows that the copy left no helper file beside the backup.
    EXPECT_EQ(QDir(other.path()).entryList(QDir::Files).size(), 1) << "no temporary file is left behind";
}

// The five dates are written out of order, and "Homework" is a different account whose backup must
// survive.
TEST_F(BackupsFolderTest, PruningKeepsTheNewestOfThisAccountOnly) {
    ASSERT_TRUE(QDir().mkpath(Folder()));
    const QStringList dates = {QStringLiteral("2008.03.03_09-05-07"), QStringLiteral("2007.12.31_23-00-00"),
                               QStringLiteral("2008.03.03_09-05-08"), QStringLiteral("2008.01.01_00-00-00"),
                               QStringLiteral("2009.06.01_12-00-00")};
    for (const QString& date : dates)
        WriteAll(QDir(Folder()).filePath(QStringLiteral("Home (%1).~pwd").arg(date)), "b");
    WriteAll(QDir(Folder()).filePath(QStringLiteral("Homework (2000.01.01_00-00-00).~pwd")), "other account");

    PruneBackups(Folder(), QStringLiteral("Home"), 0);
    EXPECT_EQ(ListBackups(Folder(), QStringLiteral("Home")).size(), 5) << "depth 0 deletes nothing";

    // Depth 3 keeps the three newest backups by date and deletes those from 2007.12.31 and
    // 2008.01.01. The list comes back in ascending date order.
    PruneBackups(Folder(), QStringLiteral("Home"), 3);
    EXPECT_EQ(ListBackups(Folder(), QStringLiteral("Home")),
              QStringList({QStringLiteral("Home (2008.03.03_09-05-07).~pwd"),
                           QStringLiteral("Home (2008.03.03_09-05-08).~pwd"),
                           QStringLiteral("Home (2009.06.01_12-00-00).~pwd")}));
    EXPECT_TRUE(QFileInfo::exists(QDir(Folder()).filePath(QStringLiteral("Homework (2000.01.01_00-00-00).~pwd"))));
}

// A view copy puts the backup into a new 0700 subfolder of the private folder, renamed to a ".pwd"
// file of mode 0600, with the account's ini file copied beside it under the same base name.
TEST_F(BackupsFolderTest, AViewCopyIsPrivateAndGoesWithItsObject) {
    ASSERT_TRUE(QDir().mkpath(Folder()));
    const QString backup = QDir(Folder()).filePath(QStringLiteral("Home (2008.03.03_09-05-07).~pwd"));
    WriteAll(backup, "backup bytes");
    WriteAll(Path(QStringLiteral("Home.ini")), "[Options]\n");
    const QString privateFolder = Path(QStringLiteral("private"));
    ASSERT_TRUE(QDir().mkpath(privateFolder));

    QString error;
    auto copy = TBackupViewCopy::Make(privateFolder, backup, Path(QStringLiteral("Home.ini")), &error);
    ASSERT_TRUE(copy) << error.toStdString();
    const QFileInfo file(copy->AccountFile());
    EXPECT_EQ(file.fileName(), QStringLiteral("Home (2008.03.03_09-05-07).pwd"));
    EXPECT_EQ(ReadAll(file.filePath()), "backup bytes");
    EXPECT_EQ(Mode(file.filePath()), 0600);
    EXPECT_TRUE(QFileInfo::exists(file.absolutePath() + QStringLiteral("/Home (2008.03.03_09-05-07).ini")));
    EXPECT_EQ(Mode(file.absolutePath()), 0700) << "a folder of its own";

    const QString folder = file.absolutePath();
    // Destroying the copy removes its whole subfolder but leaves the original backup untouched.
    copy.reset();
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_EQ(ReadAll(backup), "backup bytes");

    // Without a private folder no copy is made, and the error text is filled in.
    EXPECT_FALSE(TBackupViewCopy::Make(QString(), backup, QString(), &error));
    EXPECT_FALSE(error.isEmpty());
}

// An empty holder gives back empty bytes, and Clear returns it to empty.
TEST(MaskedBytesTest, HoldsTheSecretMaskedAndGivesItBack) {
    TMaskedBytes held;
    EXPECT_TRUE(held.IsEmpty());
    held.Set("master");
    EXPECT_EQ(held.Unmasked(), "master");
    held.Clear();
    EXPECT_TRUE(held.IsEmpty());
    EXPECT_TRUE(held.Unmasked().isEmpty());
}

} // namespace
} // namespace kv
