/*
 * Tests the group template store, which saves a group's field layout, default values, auto-fill
 * settings and expiry into INI-style .gtm files in one folder and reads them back. Each test works
 * in a fresh temporary Templates folder, created by the fixture because TGroupTemplates receives
 * only its path. The tests cover escaping of '=' in keys, case-insensitive template names,
 * replacing sections while keeping foreign ones, refusal and listing of malformed files, the
 * fallback default template, name validation and deletion. A last test reads the template folder
 * shipped in resources.
 */
#include "core/tree/GroupTemplates.h"

#include "unit/TestSupport.h"
#include "core/settings/Language.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace kv;

namespace {

class GroupTemplatesTest : public ::testing::Test {
protected:
    // Loads the language files once per suite; TearDownTestSuite clears the language again
    // afterwards.
    static void SetUpTestSuite() {
        SetLanguage(std::make_shared<TLanguage>(QStringLiteral(KORVANE_FIXTURES_DIR "/../../resources/Language/")));
    }
    static void TearDownTestSuite() { SetLanguage(nullptr); }

    // mkpath also creates FTemp's path if it is missing; the store itself is only given the folder
    // string.
    GroupTemplatesTest() : FTemplates(FTemp.path() + QStringLiteral("/Templates/")) {
        QDir().mkpath(FTemplates.Folder());
    }

    void Write(const QString& file, const QByteArray& bytes) { kvtest::WriteAll(FTemplates.Folder() + file, bytes); }

