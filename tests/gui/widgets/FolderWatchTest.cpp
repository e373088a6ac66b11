// The folder watch of the plug-in and panel lists on a real folder: every kind of change to a
// library reaches the list, an overwrite in place included.
#include "gui/widgets/FolderWatch.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace kv {
namespace {

// Truncate by default replaces the whole file, and Append adds to its end; the result is true only
// when the file opens and every byte is written.
bool Write(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::Truncate) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | mode) && file.write(bytes) == bytes.size();
}

// Each case starts in a fresh temporary folder holding one library, starts a watch, checks that
// nothing is reported while idle, makes one change and waits up to five seconds for the callback.
TEST(FolderWatchTest, EveryChangeOfALibraryIsSeen) {
    const struct {
        const char* Name;
        std::function<bool(const QString& folder)> Change;
    } cases[] = {
        {"overwritten in place with another size",
         [](const QString& folder) { return Write(folder + QStringLiteral("/libOld.so"), "a longer new build"); }},
        {"overwritten in place with the same size",
         [](const QString& folder) {
             // Opening ReadWrite without Truncate overwrites the first three bytes of "old", so
             // the size stays 3 and only the contents change.
             QFile file(folder + QStringLiteral("/libOld.so"));
             return file.open(QIODevice::ReadWrite) && file.write("NEW") == 3;
         }},
        {"appended to",
         [](const QString& folder) { return Write(folder + QStringLiteral("/libOld.so"), "+", QIODevice::Append); }},
        {"only its modification time changes",
         [](const QString& folder) {
             // Only the modification time moves, to a day earlier; the contents are untouched.
             QFile file(folder + QStringLiteral("/libOld.so"));
             return file.open(QIODevice::ReadWrite) &&
                    file.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime);
         }},
        {"added", [](const QString& folder) { return Write(folder + QStringLiteral("/libNew.so"), "new"); }},
        {"removed", [](const QString& folder) { return QFile::remove(folder + QStringLiteral("/libOld.so")); }},
        {"renamed",
         [](const QString& folder) {
             return QFile::rename(folder + QStringLiteral("/libOld.so"), folder + QStringLiteral("/libRenamed.so"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        ASSERT_TRUE(Write(dir.filePath(QStringLiteral("libOld.so")), "old"));
        int changes = 0;
        QObject owner;
        // The watch is parented to `owner`, which is declared after `dir` and so is destroyed
        // first, ending the watch before the folder is deleted.
        auto* watch = new TFolderWatch(
            dir.path(), [&changes] { ++changes; }, &owner);
        watch->SetDelay(50);
        // With the delay at 50 ms, a 100 ms wait shows that starting the watch on a folder that
        // already holds a library does not itself report a change.
        QTest::qWait(100);
        ASSERT_EQ(changes, 0);
        ASSERT_TRUE(c.Change(dir.path()));
        EXPECT_TRUE(QTest::qWaitFor([&] { return changes > 0; }, 5000));
    }
}

// A library copied in after the watch began is followed as well: written over in place later,
// it is seen again.
TEST(FolderWatchTest, ALibraryAddedLaterIsFollowedToo) {
    QTemporaryDir dir;
    const QString library = dir.filePath(QStringLiteral("libPanel.so"));
    int changes = 0;
    QObject owner;
    auto* watch = new TFolderWatch(
        dir.path(), [&changes] { ++changes; }, &owner);
    watch->SetDelay(50);
    ASSERT_TRUE(Write(library, "first build"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return changes > 0; }, 5000));
    // The pause stops late notices from the first copy from being counted as the second write;
    // `before` is taken only after it.
    QTest::qWait(200); // the copy's last notices have passed
    const int before = changes;
    ASSERT_TRUE(Write(library, "second, longer build"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return changes > before; }, 5000));
}

} // namespace
} // namespace kv
