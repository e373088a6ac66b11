/*
 * Checks how TFolders derives its folders from the executable path, the XDG data home and the home
 * folder, how the root placeholder in a configured path is expanded, and that shipped templates
 * reach the user data folder only on the first run.
 */
#include "core/settings/Folders.h"

#include "unit/TestSupport.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(FoldersTest, DataFolderFollowsXdgOrPortableMode) {
    struct Case {
        const char* executable;
        const char* xdgDataHome;
        const char* data;
        bool portable;
    };
    // An empty XDG value falls back to .local/share under home. An executable named KVPortable, in
    // any case, makes the executable's own folder the data folder and ignores XDG. The same name
    // with .exe added is not portable.
    const Case cases[] = {
        {"/opt/korvane/korvex", "", "/home/u/.local/share/Korvane/", false},
        {"/opt/korvane/korvex", "/xdg/data", "/xdg/data/Korvane/", false},
        {"/media/usb/KVPortable", "/xdg/data", "/media/usb/", true},
        {"/media/usb/kvportable", "", "/media/usb/", true},
        {"/media/usb/KVPortable.exe", "", "/home/u/.local/share/Korvane/", false},
    };
    for (const Case& c : cases) {
        const TFolders folders =
            TFolders::ForExecutable(QString::fromLatin1(c.executable), QString::fromLatin1(c.xdgDataHome),
                                    QStringLiteral("/home/u"), QString());
        EXPECT_EQ(folders.Data, QString::fromLatin1(c.data)) << c.executable << " " << c.xdgDataHome;
        EXPECT_EQ(folders.Portable, c.portable) << c.executable;
        // The Documents folder comes from the home folder in every case, portable or not.
        EXPECT_EQ(folders.Documents, QStringLiteral("/home/u/Documents/"));
        EXPECT_EQ(folders.GlobalSettingsFile(), QString::fromLatin1(c.data) + QStringLiteral("Korvex.ini"));
    }
}

TEST(FoldersTest, RootPlaceholderExpandsToTheProgramFolder) {
    // The placeholder is matched in any case, the doubled slash where it meets the program folder
    // is collapsed, and each result ends in a slash.
    EXPECT_EQ(ExpandRootPlaceholder(QStringLiteral("%KVRoot%/Accounts/Backup/"), QStringLiteral("/media/usb/")),
              QStringLiteral("/media/usb/Accounts/Backup/"));
    EXPECT_EQ(ExpandRootPlaceholder(QStringLiteral("%kvroot%/Backup"), QStringLiteral("/media/usb/")),
              QStringLiteral("/media/usb/Backup/"));
    EXPECT_EQ(ExpandRootPlaceholder(QStringLiteral("/var/backup"), QStringLiteral("/x/")),
              QStringLiteral("/var/backup/"));
}

TEST(FoldersTest, ShippedTemplatesAreCopiedOnce) {
    QTemporaryDir dir;
    TFolders folders;
    folders.Resources = dir.filePath(QStringLiteral("program/"));
    folders.Data = dir.filePath(QStringLiteral("data/"));
    QDir().mkpath(folders.Resources + QStringLiteral("templates"));
    // Shipped templates sit in a lower-case "templates" folder and are copied to "Templates" in
    // the data folder.
    kvtest::WriteAll(folders.Resources + QStringLiteral("templates/Web site.gtm"), "shipped");
    ASSERT_TRUE(EnsureUserTemplates(folders));
    EXPECT_EQ(kvtest::ReadAll(folders.Data + QStringLiteral("Templates/Web site.gtm")), QByteArray("shipped"));

    // The user's own folder is never touched again, even when the user emptied it.
    QFile::remove(folders.Data + QStringLiteral("Templates/Web site.gtm"));
    // Once the user folder exists the call still succeeds but copies nothing.
    ASSERT_TRUE(EnsureUserTemplates(folders));
    EXPECT_FALSE(QFileInfo::exists(folders.Data + QStringLiteral("Templates/Web site.gtm")));
}

} // namespace
} // namespace kv
