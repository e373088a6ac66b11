/*
 * Tests for the account file layer: writing an account, reading its parts back, and what a save
 * does to backups, locks, free space and leftover files. Each test gets the fixture's own
 * temporary folder, a plugin host loaded from the build's plugin folder, and a storage environment
 * whose clock is the member FNow. A test writes an account with WriteAccountFile, then checks the
 * bytes directly or through the readers, VerifyAccountPassword and OpenAccountContent. The offsets
 * used below are the layout these tests expect: the header opens with "KV02.900", bytes 29 to 32
 * hold the trailer position, and the sealed block starts at byte 100.
 */
#include "core/storage/AccountFile.h"

#include "core/storage/Crc32.h"
#include "core/storage/LzhCodec.h"
#include "core/storage/NumberCodec.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StorageError.h"
#include "core/storage/StrongMethod.h"
#include "unit/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace kv {
namespace {

using kvtest::ReadAll;

// The body prefixed with the check value text of its CRC-32. The payload check that
// OpenAccountContent runs compares this text exactly, so a test can break it on purpose by
// changing its case.
QByteArray Payload(const QByteArray& body) {
    return CheckValueText(Crc32(body)) + body;
}

// Fixture shared by every test here. FEnv points at FPlugins and at FNow, so a member has to be
// fully set up before any write that reads it.
class AccountFileTest : public ::testing::Test {
protected:
    AccountFileTest() : FPlugins(QStringLiteral(KORVANE_PLUGIN_DIR)) {
        FEnv.Plugins = &FPlugins;
        FEnv.Backup.Folder = FDir.filePath(QStringLiteral("Backup"));
        // Backup names come from this clock, so a test moves FNow forward one second per save to
        // give each backup a name of its own.
        FEnv.Now = [this] { return FNow; };
    }

    QString File(const QString& name = QStringLiteral("Home.pwd")) const { return FDir.filePath(name); }

    // The password mixes in the UTF-8 bytes of "ä", so a seal that lost or changed non-ASCII bytes
    // would fail the password tests.
    TAccountFileContent Content(const QByteArray& body, const QString& method = QStringLiteral("Default-None")) {
        TAccountFileContent content;
        content.Password = "s3cret p\xC3\xA4ss";
        content.Payload = Payload(body);
        content.Method = method;
        content.Hint = QStringLiteral("the usual");
        return content;
    }

