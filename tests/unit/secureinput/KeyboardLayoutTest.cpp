/*
 * Tests reading keyboard layout INI files. A file has a [Common] section with Language and
 * KeyboartLayout and a [Buttons] section. In [Buttons], numbered keys hold a normal and a shifted
 * character, and btn entries hold captions. Key n lands in Keys[n-1]. ParseKeyboardLayout either
 * returns a layout or refuses the file with a status and a reason. WithFallback fills the gaps
 * from the built-in English layout. ListKeyboardLayouts and LoadLayoutInUse work on a folder of
 * such files and fall back to English.ini and then to the built-in layout. Also covered are
 * ShownCharacter, EscapeMnemonic and IsStoredLayout.
 */
#include "core/secureinput/KeyboardLayout.h"

#include "unit/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using kv::TLayoutStatus;

// The shipped layout files are found relative to the fixtures folder that the build passes in.
const QString kShippedLayouts = QStringLiteral(KORVANE_FIXTURES_DIR "/../../resources/Layouts/");

// Builds a minimal layout file. By default [Common] gives Language=Test, so only the [Buttons]
// lines vary.
QByteArray LayoutText(const QByteArray& buttons, const QByteArray& common = "Language=Test\nKeyboartLayout=T1\n") {
    return "[Common]\n" + common + "[Buttons]\n" + buttons;
}

// Caps Lock acts only where the two characters are a case pair, in either order, and Shift with
// Caps gives the opposite of Caps alone.
TEST(KeyboardLayoutTest, ShownCharacterFollowsShiftAndCaps) {
    struct TCase {
        QString Normal, Shifted;
        QString Plain, Shift, Caps, ShiftCaps;
    };
    const TCase cases[] = {
        {"a", "A", "a", "A", "A", "a"}, // a letter pair
        {"1", "!", "1", "!", "1", "!"}, // Caps leaves digits alone
        {QString::fromUtf8("ü"), QString::fromUtf8("Ü"), QString::fromUtf8("ü"), QString::fromUtf8("Ü"),
         QString::fromUtf8("Ü"), QString::fromUtf8("ü")}, // not only ASCII letters
        {QString::fromUtf8("ß"), "?", QString::fromUtf8("ß"), "?", QString::fromUtf8("ß"), "?"}, // "SS" is not "?"
        {"x", "x", "x", "x", "x", "x"}, // one character for both
        {"A", "a", "A", "a", "a", "A"}, // a pair written upper first
    };
    for (const TCase& c : cases) {
        const kv::TLayoutKey key{c.Normal, c.Shifted};
        EXPECT_EQ(kv::ShownCharacter(key, false, false), c.Plain) << qPrintable(c.Normal);
        EXPECT_EQ(kv::ShownCharacter(key, true, false), c.Shift) << qPrintable(c.Normal);
        EXPECT_EQ(kv::ShownCharacter(key, false, true), c.Caps) << qPrintable(c.Normal);
        EXPECT_EQ(kv::ShownCharacter(key, true, true), c.ShiftCaps) << qPrintable(c.Normal);
    }
}

// Each & is doubled, so it is shown literally instead of marking a shortcut letter.
TEST(KeyboardLayoutTest, EscapeMnemonicDoublesAmpersands) {
    EXPECT_EQ(kv::EscapeMnemonic(QStringLiteral("&")), QStringLiteral("&&"));
    EXPECT_EQ(kv::EscapeMnemonic(QStringLiteral("a&b&&")), QStringLiteral("a&&b&&&&"));
}

