/*
 * Checks the tests run before a portable copy: whether a destination path is absolute and usable,
 * the order in which CheckDestination reports problems, a write test that leaves the user's files
 * alone, and whether account files are held open.
 */
#include "core/portable/PortableChecks.h"

#include "unit/TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

namespace kv {
namespace {

using kvtest::ReadAll;
using kvtest::WriteAll;

// Only absolute paths pass; characters that other systems forbid are accepted, while relative,
// "~", drive-letter paths and embedded NUL characters are rejected.
TEST(PortableChecksTest, DestinationPathsAreAbsolute) {
    EXPECT_TRUE(IsValidDestinationPath(QStringLiteral("/media/stick")));
    EXPECT_TRUE(IsValidDestinationPath(QStringLiteral("/media/my stick/<Korvane> *?|\"")));
    EXPECT_FALSE(IsValidDestinationPath(QString()));
    EXPECT_FALSE(IsValidDestinationPath(QStringLiteral("media/stick")));
    EXPECT_FALSE(IsValidDestinationPath(QStringLiteral("~/stick")));
    EXPECT_FALSE(IsValidDestinationPath(QStringLiteral("E:\\Korvane")));
    EXPECT_FALSE(IsValidDestinationPath(QStringLiteral("/media/st") + QChar(0) + QStringLiteral("ick")));
}

TEST(PortableChecksTest, ChecksRunInTheirOrder) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Below a plain file nothing can be made, whatever the permissions (the tests may run as root).
    const QString file = dir.filePath(QStringLiteral("plain"));
    WriteAll(file, "x");
    const QString unwritable = file + QStringLiteral("/stick");
    const QString writable = dir.filePath(QStringLiteral("new/stick"));
    const QString account = dir.filePath(QStringLiteral("Home.pwd"));
    WriteAll(account, "account");
    // The held lock keeps the account in use for the whole test.
    kvtest::TLockHolder holder(account, true);
    ASSERT_TRUE(holder.Locked());
    // More free space than any drive has, to force the space problem.
    constexpr qint64 kHuge = qint64(1) << 62;

    const struct {
        QString destination;
        qint64 required;
        bool move;
        TDestinationProblem expected;
    } cases[] = {
        {QStringLiteral("stick"), kHuge, true, dpIncorrectPath},
        {unwritable, kHuge, true, dpNotEnoughFreeSpace},
        {unwritable, 1, true, dpWriteProtected},
        {writable, 1, true, dpCannotMoveAccounts},
        {writable, 1, false, dpNone},
    };
    // The first problem found wins: the path first, then free space, then writing, then the
    // accounts, and the accounts count only when moving.
    for (const auto& c : cases) {
        EXPECT_EQ(CheckDestination(c.destination, c.required, c.move, {account}), c.expected)
            << c.destination.toStdString() << " " << c.required << " " << c.move;
    }
    // Checking a writable but missing destination does not create it.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("new")))) << "checking makes no folders";
    EXPECT_EQ(DestinationMessageKey(dpWriteProtected), QStringLiteral("msgDriveIsWriteProtected"));
    EXPECT_EQ(DestinationMessageKey(dpNotEnoughFreeSpace), QStringLiteral("msgNotEnoughFreeSpace"));
}

TEST(PortableChecksTest, WriteTestLeavesTheUsersFilesAlone) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A file of the user with the name a careless write test would take.
    WriteAll(dir.filePath(QStringLiteral("test.tmp")), "the user's notes");
    // The write test must neither overwrite test.tmp nor leave its own file behind.
    ASSERT_TRUE(CanWriteTo(dir.path()));
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("test.tmp"))), QByteArray("the user's notes"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{"test.tmp"})
        << "the test file is gone again";
}

TEST(PortableChecksTest, AccountsMoveOnlyWhenNobodyHoldsThem) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString one = dir.filePath(QStringLiteral("One.pwd"));
    const QString two = dir.filePath(QStringLiteral("Two.pwd"));
    WriteAll(one, "1");
    WriteAll(two, "2");
    EXPECT_TRUE(CanMoveAccounts({one, two}));
    {
        kvtest::TLockHolder reader(two, false);
        ASSERT_TRUE(reader.Locked());
        // A reader's lock alone blocks the move.
        EXPECT_FALSE(CanMoveAccounts({one, two})) << "even a reader keeps it in use";
    }
    // Once the lock is released, the accounts can be moved again.
    EXPECT_TRUE(CanMoveAccounts({one, two}));
}

} // namespace
} // namespace kv