    QTemporaryDir FDir;
    TPluginHost FPlugins;
    TStorageEnvironment FEnv;
    QDateTime FNow{QDate(2026, 12, 16), QTime(10, 0, 0)};
};

TEST_F(AccountFileTest, NewAccountIsAHeaderAndTheSealedEmptyPayload) {
    TAccountFileContent content = Content(QByteArray());
    content.Payload = EmptyAccountPayload();
    ASSERT_EQ(content.Payload, QByteArray("00000000"));
    ASSERT_TRUE(WriteAccountFile(FEnv, File(), content, false));

    const QByteArray bytes = ReadAll(File());
    EXPECT_EQ(bytes.left(8), QByteArray("KV02.900"));
    // Four zero bytes where the trailer position goes: this account has no trailer.
    EXPECT_EQ(bytes.mid(29, 4), QByteArray(4, '\0'));
    // Without encryption the block is the seal in clear followed by the compressed payload.
    const QByteArray compressed = CompressText("00000000");
    EXPECT_EQ(bytes.mid(100), SealCheckValue(compressed, content.Password) + compressed);
    EXPECT_TRUE(IsAccountFile(File()));
    EXPECT_EQ(ReadAccountMethod(File()), QStringLiteral("Default-None"));
    EXPECT_EQ(ReadAccountHint(File()), QStringLiteral("the usual"));
    EXPECT_EQ(ReadAccountType(File()), atStandard);
    EXPECT_FALSE(IsNewerAccountFile(File()));
}

TEST_F(AccountFileTest, PasswordIsPartOfTheSealEvenWithoutEncryption) {
    ASSERT_TRUE(WriteAccountFile(FEnv, File(), Content("1000000\rbody"), false));
    EXPECT_TRUE(VerifyAccountPassword(FPlugins, "s3cret p\xC3\xA4ss", File(), QStringLiteral("Default-None")));
    // The same password written without the umlaut must fail, as must the empty one.
    EXPECT_FALSE(VerifyAccountPassword(FPlugins, "s3cret pass", File(), QStringLiteral("Default-None")));
    EXPECT_FALSE(VerifyAccountPassword(FPlugins, "", File(), QStringLiteral("Default-None")));
    // The method name is matched without regard to case.
    EXPECT_TRUE(VerifyAccountPassword(FPlugins, "s3cret p\xC3\xA4ss", File(), QStringLiteral("DEFAULT-NONE")));
}

TEST_F(AccountFileTest, SealIsComparedWithoutCaseButThePayloadCheckExactly) {
    // A payload whose check value is written in lower case: the seal over it still matches in
    // any case, but the payload's own check value must be upper case.
    const QByteArray body("1000000\r0##0##Mail");
    QByteArray lowerPayload = CheckValueText(Crc32(body)).toLower() + body;
    // If the CRC text held only digits, lower-casing it would change nothing and the test would
    // prove nothing.
    ASSERT_NE(lowerPayload.left(8), lowerPayload.left(8).toUpper()) << "pick a body whose CRC has letters";
    TAccountFileContent content = Content(body);
    content.Payload = lowerPayload;
    ASSERT_TRUE(WriteAccountFile(FEnv, File(), content, false));

    QByteArray bytes = ReadAll(File());
    // Lower-cases the 8-character seal at offset 100. Verification still passes because the seal
    // is compared without case, but opening throws because the payload's own check value is lower
    // case.
    bytes.replace(100, 8, bytes.mid(100, 8).toLower());
    kvtest::WriteAll(File(), bytes);
    EXPECT_TRUE(VerifyAccountPassword(FPlugins, content.Password, File(), content.Method));
    TOpenAccount account;
    EXPECT_THROW(OpenAccountContent(FPlugins, account, File(), content.Password, content.Method), EPayloadCheckFailed);
}

TEST_F(AccountFileTest, TrailerFollowsTheCipherBlockAndOpensApart) {
    TAccountFileContent content = Content("1000000\r2##2##record", kStrongMethod);
    // The explicit length of 20 keeps the leading NUL and the high bytes in the trailer instead of
    // stopping at the first zero byte.
    content.Trailer = QByteArray("\x00\x80\xFF enciphered store", 20);
    content.Type = atAutoLogon;
    ASSERT_TRUE(WriteAccountFile(FEnv, File(), content, false));

    const QByteArray bytes = ReadAll(File());
    // The position is 1-based. A 500-byte file with a 20-byte trailer stores 481, and mid(480)
    // returns exactly the trailer.
    const std::int32_t position = DecodeNumber(bytes.mid(29, 4));
    EXPECT_EQ(position, bytes.size() - content.Trailer.size() + 1);
    EXPECT_EQ(bytes.mid(position - 1), content.Trailer) << "the 1-based position names the trailer's first byte";
    EXPECT_EQ(ReadAccountHint(File()), QString()) << "only standard accounts keep a hint";
    EXPECT_EQ(ReadAccountMethod(File()), QLatin1String(kStrongMethod));
    EXPECT_EQ(bytes.indexOf("record"), -1) << "the strong method enciphers the payload";

    EXPECT_TRUE(VerifyAccountPassword(FPlugins, content.Password, File(), kStrongMethod));
    EXPECT_FALSE(VerifyAccountPassword(FPlugins, "wrong", File(), kStrongMethod));

    TOpenAccount account;
    const TAccountContent opened = OpenAccountContent(FPlugins, account, File(), content.Password, kStrongMethod);
    EXPECT_EQ(opened.Body, QByteArray("1000000\r2##2##record"));
    EXPECT_EQ(opened.Trailer, content.Trailer);
    EXPECT_EQ(account.Type(), atAutoLogon);
    EXPECT_EQ(account.Method(), QLatin1String(kStrongMethod));
    // Opening records the file's stamp, which later saves can compare against.
    EXPECT_EQ(account.LoadedStamp(), TFileStamp::Of(File()));
}

TEST_F(AccountFileTest, LargePayloadsWithBinaryBytesRoundTrip) {
    QByteArray body;
    // Builds 40000 rows that hold high bytes, control bytes and CRs, to check that compression and
    // the payload check round-trip a large body byte for byte.
    for (int i = 0; i < 40000; ++i)
        body += "2##2##name " + QByteArray::number(i) + "##\x80\x07\x0B\x03\x03\x07\x07\x25\x25\x2A\xFE\x81\r";
    ASSERT_TRUE(WriteAccountFile(FEnv, File(), Content(body), false));
    TOpenAccount account;
    EXPECT_EQ(OpenAccountContent(FPlugins, account, File(), "s3cret p\xC3\xA4ss", QStringLiteral("Default-None")).Body,
              body);
}

TEST_F(AccountFileTest, SavesKeepDatedBackupsWithinTheDepth) {
    // Only two dated backups may remain. The four saves below each advance the clock one second.
    FEnv.Backup.Depth = 2;
    for (int i = 0; i < 4; ++i) {
        FNow = FNow.addSecs(1);
        ASSERT_TRUE(WriteAccountFile(FEnv, File(), Content("save " + QByteArray::number(i)), true));
    }
    const QStringList backups = ListBackups(FEnv.Backup.Folder, QStringLiteral("Home"));
    ASSERT_EQ(backups.size(), 2);
    // The newest backup is named after the clock at the last save.
    EXPECT_EQ(backups.last(), BackupFileName(QStringLiteral("Home"), FNow));
    // The newest backup is the file as it was before the last save.
    TOpenAccount account;
    const QString newest = QDir(FEnv.Backup.Folder).filePath(backups.last());
    // The backup made during save 3 holds what save 2 wrote.
    EXPECT_EQ(OpenAccountContent(FPlugins, account, newest, "s3cret p\xC3\xA4ss", QStringLiteral("Default-None")).Body,
              QByteArray("save 2"));

    // With backups disabled, a save neither adds a backup nor removes one.
    FEnv.Backup.Enabled = false;
    FNow = FNow.addSecs(1);
    ASSERT_TRUE(WriteAccountFile(FEnv, File(), Content("save 4"), true));
    EXPECT_EQ(ListBackups(FEnv.Backup.Folder, QStringLiteral("Home")), backups);
}

TEST_F(AccountFileTest, TooLittleSpaceAsksAndGivingUpWritesNothing) {
    ASSERT_TRUE(WriteAccountFile(FEnv, File(), Content("old"), false));
    const QByteArray before = ReadAll(File());

    // Ten free bytes are too few for the new file, so the save asks the callback, which declines.
    qint64 free = 10;
    QStringList asked;
    FEnv.FreeSpace = [&](const QString&) { return free; };
    FEnv.AskRetryFreeSpace = [&](const QString& mountPoint) {
        asked << mountPoint;
        return false;
    };
    EXPECT_FALSE(WriteAccountFile(FEnv, File(), Content("new"), true));
    EXPECT_EQ(ReadAll(File()), before);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], MountPointOf(File()));
    // The space check runs before any backup is made, so the backup folder is never created.
    EXPECT_FALSE(QDir(FEnv.Backup.Folder).exists()) << "no backup when nothing is written";

    // The user makes room and tries again.
    FEnv.AskRetryFreeSpace = [&](const QString&) {
        // Making room and answering true lets the save go ahead.
        free = 1 << 20;
        return true;
    };
    EXPECT_TRUE(WriteAccountFile(FEnv, File(), Content("new"), false));

    // Unknown free space: the write itself decides. No callback: the save gives up.
    FEnv.FreeSpace = [](const QString&) { return qint64{-1}; };
    FEnv.AskRetryFreeSpace = nullptr;
    // A free space of -1 means unknown: the save skips the check and lets the write itself decide.
    EXPECT_TRUE(WriteAccountFile(FEnv, File(), Content("newer"), false));
    FEnv.FreeSpace = [](const QString&) { return qint64{0}; };
    // Zero free bytes and no callback to ask means the save fails, so the file keeps "newer".
    EXPECT_FALSE(WriteAccountFile(FEnv, File(), Content("newest"), false));
    TOpenAccount account;
    EXPECT_EQ(OpenAccountContent(FPlugins, account, File(), "s3cret p\xC3\xA4ss", QStringLiteral("Default-None")).Body,
              QByteArray("newer"));
}