TEST(KeyboardLayoutTest, ShippedLayoutsReadWhole) {
    const kv::TLayoutReadResult english = kv::ReadKeyboardLayout(kShippedLayouts + QStringLiteral("English.ini"));
    ASSERT_TRUE(english.Ok()) << qPrintable(english.Detail);
    // The built-in last resort is the shipped default, key for key.
    EXPECT_EQ(english.Layout, kv::BuiltInEnglishLayout());
    // The menu caption is the language followed by the keyboard layout name in parentheses.
    EXPECT_EQ(english.Layout.MenuCaption(), QStringLiteral("English (US QWERTY)"));

    const kv::TLayoutReadResult german = kv::ReadKeyboardLayout(kShippedLayouts + QStringLiteral("German.ini"));
    ASSERT_TRUE(german.Ok()) << qPrintable(german.Detail);
    // Keys[12] is key 13 in the file.
    EXPECT_EQ(german.Layout.Keys[12], (kv::TLayoutKey{QString::fromUtf8("´"), "`"}));
    EXPECT_EQ(german.Layout.Keys[23], (kv::TLayoutKey{QString::fromUtf8("ü"), QString::fromUtf8("Ü")}));
    // Captions are indexed by the lfk values, one per function key.
    EXPECT_EQ(german.Layout.Captions[kv::lfkBackSpace], QString::fromUtf8("Rück"));
}

TEST(KeyboardLayoutTest, MissingValuesStayEmptyAndFallBack) {
    // Key 2 absent, key 3 empty, key 4 the error marker, key 5 one character beyond the BMP,
    // key 13 an "=" that the INI split must keep.
    const QByteArray text = LayoutText("1="
                                       "\xC3\xA4\xC3\x84"
                                       "\n3=\n4=*#Error#*\n5=\xF0\x9F\x98\x80\n13==+\n"
                                       "btnTab=\nbtnEnter=OK\n");
    const kv::TLayoutReadResult read = kv::ParseKeyboardLayout(text);
    ASSERT_TRUE(read.Ok()) << qPrintable(read.Detail);
    const kv::TKeyboardLayout& layout = read.Layout;
    // Two characters give the normal and shifted values in order.
    EXPECT_EQ(layout.Keys[0], (kv::TLayoutKey{QString::fromUtf8("ä"), QString::fromUtf8("Ä")}));
    EXPECT_TRUE(layout.Keys[1].IsEmpty());
    EXPECT_TRUE(layout.Keys[2].IsEmpty());
    EXPECT_TRUE(layout.Keys[3].IsEmpty());
    // A character outside the BMP is two UTF-16 units but still counts as one character, and a
    // single character fills both values.
    EXPECT_EQ(layout.Keys[4].Normal, QString::fromUtf8("\xF0\x9F\x98\x80"));
    EXPECT_EQ(layout.Keys[4].Shifted, layout.Keys[4].Normal);
    EXPECT_EQ(layout.Keys[12], (kv::TLayoutKey{"=", "+"}));

    // The merge keeps the file's own language and filled values and takes only the empty keys and
    // captions from the built-in layout.
    const kv::TKeyboardLayout merged = kv::WithFallback(layout, kv::BuiltInEnglishLayout());
    EXPECT_EQ(merged.Language, QStringLiteral("Test"));
    EXPECT_EQ(merged.Keys[0], layout.Keys[0]);
    EXPECT_EQ(merged.Keys[1], (kv::TLayoutKey{"1", "!"}));
    EXPECT_EQ(merged.Keys[3], (kv::TLayoutKey{"3", "#"}));
    // btnTab was present but empty, so it falls back just as an absent caption does.
    EXPECT_EQ(merged.Captions[kv::lfkTab], QStringLiteral("Tab"));
    EXPECT_EQ(merged.Captions[kv::lfkEnter], QStringLiteral("OK"));
    EXPECT_EQ(merged.Captions[kv::lfkCapsLock], QStringLiteral("Caps Lock"));
}

