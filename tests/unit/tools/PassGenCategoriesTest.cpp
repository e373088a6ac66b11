/*
 * Checks the password-generator category tree. A default TPassGenTree holds ten built-in nodes:
 * four top-level category folders, with three strength entries under Random and three under
 * Template. User folders and entries can be added, renamed or removed, but built-ins cannot. Store
 * and Load carry the tree through a TIniFile, and a damaged file is repaired on load.
 * GenerateForCategory then reads that INI directly and produces a password for the node at a given
 * index.
 */
#include "core/tools/PassGenCategories.h"

#include "core/settings/Language.h"
#include "unit/TestSupport.h"
#include "unit/tools/ScriptedRandom.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv;

namespace {

class PassGenCategoriesTest : public ::testing::Test {
protected:
    // Installs an English TLanguage as the global language before each test, and TearDown clears
    // it so no test sees another test's language object.
    void SetUp() override {
        auto language = std::make_shared<TLanguage>(QStringLiteral(KORVANE_STAGE_DIR "/Language"));
        language->SetDefaultLanguage(TLanguage::EnglishFile);
        SetLanguage(language);
    }
    void TearDown() override { SetLanguage(nullptr); }

    // Holds the dictionary files written by the generation test; it is deleted with the fixture.
    QTemporaryDir FDir;
};

TEST_F(PassGenCategoriesTest, BuiltInTreeIsStoredAndReadBack) {
    TPassGenTree tree;
    // A fresh tree always starts with exactly the ten built-ins, in the order of the table below.
    ASSERT_EQ(tree.Count(), 10);
    const struct {
        const char* Name;
        // RecordType 0 marks a folder and 1 an entry; ParentIndex is a position in this table, or
        // -1 for a top-level node.
        int RecordType, ItemType, Category, ParentIndex;
    } expected[] = {{"Random", 0, 1, 0, -1}, {"Strong", 1, 5, 0, 0},      {"Medium", 1, 6, 0, 0},
                    {"Low", 1, 7, 0, 0},     {"Dictionary", 0, 2, 1, -1}, {"Template", 0, 3, 2, -1},
                    {"Strong", 1, 8, 2, 5},  {"Medium", 1, 9, 2, 5},      {"Low", 1, 10, 2, 5},
                    {"Keyword", 0, 4, 3, -1}};
    for (int i = 0; i < 10; ++i) {
        const TPassGenNode& node = tree.Node(i);
        EXPECT_EQ(node.Name, QLatin1String(expected[i].Name)) << i;
        EXPECT_EQ(node.RecordType, expected[i].RecordType) << i;
        EXPECT_EQ(node.ItemType, expected[i].ItemType) << i;
        EXPECT_EQ(node.Category, expected[i].Category) << i;
        // Parent holds the parent's ItemId, not its index, so the expected index is turned into
        // that node's ItemId before comparing.
        EXPECT_EQ(node.Parent, expected[i].ParentIndex < 0 ? -1 : tree.Node(expected[i].ParentIndex).ItemId) << i;
        // Only the range of ItemId is fixed, not its value, so the test checks 0..99999 rather
        // than exact ids.
        EXPECT_GE(node.ItemId, 0);
        EXPECT_LE(node.ItemId, 99999);
    }

    // A user folder with an entry of each storable mode survives a store and a load.
    TPassGenSettings words;
    words.DictionaryType = wcWordDelimiterWord;
    // A delimiter and a dictionary path containing a space both have to survive the INI text
    // format unchanged.
    words.Delimiter = QStringLiteral("#9");
    words.FromWord = 10;
    words.ToWord = 12;
    words.Dictionaries = {{kBasicDictionary, 300}, {QStringLiteral("/home/u/my words.dic"), 20}};
    TPassGenSettings random;
    random.LettersPer = 50;
    random.DigitsPer = 25;
    random.SpecialPer = 25;
    random.Custom = true;
    random.Include = QStringLiteral("\u00e9\u2116");
    random.Exclude = QStringLiteral("xy");
    random.ListCount = 500;
    const TRandomUniform source = SecureRandomUniform();
    // The tree has no "New folder" yet, so NewFolderName gives "New folder1"; the new folder is
    // appended at index 10, "Mine" at 11 and "Words" at 12.
    const int folder = tree.AddFolder(tree.NewFolderName(QStringLiteral("New folder")), -1, pgcRandom, source);
    const int folderId = tree.Node(folder).ItemId;
    tree.AddEntry(QStringLiteral("Mine"), folderId, pgcRandom, random, source);
    tree.AddEntry(QStringLiteral("Words"), -1, pgcDictionary, words, source);

    TIniFile ini;
    ini.WriteString(QStringLiteral("Options"), QStringLiteral("Language"), QStringLiteral("eng.lng"));
    // A stray PassGen40 section and an unrelated Options key are planted first; after Store the
    // count is 13, matching the tree, and the Options value is untouched.
    ini.WriteString(QStringLiteral("PassGen40"), QStringLiteral("Name"), QStringLiteral("stale"));
    tree.Store(ini);
    EXPECT_EQ(TPassGenTree::StoredSectionCount(ini), 13);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Options"), QStringLiteral("Language")), QStringLiteral("eng.lng"));

    TPassGenTree loaded;
    // Going through ToBytes and FromBytes checks the serialized text itself, not just the
    // in-memory object; Load reports true for a complete file.
    EXPECT_TRUE(loaded.Load(TIniFile::FromBytes(ini.ToBytes())));
    ASSERT_EQ(loaded.Count(), 13);
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(loaded.Node(i).ItemId, tree.Node(i).ItemId) << i;
        EXPECT_EQ(loaded.Node(i).Parent, tree.Node(i).Parent) << i;
        EXPECT_EQ(loaded.Node(i).Name, tree.Node(i).Name) << i;
    }
    EXPECT_EQ(loaded.Node(10).Name, QStringLiteral("New folder1"));
    // The loaded tree already has "New folder1", so the next free name is "New folder2".
    EXPECT_EQ(loaded.NewFolderName(QStringLiteral("New folder")), QStringLiteral("New folder2"));
    EXPECT_EQ(loaded.SettingsOf(11), random);
    EXPECT_EQ(loaded.SettingsOf(12).Dictionaries, words.Dictionaries);
    EXPECT_EQ(loaded.SettingsOf(12).Delimiter, words.Delimiter);
    // The built-in Strong random entry keeps its default length of 32, the same length that
    // GenerateForCategory returns for index 1 below.
    EXPECT_EQ(loaded.SettingsOf(1).FromPass, 32);
}