TEST_F(AccountFileTest, UnknownMethodWritesNothing) {
    ASSERT_TRUE(WriteAccountFile(FEnv, File(), Content("old"), false));
    const QByteArray before = ReadAll(File());
    // A name shaped like a path is refused just like an unknown name, with the same message and
    // without touching the file.
    for (const char* method : {"NoSuchMethod", "../../../tmp/evil", "/tmp/evil"}) {
        try {
            WriteAccountFile(FEnv, File(), Content("new", QString::fromLatin1(method)), true);
            ADD_FAILURE() << method;
        } catch (const EStorageError& e) {
            EXPECT_EQ(std::string(e.what()), std::string("Can't encrypt string using ") + method);
        }
    }
    EXPECT_EQ(ReadAll(File()), before);
}

TEST_F(AccountFileTest, OwnLockMovesToTheRewrittenFile) {
    ASSERT_TRUE(WriteAccountFile(FEnv, File(), Content("first"), false));
    TOpenAccount account;
    account.SetFolder(FDir.path());
    account.SetName(QStringLiteral("Home"));
    FEnv.Account = &account;
    // Each lock mode is tried in turn. The lock is released at the end of each pass, so the next
    // mode starts from a free file.
    for (const TLockMode mode : {TLockMode::lmDenyWrite, TLockMode::lmExclusive}) {
        FEnv.LockMode = mode;
        ASSERT_TRUE(account.LockAccountFile(mode));
        ASSERT_TRUE(WriteAccountFile(FEnv, File(), Content("second"), true));
        EXPECT_TRUE(account.IsAccountFileLocked());
        // After the rewrite, the lock handle must refer to the new file at that path, not to the
        // one the rename replaced.
        EXPECT_TRUE(IsSameFile(account.LockFd(), File())) << "the handle is the new file's";
        EXPECT_EQ(account.LoadedStamp(), TFileStamp::Of(File()));
        // An exclusive lock shows as locked elsewhere, while a deny-write lock shows only as
        // read-only in use.
        EXPECT_EQ(AccountFileAccessState(File()), mode == TLockMode::lmExclusive ? asLockedElsewhere : asReadOnlyInUse)
            << "another copy sees the lock at once";
        EXPECT_TRUE(account.UnlockAccountFile());
        EXPECT_FALSE(account.UnlockAccountFile()) << "only a lock this process holds can be released";
        EXPECT_EQ(AccountFileAccessState(File()), asFree);
    }
}