// Each refused file gives a status, a non-empty reason and an all-default layout, never a partly
// read one.
TEST(KeyboardLayoutTest, BadFilesAreRefusedWithAReason) {
    struct TCase {
        const char* Name;
        QByteArray Text;
        TLayoutStatus Status;
    };
    const TCase cases[] = {
        {"empty", QByteArray(), TLayoutStatus::lsNotLayout},
        {"binary", QByteArray("\x00\x01\x02\xFF", 4), TLayoutStatus::lsNotLayout},
        {"no buttons", "[Common]\nLanguage=X\n", TLayoutStatus::lsNotLayout},
        {"no language", LayoutText("1=aA\n", "KeyboartLayout=X\n"), TLayoutStatus::lsNotLayout},
        {"three characters", LayoutText("14=abc\n"), TLayoutStatus::lsBadKey},
        {"control character", LayoutText("14=a\x01\n"), TLayoutStatus::lsBadKey},
        {"DEL", LayoutText("47=\x7F\n"), TLayoutStatus::lsBadKey},
        {"long caption", LayoutText("btnEnter=" + QByteArray(25, 'E') + "\n"), TLayoutStatus::lsBadCaption},
        {"caption control", LayoutText("btnTab=T\x1B[2J\n"), TLayoutStatus::lsBadCaption},
        {"long name", LayoutText("1=aA\n", "Language=" + QByteArray(65, 'L') + "\n"), TLayoutStatus::lsBadName},
        {"too large", LayoutText("1=aA\n") + QByteArray(kv::kMaxLayoutFileSize, ';'), TLayoutStatus::lsTooLarge},
    };
    for (const TCase& c : cases) {
        const kv::TLayoutReadResult read = kv::ParseKeyboardLayout(c.Text);
        EXPECT_EQ(read.Status, c.Status) << c.Name;
        EXPECT_FALSE(read.Detail.isEmpty()) << c.Name;
        EXPECT_EQ(read.Layout, kv::TKeyboardLayout()) << c.Name << ": a refused file yields nothing";
    }
    // The limits themselves are accepted.
    EXPECT_TRUE(kv::ParseKeyboardLayout(LayoutText("btnEnter=" + QByteArray(24, 'E') + "\n")).Ok());
    EXPECT_TRUE(kv::ParseKeyboardLayout(LayoutText("1=aA\n", "Language=" + QByteArray(64, 'L') + "\n")).Ok());
}

// A layouts folder with the shipped default and files of the test's choice.
class KeyboardLayoutFolderTest : public ::testing::Test {
protected:
    // Each test starts with the shipped English and German files in a fresh temporary folder.
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        ASSERT_TRUE(QFile::copy(kShippedLayouts + QStringLiteral("English.ini"), Path("English.ini")));
        ASSERT_TRUE(QFile::copy(kShippedLayouts + QStringLiteral("German.ini"), Path("German.ini")));
    }
    QString Path(const char* name) const { return FDir.filePath(QLatin1String(name)); }
    // The folder is passed with a trailing slash, as the layout functions receive it.
    QString Folder() const { return FDir.path() + QLatin1Char('/'); }

    QTemporaryDir FDir;
};

// Only files ending in .ini, in any case, are listed. A folder named folder.ini and a .txt file
// are left out, and names sort without regard to case, so broken.INI comes first.
TEST_F(KeyboardLayoutFolderTest, ListsIniFilesSortedWithTheirStatus) {
    kvtest::WriteAll(Path("broken.INI"), LayoutText("1=abc\n"));
    kvtest::WriteAll(Path("French.ini"), LayoutText("1=aA\n", "Language=French\nKeyboartLayout=AZERTY\n"));
    kvtest::WriteAll(Path("notes.txt"), LayoutText("1=aA\n"));
    ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("folder.ini")));

    const QList<kv::TLayoutFile> files = kv::ListKeyboardLayouts(Folder());
    QStringList names;
    for (const kv::TLayoutFile& file : files)
        names.append(file.FileName);
    EXPECT_EQ(names, QStringList({"broken.INI", "English.ini", "French.ini", "German.ini"}));
    ASSERT_EQ(files.size(), 4);
    EXPECT_EQ(files[0].Status, TLayoutStatus::lsBadKey);
    // A refused file is still listed, with its status and an empty language.
    EXPECT_TRUE(files[0].Language.isEmpty());
    EXPECT_EQ(files[2].MenuCaption, QStringLiteral("French (AZERTY)"));
    EXPECT_EQ(files[3].MenuCaption, QStringLiteral("German (QWERTZ)"));
}