    // Declared before FTemplates, so the temporary directory exists when FTemplates' initializer
    // calls FTemp.path().
    QTemporaryDir FTemp;
    TGroupTemplates FTemplates;
};

// The '=' signs in a field name, a default value and the auto-fill mask test INI escaping. Only
// fields 0 and 2 have defaults, and the IP type covers a non-trivial type number.
TPasswordEntry Sample() {
    TPasswordEntry entry;
    entry.Kind = nkGroup;
    entry.Fields[0] = "User=Name";
    entry.FieldTypes[0] = ftLogin;
    entry.Fields[1] = "Secret";
    entry.FieldTypes[1] = ftPassword;
    entry.Fields[2] = "Where";
    entry.FieldTypes[2] = ftIPAddress;
    entry.DefaultValues[0] = "a=b";
    entry.DefaultValues[2] = "10.0.0.1";
    entry.AutoFill.AutoFillType = aftURL;
    entry.AutoFill.UseWildcards = true;
    entry.AutoFill.Mask = "*example.com/?a=1*";
    entry.AutoFill.Script = "%User=Name%{Tab}%Secret%{Enter}";
    entry.ExpirePeriod = 90;
    entry.ExpireDate = 45000.5;
    return entry;
}

TEST_F(GroupTemplatesTest, SaveAndLoadKeepEverythingIncludingEqualsSigns) {
    const TPasswordEntry entry = Sample();
    ASSERT_TRUE(FTemplates.Save(entry, QStringLiteral("Servers")));
    const QByteArray file = kvtest::ReadAll(FTemplates.Folder() + QStringLiteral("Servers.gtm"));
    // An '=' inside a key is written as %61, while a default value keeps its '=' as written.
    EXPECT_TRUE(file.contains("[Fields]\nUser%61Name=0\nSecret=1\nWhere=8\n")) << file.constData();
    EXPECT_TRUE(file.contains("[Default Values]\nUser%61Name=a=b\nWhere=10.0.0.1\n")) << "defaults unchanged";
    EXPECT_TRUE(file.contains("MatchesString=*example.com/?a%611*"));

    TPasswordEntry loaded;
    // The file name was Servers.gtm, and it is found under "SERVERS".
    ASSERT_TRUE(FTemplates.Load(QStringLiteral("SERVERS"), loaded)) << "names compare without case";
    EXPECT_EQ(loaded.Fields, entry.Fields);
    EXPECT_EQ(loaded.FieldTypes, entry.FieldTypes);
    EXPECT_EQ(loaded.DefaultValues, entry.DefaultValues);
    EXPECT_EQ(loaded.AutoFill, entry.AutoFill);
    EXPECT_EQ(loaded.ExpirePeriod, 90);
    EXPECT_DOUBLE_EQ(loaded.ExpireDate, 45000.5);
    // LastChanged is not stored in a template, so it reads back as 0.
    EXPECT_EQ(loaded.LastChanged, 0);
    EXPECT_EQ(loaded.Kind, nkGroup);
}

TEST_F(GroupTemplatesTest, SavingReplacesItsSectionsAndKeepsOthers) {
    // The existing file is named in lower case, and it holds a foreign [Mine] section and two
    // fields that the save must drop.
    Write(QStringLiteral("t.gtm"), "[Fields]\nOld=6\nGone=6\n[Mine]\nkey=value\n");
    TPasswordEntry entry;
    entry.Fields[0] = "New";
    entry.FieldTypes[0] = ftText;
    ASSERT_TRUE(FTemplates.Save(entry, QStringLiteral("T")));
    // Saving under "T" reuses t.gtm rather than creating a second file.
    EXPECT_EQ(FTemplates.List(), QStringList{QStringLiteral("t")}) << "the existing file is written";
    const QByteArray file = kvtest::ReadAll(FTemplates.Folder() + QStringLiteral("t.gtm"));
    EXPECT_FALSE(file.contains("Old="));
    EXPECT_TRUE(file.contains("[Mine]\nkey=value"));
}

TEST_F(GroupTemplatesTest, BadTemplatesAreRefusedAndNotListed) {
    struct TCase {
        const char* Name;
        QByteArray Content;
        TTemplateStatus Status;
    };
    // Each case is written as its own .gtm file and read back by name. The status shows which
    // check refused it: missing section, duplicate Login or Password, a type out of range, a
    // backslash in a name, or a name one character over the limit.
    const TCase cases[] = {
        {"Good", "[Fields]\nUser=0\nPass=1\nNotes=6\n", tsValid},
        {"No fields", "[Fields]\n[Default Values]\nx=1\n", tsNoFields},
        {"No section", "[Other]\nUser=0\n", tsNoFields},
        {"Two passwords", "[Fields]\nA=1\nB=1\n", tsTwoPasswords},
        {"Two logins", "[Fields]\nA=0\nB=6\nC=0\n", tsTwoLogins},
        {"Bad type", "[Fields]\nA=9\n", tsBadFieldType},
        {"Negative type", "[Fields]\nA=-1\n", tsBadFieldType},
        {"Backslash", "[Fields]\nA\\B=6\n", tsBadField},
        {"Long name", "[Fields]\n" + QByteArray(51, 'n') + "=6\n", tsBadField},
        {"Not a number", "[Fields]\nA=abc\n", tsValid}, // reads as type 0, as the INI default
        {"Binary", QByteArray("\x00\xFF[Fields\n=\n\x01", 11), tsNoFields},
    };
    for (const TCase& c : cases)
        Write(QString::fromLatin1(c.Name) + QStringLiteral(".gtm"), c.Content);
    // The valid header plus kMaxTemplateFileSize padding puts the file over the size limit, so it
    // is refused as unreadable even though its fields are fine.
    Write(QStringLiteral("Huge.gtm"), "[Fields]\nA=6\n" + QByteArray(kMaxTemplateFileSize, ';'));
    // A directory named like a template is unreadable rather than missing.
    QDir().mkpath(FTemplates.Folder() + QStringLiteral("Folder.gtm"));

    for (const TCase& c : cases) {
        TPasswordEntry entry;
        EXPECT_EQ(FTemplates.Read(QString::fromLatin1(c.Name), entry), c.Status) << c.Name;
        // A refused read leaves the entry without fields, so a caller cannot use a half-filled
        // layout.
        if (c.Status != tsValid) {
            EXPECT_EQ(entry.FieldCount(), 0) << c.Name;
        }
    }
    TPasswordEntry entry;
    EXPECT_EQ(FTemplates.Read(QStringLiteral("Huge"), entry), tsUnreadable);
    EXPECT_EQ(FTemplates.Read(QStringLiteral("Folder"), entry), tsUnreadable);
    EXPECT_EQ(FTemplates.Read(QStringLiteral("Missing"), entry), tsMissing);
    // A name holding a relative path is not resolved outside the folder.
    EXPECT_EQ(FTemplates.Read(QStringLiteral("../Templates/Good"), entry), tsMissing) << "no paths";
    // Only the two files that read as valid are listed.
    EXPECT_EQ(FTemplates.List(), (QStringList{QStringLiteral("Good"), QStringLiteral("Not a number")}));
}

// 25 fields are written but only the first kMaxFields are kept, so F19 is the last one read.
TEST_F(GroupTemplatesTest, TwentyFieldsAreRead) {
    QByteArray content = "[Fields]\n";
    for (int i = 0; i < 25; ++i)
        content += "F" + QByteArray::number(i) + "=6\n";
    Write(QStringLiteral("Many.gtm"), content);
    TPasswordEntry entry;
    ASSERT_TRUE(FTemplates.Load(QStringLiteral("Many"), entry));
    EXPECT_EQ(entry.FieldCount(), kMaxFields);
    EXPECT_EQ(entry.Fields[19], "F19");
}

TEST_F(GroupTemplatesTest, DefaultTemplateAndBuiltInFallback) {
    // With no default file, the built-in layout is a Login and a Password field with auto-fill
    // disabled.
    const TPasswordEntry builtIn = FTemplates.LoadDefault();
    EXPECT_EQ(builtIn.Fields[0], "Login");
    EXPECT_EQ(builtIn.FieldTypes[0], ftLogin);
    EXPECT_EQ(builtIn.Fields[1], "Password");
    EXPECT_EQ(builtIn.FieldTypes[1], ftPassword);
    EXPECT_EQ(builtIn.FieldCount(), 2);
    EXPECT_EQ(builtIn.AutoFill.AutoFillType, aftAutoFillDisabled);

    Write(QStringLiteral("Default template.gtm"), "[Fields]\nSite=2\n");
    EXPECT_EQ(FTemplates.LoadDefault().Fields[0], "Site") << "both spellings name one file";

    // A default template with two Password fields is invalid, so the built-in layout is used
    // instead.
    Write(QStringLiteral("Default template.gtm"), "[Fields]\nA=1\nB=1\n");
    EXPECT_EQ(FTemplates.LoadDefault().Fields[0], "Login");
    EXPECT_TRUE(FTemplates.Exists(FTemplates.DefaultTemplateName)) << "kept unless a group is being created";
    // Passing true marks a group being created, and then the invalid default file is deleted.
    EXPECT_EQ(FTemplates.LoadDefault(true).Fields[0], "Login");
    EXPECT_FALSE(FTemplates.Exists(FTemplates.DefaultTemplateName));
}

TEST_F(GroupTemplatesTest, TemplateNamesAndDelete) {
    // Empty or blank names, names with path or reserved characters, and a 252-character name are
    // all refused.
    for (const char* bad : {"", "   ", "a/b", "a\\b", "<x>", "say \"hi\"", "a|b", "a*", "why?", "c:d"})
        EXPECT_FALSE(TGroupTemplates::IsValidTemplateName(QString::fromUtf8(bad))) << bad;
    EXPECT_TRUE(TGroupTemplates::IsValidTemplateName(QStringLiteral("Web site (2)")));
    EXPECT_FALSE(TGroupTemplates::IsValidTemplateName(QString(252, QLatin1Char('x'))));

    Write(QStringLiteral("Gone.gtm"), "[Fields]\nA=6\n");
    // Deletion has to succeed even on a file its owner can only read; the name matches without
    // case, and a second delete reports failure.
    QFile::setPermissions(FTemplates.Folder() + QStringLiteral("Gone.gtm"), QFile::ReadOwner);
    EXPECT_TRUE(FTemplates.Delete(QStringLiteral("gone")));
    EXPECT_FALSE(QFileInfo::exists(FTemplates.Folder() + QStringLiteral("Gone.gtm")));
    EXPECT_FALSE(FTemplates.Delete(QStringLiteral("gone")));
}

// Checks that the five templates shipped in resources all list as valid, and spot-checks the
// e-mail account template's first field, a default value and its auto-fill script.
TEST(GroupTemplatesShippedTest, ShippedTemplatesAreValid) {
    const TGroupTemplates shipped(QStringLiteral(KORVANE_FIXTURES_DIR "/../../resources/Templates/"));
    const QStringList names = shipped.List();
    EXPECT_EQ(names.size(), 5);
    TPasswordEntry entry;
    ASSERT_TRUE(shipped.Load(QStringLiteral("e-mail account"), entry));
    EXPECT_EQ(entry.Fields[0], "E-mail");
    EXPECT_EQ(entry.FieldTypes[0], ftEmail);
    EXPECT_EQ(entry.DefaultValues[5], "993");
    EXPECT_EQ(entry.AutoFill.Script, "%Login%{Tab}%Password%{Enter}");
}

} // namespace