TEST_F(AccountFileTest, AnotherProgramsLockLeavesTheFileAlone) {
    ASSERT_TRUE(WriteAccountFile(FEnv, File(), Content("theirs"), false));
    const QByteArray before = ReadAll(File());
    for (const bool write : {false, true}) {
        // Another process holds a read lock, then a write lock. Either one makes the save throw
        // before anything is written and before any backup is made.
        kvtest::TLockHolder holder(File(), write);
        ASSERT_TRUE(holder.Locked());
        try {
            WriteAccountFile(FEnv, File(), Content("mine"), true);
            ADD_FAILURE() << "wrote over a locked file";
        } catch (const EStorageError& e) {
            EXPECT_STREQ(e.what(), "Cannot UnLock PWD file!");
        }
        EXPECT_EQ(ReadAll(File()), before);
    }
    EXPECT_FALSE(QDir(FEnv.Backup.Folder).exists());
}

TEST_F(AccountFileTest, SaveThatMustHoldTheLockRefusesWithoutIt) {
    ASSERT_TRUE(WriteAccountFile(FEnv, File(), Content("first"), false));
    const QByteArray before = ReadAll(File());
    TOpenAccount account;
    account.SetFolder(FDir.path());
    account.SetName(QStringLiteral("Home"));
    FEnv.Account = &account;
    // When a save demands its own lock, it throws if the account holds no lock, and the file is
    // left unchanged.
    FEnv.RequireOwnLock = true;
    FEnv.LockMode = TLockMode::lmExclusive;
    EXPECT_THROW(WriteAccountFile(FEnv, File(), Content("unlocked"), false), EStorageError);
    EXPECT_EQ(ReadAll(File()), before);

    ASSERT_TRUE(account.LockAccountFile(TLockMode::lmExclusive));
    // Two saves in a row check that the exclusive lock carries over to each newly written file.
    for (const char* body : {"second", "third"}) {
        ASSERT_TRUE(WriteAccountFile(FEnv, File(), Content(body), false)) << body;
        EXPECT_EQ(account.LockMode(), TLockMode::lmExclusive) << body;
        EXPECT_TRUE(IsSameFile(account.LockFd(), File())) << body;
        EXPECT_EQ(AccountFileAccessState(File()), asLockedElsewhere) << body;
    }
}