TEST_F(PassGenCategoriesTest, BuiltInNodesCannotChangeAndRemovalTakesTheSubtree) {
    TPassGenTree tree;
    const TRandomUniform source = SecureRandomUniform();
    // Remove, Rename and Overwrite all refuse built-in nodes and return false.
    EXPECT_FALSE(tree.Remove(0));
    EXPECT_FALSE(tree.Rename(1, QStringLiteral("x")));
    EXPECT_FALSE(tree.Overwrite(1, TPassGenSettings()));
    const int outer = tree.AddFolder(QStringLiteral("outer"), -1, pgcRandom, source);
    const int inner = tree.AddFolder(QStringLiteral("inner"), tree.Node(outer).ItemId, pgcRandom, source);
    tree.AddEntry(QStringLiteral("deep"), tree.Node(inner).ItemId, pgcRandom, {}, source);
    tree.AddEntry(QStringLiteral("kept"), -1, pgcTemplate, {}, source);
    // Ten built-ins plus outer, inner, deep and kept make 14 nodes; removing outer also takes
    // inner and deep, which leaves 11, and kept moves down to index 10.
    EXPECT_TRUE(tree.Remove(outer));
    ASSERT_EQ(tree.Count(), 11);
    EXPECT_EQ(tree.Node(10).Name, QStringLiteral("kept"));

    // Filling up to kMaxNodes must succeed; past that limit both AddFolder and AddEntry return -1.
    while (tree.Count() < TPassGenTree::kMaxNodes)
        ASSERT_GE(tree.AddFolder(QStringLiteral("f"), -1, pgcRandom, source), 0);
    EXPECT_EQ(tree.AddFolder(QStringLiteral("one too many"), -1, pgcRandom, source), -1);
    EXPECT_EQ(tree.AddEntry(QStringLiteral("one too many"), -1, pgcRandom, {}, source), -1);
}

// The INI holds only one user entry, whose Parent id 12345 matches no node, and none of the
// built-ins.
TEST_F(PassGenCategoriesTest, DamagedBuiltInsAreRepairedAndUserNodesKept) {
    TIniFile ini;
    ini.WriteString(QStringLiteral("PassGen0"), QStringLiteral("Name"), QStringLiteral("mine"));
    ini.WriteInteger(QStringLiteral("PassGen0"), QStringLiteral("RecordType"), 1);
    ini.WriteInteger(QStringLiteral("PassGen0"), QStringLiteral("ItemId"), 77);
    ini.WriteInteger(QStringLiteral("PassGen0"), QStringLiteral("Parent"), 12345);
    TPassGenTree tree;
    // Load returns false because the built-ins were missing. It still rebuilds them at indices
    // 0..9 and appends the user entry after them.
    EXPECT_FALSE(tree.Load(ini));
    ASSERT_EQ(tree.Count(), 11);
    EXPECT_EQ(tree.Node(0).ItemType, pitRandomFolder);
    EXPECT_EQ(tree.Node(10).Name, QStringLiteral("mine"));
    EXPECT_EQ(tree.Node(10).Parent, -1); // its parent does not exist
}