TEST_F(KeyboardLayoutFolderTest, LayoutInUseFallsBackToTheDefault) {
    kvtest::WriteAll(Path("Broken.ini"), LayoutText("14=abc\n"));
    // Lacks KeyboartLayout and most keys, yet still loads as lsOk.
    kvtest::WriteAll(Path("Partial.ini"), LayoutText("1=xX\nbtnEnter=Go\n", "Language=Partial\n"));
    struct TCase {
        QString Stored;
        QString FileName;
        TLayoutStatus Status;
        QString Key1;
    };
    const TCase cases[] = {
        {"german.ini", "German.ini", TLayoutStatus::lsOk, QStringLiteral("^")}, // found without regard to case
        {"Partial.ini", "Partial.ini", TLayoutStatus::lsOk, "x"},
        {"english.ini", "English.ini", TLayoutStatus::lsOk, "`"},
        {"Missing.ini", "English.ini", TLayoutStatus::lsMissing, "`"},
        {"Broken.ini", "English.ini", TLayoutStatus::lsBadKey, "`"},
        {"../Layouts/German.ini", "English.ini", TLayoutStatus::lsMissing, "`"}, // only bare names
        {"", "English.ini", TLayoutStatus::lsMissing, "`"},
    };
    for (const TCase& c : cases) {
        const kv::TLayoutInUse inUse = kv::LoadLayoutInUse(Folder(), c.Stored);
        EXPECT_EQ(inUse.FileName, c.FileName) << qPrintable(c.Stored);
        EXPECT_EQ(inUse.Status, c.Status) << qPrintable(c.Stored);
        EXPECT_EQ(inUse.Layout.Keys[0].Normal, c.Key1) << qPrintable(c.Stored);
        // Whatever was loaded, the fallback leaves no key and no caption empty.
        for (const kv::TLayoutKey& key : inUse.Layout.Keys)
            EXPECT_FALSE(key.IsEmpty()) << qPrintable(c.Stored) << ": every key filled";
        for (const QString& caption : inUse.Layout.Captions)
            EXPECT_FALSE(caption.isEmpty()) << qPrintable(c.Stored) << ": every caption filled";
    }
    const kv::TLayoutInUse partial = kv::LoadLayoutInUse(Folder(), QStringLiteral("Partial.ini"));
    // Partial keeps its own key 1 and Enter caption but takes key 2 from the default.
    EXPECT_EQ(partial.Layout.Keys[1], (kv::TLayoutKey{"1", "!"}));
    EXPECT_EQ(partial.Layout.Captions[kv::lfkEnter], QStringLiteral("Go"));
}

TEST_F(KeyboardLayoutFolderTest, WithoutTheDefaultFileTheBuiltInLayoutServes) {
    ASSERT_TRUE(QFile::remove(Path("English.ini")));
    const kv::TLayoutInUse inUse = kv::LoadLayoutInUse(Folder(), QStringLiteral("Missing.ini"));
    // With English.ini gone as well, the layout in use is exactly the built-in one.
    EXPECT_EQ(inUse.Layout, kv::BuiltInEnglishLayout());
}

// The stored file must be the language name plus .ini, compared without regard to case. An empty
// language does not match a bare ".ini".
TEST(KeyboardLayoutTest, StoredLayoutIsTheLanguageNameWithIni) {
    EXPECT_TRUE(kv::IsStoredLayout(QStringLiteral("English"), QStringLiteral("english.ini")));
    EXPECT_TRUE(kv::IsStoredLayout(QStringLiteral("German"), QStringLiteral("German.INI")));
    EXPECT_FALSE(kv::IsStoredLayout(QStringLiteral("German"), QStringLiteral("Deutsch.ini")));
    EXPECT_FALSE(kv::IsStoredLayout(QString(), QStringLiteral(".ini")));
}

} // namespace