TEST_F(AccountFileTest, SuccessfulSaveRemovesOnlyUnheldLeftoversOfThisAccount) {
    ASSERT_TRUE(WriteAccountFile(FEnv, File(), Content("first"), false));
    QDir dir(FDir.path());
    ASSERT_TRUE(dir.mkpath(QStringLiteral("Backup")));
    ASSERT_TRUE(dir.mkpath(QStringLiteral("Home.pwd.tmp-Dir123")));
    // Killed backup copies leave theirs beside the backups.
    const QStringList leftovers = {QStringLiteral("Home.pwd.tmp-Ab3xZ9"), QStringLiteral("Home.pwd.tmp-000000"),
                                   QStringLiteral("Backup/Home (2026.12.16_09-00-00).~pwd.tmp-Cp1234")};
    const QStringList held = {QStringLiteral("Home.pwd.tmp-wLock1"), QStringLiteral("Home.pwd.tmp-rLock2")};
    // Near misses that must stay: five or seven characters, an underscore or dot, another account,
    // a prefix, another extension, other case, or the account's name used inside the backup
    // folder.
    QStringList others = {
        QStringLiteral("Home.pwd.tmp-Ab3xZ"),         QStringLiteral("Home.pwd.tmp-Ab3xZ99"),
        QStringLiteral("Home.pwd.tmp-Ab_xZ9"),        QStringLiteral("Home.pwd.tmp-Ab3x.9"),
        QStringLiteral("Work.pwd.tmp-Ab3xZ9"),        QStringLiteral("xHome.pwd.tmp-Ab3xZ9"),
        QStringLiteral("Home.ini.tmp-Ab3xZ9"),        QStringLiteral("home.pwd.tmp-Ab3xZ9"),
        QStringLiteral("Backup/Home.pwd.tmp-Ab3xZ9"),
    };
    others << QStringLiteral("Backup/Work (2026.12.16_09-00-00).~pwd.tmp-Cp1234")
           << QStringLiteral("Backup/Home (2026.12.16_09-00-00).~pwd.tmp-Cp12345");
    for (const QString& name : leftovers + held + others)
        kvtest::WriteAll(FDir.filePath(name), "partial account");
    // A link with a leftover's name is not a file a save made; neither it nor its target goes.
    const QString target = FDir.filePath(QStringLiteral("target"));
    kvtest::WriteAll(target, "somebody's file");
    ASSERT_TRUE(QFile::link(target, FDir.filePath(QStringLiteral("Home.pwd.tmp-Link01"))));

    // Live writers of other copies hold their temporary files locked.
    kvtest::TLockHolder writing(FDir.filePath(held[0]), true);
    kvtest::TLockHolder reading(FDir.filePath(held[1]), false);
    ASSERT_TRUE(writing.Locked());
    ASSERT_TRUE(reading.Locked());

    // A save that fails clears nothing away.
    {
        // Another process holds the account file locked, so this save throws. Leftovers are
        // cleared only after a save succeeds.
        kvtest::TLockHolder other(File(), true);
        ASSERT_TRUE(other.Locked());
        EXPECT_THROW(WriteAccountFile(FEnv, File(), Content("refused"), false), EStorageError);
    }
    for (const QString& name : leftovers)
        EXPECT_TRUE(QFileInfo::exists(FDir.filePath(name))) << name.toStdString();

    ASSERT_TRUE(WriteAccountFile(FEnv, File(), Content("second"), false));
    for (const QString& name : leftovers)
        EXPECT_FALSE(QFileInfo::exists(FDir.filePath(name))) << name.toStdString();
    for (const QString& name : held + others)
        EXPECT_EQ(ReadAll(FDir.filePath(name)), QByteArray("partial account")) << name.toStdString();
    EXPECT_TRUE(QFileInfo(FDir.filePath(QStringLiteral("Home.pwd.tmp-Link01"))).isSymLink());
    EXPECT_EQ(ReadAll(target), QByteArray("somebody's file"));
    // Directories with a leftover's name are left alone.
    EXPECT_TRUE(QFileInfo(FDir.filePath(QStringLiteral("Home.pwd.tmp-Dir123"))).isDir());
}

