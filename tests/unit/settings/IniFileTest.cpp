/*
 * Checks TIniFile: lookup of sections and keys in any case, reads of strings, integers and
 * booleans with defaults, handling of byte order marks and of repeated sections and keys, writes
 * that keep the existing order and spelling, and loading from disk, where a file that is not valid
 * UTF-8 is read as Latin-1 and a missing file leaves the object empty.
 */
#include "core/settings/IniFile.h"

#include "unit/TestSupport.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(IniFileTest, ReadsSectionsAndKeysWithoutRegardToCase) {
    // The leading byte order mark and the ';' comment are skipped, blanks around keys and values
    // are trimmed, a line without '=' is ignored, and only the first '=' splits key from value, as
    // the Path entry shows.
    const TIniFile ini = TIniFile::FromBytes("\xEF\xBB\xBF; comment\r\n[Common]\r\n  Language = deu.lng  \r\n"
                                             "AutoLockInterval=300\r\nno equals sign here\r\n"
                                             "[view]\nWebStyle=1\nStayOnTop=-1\nToolbarEnabled=0\nFlat=yes\n"
                                             "Path=/home/a=b/c\n");
    EXPECT_EQ(ini.ReadString(QStringLiteral("COMMON"), QStringLiteral("language")), QStringLiteral("deu.lng"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Common"), QStringLiteral("AutoLockInterval"), 0), 300);
    EXPECT_EQ(ini.ReadString(QStringLiteral("View"), QStringLiteral("Path")), QStringLiteral("/home/a=b/c"));
    struct Case {
        const char* key;
        bool defaultValue;
        bool expected;
    };
    // Any nonzero integer, -1 included, reads as true and 0 as false; a value that is not a
    // number, such as "yes", gives the default.
    const Case bools[] = {{"WebStyle", false, true}, {"StayOnTop", false, true}, {"ToolbarEnabled", true, false},
                          {"Flat", true, true},      {"Flat", false, false},     {"Missing", true, true}};
    for (const Case& c : bools)
        EXPECT_EQ(ini.ReadBool(QStringLiteral("View"), QString::fromLatin1(c.key), c.defaultValue), c.expected)
            << c.key;
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("View"), QStringLiteral("Flat"), 42), 42) << "not a number: default";
    EXPECT_EQ(ini.ReadString(QStringLiteral("Nowhere"), QStringLiteral("x"), QStringLiteral("d")), QStringLiteral("d"));
    // Keys come back in file order with the spelling from the file, not the one used for the
    // lookup.
    EXPECT_EQ(ini.Keys(QStringLiteral("Common")),
              QStringList({QStringLiteral("Language"), QStringLiteral("AutoLockInterval")}));
}

TEST(IniFileTest, RepeatedSectionsAndKeysKeepTheFirstValue) {
    // The later [a] merges into A: the repeated key keeps its first value and the new key is
    // added.
    const TIniFile ini = TIniFile::FromBytes("[A]\nk=first\n[B]\nx=1\n[a]\nK=second\nother=2\n");
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("k")), QStringLiteral("first"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("A"), QStringLiteral("other")), QStringLiteral("2"));
    // Sections lists each section once, in the order it first appears.
    EXPECT_EQ(ini.Sections(), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
}

TEST(IniFileTest, ByteOrderMarksInsideTheTextAreBlanks) {
    // Files joined together carry a mark in the middle; a key must not keep it, since a key
    // written back at the start of a text would lose it and read differently.
    const TIniFile ini = TIniFile::FromBytes("[Fields]\n\xEF\xBB\xBFLogin=0\n\xEF\xBB\xBF[Second]\nx=1\n");
    EXPECT_EQ(ini.Keys(QStringLiteral("Fields")), QStringList{QStringLiteral("Login")});
    EXPECT_EQ(ini.ReadString(QStringLiteral("Second"), QStringLiteral("x")), QStringLiteral("1"));
    // Writing out and reading back gives the same bytes, so no mark reappears in a key.
    EXPECT_EQ(TIniFile::FromBytes(ini.ToBytes()).ToBytes(), ini.ToBytes());
}

TEST(IniFileTest, WritesBackInOrder) {
    TIniFile ini = TIniFile::FromBytes("[Common]\nLanguage=eng.lng\nMinimizeOnLogin=0\n[Tray]\nShow=1\n");
    // Matching ignores case, but the stored key keeps its original spelling; a new key goes to the
    // end of its section.
    ini.WriteBool(QStringLiteral("common"), QStringLiteral("minimizeonlogin"), true);
    ini.WriteInteger(QStringLiteral("Common"), QStringLiteral("AutoLockInterval"), 60);
    // The line break in the value is stored as a blank, so the value stays on one line of the
    // file.
    ini.WriteString(QStringLiteral("New"), QStringLiteral("Text"), QStringLiteral("two\nlines"));
    ini.DeleteKey(QStringLiteral("Tray"), QStringLiteral("show"));
    // Deleting the last key leaves an empty section header, and a blank line separates sections.
    EXPECT_EQ(ini.ToBytes(), QByteArray("[Common]\nLanguage=eng.lng\nMinimizeOnLogin=1\nAutoLockInterval=60\n\n"
                                        "[Tray]\n\n[New]\nText=two lines\n"));
    ini.EraseSection(QStringLiteral("TRAY"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Tray")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("New"), QStringLiteral("text")), QStringLiteral("two lines"));
}

TEST(IniFileTest, FilesRoundTripAndBrokenOnesReadAsEmptyOrLatin1) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Korvex.ini"));
    TIniFile missing;
    EXPECT_FALSE(missing.Load(path));
    EXPECT_TRUE(missing.Sections().isEmpty());

    TIniFile ini;
    // Text outside Latin-1 survives a save and reload unchanged.
    ini.WriteString(QStringLiteral("Common"), QStringLiteral("Hint"), QStringLiteral("K\u00e4se \u2116 5"));
    ASSERT_TRUE(ini.Save(path));
    TIniFile loaded;
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_EQ(loaded.ReadString(QStringLiteral("Common"), QStringLiteral("Hint")),
              QStringLiteral("K\u00e4se \u2116 5"));

    // These bytes are not valid UTF-8, so the file is read as Latin-1, and the unfinished header
    // with no closing bracket adds no section.
    kvtest::WriteAll(path, "[Common]\nName=Gr\xFC\xDF"
                           "e\n[Trunc");
    ASSERT_TRUE(loaded.Load(path));
    EXPECT_EQ(loaded.ReadString(QStringLiteral("Common"), QStringLiteral("Name")), QStringLiteral("Gr\u00fc\u00df"
                                                                                                  "e"));
    EXPECT_EQ(loaded.Sections(), QStringList{QStringLiteral("Common")});
}

} // namespace
} // namespace kv