TEST_F(PassGenCategoriesTest, GeneratesFromStoredCategories) {
    const QString dictionary = FDir.filePath(QStringLiteral("pets.dic"));
    kvtest::WriteAll(dictionary, "cat dog\n");
    TPassGenTree tree;
    const TRandomUniform source = SecureRandomUniform();
    TPassGenSettings random;
    random.LettersPer = 0;
    random.DigitsPer = 100;
    // With Custom off, the Include list and CustomPer are not used, so all 12 characters come from
    // the 100% digit share.
    random.FromPass = random.ToPass = 12;
    random.Custom = false; // the include list is then ignored
    random.Include = QStringLiteral("x");
    random.CustomPer = 100;
    tree.AddEntry(QStringLiteral("digits"), -1, pgcRandom, random, source); // 10
    TPassGenSettings words;
    words.FromWord = words.ToWord = 6;
    words.Dictionaries = {{dictionary, 100}};
    tree.AddEntry(QStringLiteral("pets"), -1, pgcDictionary, words, source); // 11
    words.Dictionaries = {{kBasicDictionary, 100}};
    tree.AddEntry(QStringLiteral("basic"), -1, pgcDictionary, words, source); // 12
    TPassGenSettings templ;
    templ.Template = QStringLiteral("ZZ");
    templ.CustomSymbols = QStringLiteral("q");
    tree.AddEntry(QStringLiteral("qq"), -1, pgcTemplate, templ, source); // 13
    TIniFile ini;
    tree.Store(ini);
    // A hand-written section for index 14 gives a dictionary entry that has a dictionaries path
    // and nothing else; generation for it must yield nothing.
    ini.WriteString(QStringLiteral("PassGen14"), QStringLiteral("Name"), QStringLiteral("bad words"));
    ini.WriteInteger(QStringLiteral("PassGen14"), QStringLiteral("RecordType"), 1);
    ini.WriteInteger(QStringLiteral("PassGen14"), QStringLiteral("Category"), 1);
    ini.WriteString(QStringLiteral("PassGen14"), QStringLiteral("DictionariesPath"), dictionary);

    // GenerateForCategory is given this file as the path for kBasicDictionary, which is why the
    // "basic" entry draws owl or bee.
    const QString builtIn = FDir.filePath(QStringLiteral("builtin.dic"));
    kvtest::WriteAll(builtIn, "owl bee\n");
    // The built-in random Strong, Medium and Low entries give 32, 16 and 8 characters, and the
    // template Strong entry (index 6) gives 31.
    EXPECT_EQ(GenerateForCategory(ini, 1, source, builtIn).size(), 32);
    EXPECT_EQ(GenerateForCategory(ini, 2, source, builtIn).size(), 16);
    EXPECT_EQ(GenerateForCategory(ini, 8, source, builtIn).size(), 8);
    EXPECT_EQ(GenerateForCategory(ini, 6, source, builtIn).size(), 31);
    EXPECT_TRUE(GenerateForCategory(ini, 0, source, builtIn).isEmpty()); // a folder
    EXPECT_TRUE(GenerateForCategory(ini, 99, source, builtIn).isEmpty());
    const QString digits = GenerateForCategory(ini, 10, source, builtIn);
    EXPECT_EQ(digits.size(), 12);
    EXPECT_FALSE(digits.contains(u'x'));
    const QString pets = GenerateForCategory(ini, 11, source, builtIn);
    // Six letters from a pool of two 3-letter words means two words, and a word may be drawn
    // twice.
    EXPECT_TRUE(pets == QStringLiteral("catdog") || pets == QStringLiteral("dogcat") ||
                pets == QStringLiteral("catcat") || pets == QStringLiteral("dogdog"))
        << pets.toStdString();
    const QString basic = GenerateForCategory(ini, 12, source, builtIn);
    EXPECT_TRUE(basic.contains(QStringLiteral("owl")) || basic.contains(QStringLiteral("bee"))) << basic.toStdString();
    // In a template, "Z" draws from the custom symbols, so with only "q" available "ZZ" always
    // gives "qq".
    EXPECT_EQ(GenerateForCategory(ini, 13, source, builtIn), QStringLiteral("qq"));
    EXPECT_TRUE(GenerateForCategory(ini, 14, source, builtIn).isEmpty()); // one part only
}

} // namespace