TEST_F(AccountFileTest, BrokenFilesFailCleanly) {
    ASSERT_TRUE(WriteAccountFile(FEnv, File(), Content("1000000"), false));
    QByteArray bytes = ReadAll(File());
    TOpenAccount account;

    // Corrupt compressed bytes behind a seal that still matches: the codec or the payload
    // check refuses, nothing crashes.
    QByteArray compressed = bytes.mid(108);
    for (int i = 4; i < compressed.size(); ++i)
        compressed[i] = static_cast<char>(compressed[i] ^ 0x5A);
    const QByteArray password = "s3cret p\xC3\xA4ss";
    kvtest::WriteAll(File(), bytes.left(100) + SealCheckValue(compressed, password) + compressed);
    EXPECT_TRUE(VerifyAccountPassword(FPlugins, password, File(), QStringLiteral("Default-None")));
    EXPECT_THROW(OpenAccountContent(FPlugins, account, File(), password, QStringLiteral("Default-None")),
                 EStorageError);

    // A truncated file is no account file and never verifies.
    kvtest::WriteAll(File(), bytes.left(121));
    EXPECT_FALSE(IsAccountFile(File()));
    EXPECT_FALSE(VerifyAccountPassword(FPlugins, password, File(), QStringLiteral("Default-None")));
    EXPECT_THROW(OpenAccountContent(FPlugins, account, File(), password, QStringLiteral("Default-None")),
                 EStorageError);
    EXPECT_THROW(ReadAccountFileBytes(File(QStringLiteral("missing.pwd"))), EStorageError);
    // A missing file throws when read in full, but asking for its method simply returns empty.
    EXPECT_EQ(ReadAccountMethod(File(QStringLiteral("missing.pwd"))), QString());
}

} // namespace
} // namespace kv
