/*
 * Checks which INI path TPassGenSettingsFile picks for the generator. A writable account uses the
 * settings file itself. A read-only account gets its own private temporary copy, which is deleted
 * when the object is destroyed, or no file at all when no private folder is given. A settings file
 * that already holds the categories is used as it is, and marked not writable.
 */
#include "core/tools/PassGenSettingsFile.h"

#include "core/settings/IniFile.h"
#include "core/tools/PassGenCategories.h"
#include "unit/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv;

namespace {

TEST(PassGenSettingsFileTest, ReadOnlyAccountsWorkOnAPrivateCopy) {
    QTemporaryDir dir;
    const QString settings = dir.filePath(QStringLiteral("Home.ini"));
    const QString privateFolder = dir.filePath(QStringLiteral("private"));
    ASSERT_TRUE(QDir().mkpath(privateFolder));
    kvtest::WriteAll(settings, "[Options]\nLanguage=eng.lng\n");

    {
        const TPassGenSettingsFile writable(settings, false, privateFolder);
        EXPECT_EQ(writable.Path(), settings);
        EXPECT_TRUE(writable.Writable());
    }
    QString copy;
    {
        // The second argument marks the account read-only, and the third names the folder where a
        // private copy may be created.
        const TPassGenSettingsFile readOnly(settings, true, privateFolder);
        copy = readOnly.Path();
        EXPECT_TRUE(readOnly.IsTemporary());
        EXPECT_TRUE(readOnly.Writable());
        EXPECT_EQ(QFileInfo(copy).absolutePath(), QFileInfo(privateFolder).absoluteFilePath());
        // The copy must not be readable by group or others, only by its owner.
        EXPECT_EQ(QFileInfo(copy).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
        TIniFile ini;
        ini.Load(copy);
        EXPECT_EQ(ini.ReadString(QStringLiteral("Options"), QStringLiteral("Language")), QStringLiteral("eng.lng"));
        // Two windows never share a copy.
        const TPassGenSettingsFile second(settings, true, privateFolder);
        EXPECT_NE(second.Path(), copy);
    }
    // Leaving the scope destroys both objects, which deletes both copies and leaves the private
    // folder empty.
    EXPECT_FALSE(QFileInfo::exists(copy));
    EXPECT_TRUE(QDir(privateFolder).isEmpty());

    // Without a private folder nothing is written anywhere.
    const TPassGenSettingsFile memoryOnly(settings, true, QString());
    EXPECT_TRUE(memoryOnly.Path().isEmpty());
    EXPECT_FALSE(memoryOnly.Writable());

    // A file that already holds the categories is used as it is, and not written.
    TIniFile ini;
    ini.Load(settings);
    // Storing a default tree puts the category sections into the settings file, which is what the
    // last case below needs.
    TPassGenTree().Store(ini);
    ASSERT_TRUE(ini.Save(settings));
    const TPassGenSettingsFile stored(settings, true, privateFolder);
    EXPECT_EQ(stored.Path(), settings);
    EXPECT_FALSE(stored.Writable());
}

} // namespace
