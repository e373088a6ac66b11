/*
 * Exercises the language lookup against copies of fixture files. It covers the fallback from
 * current to default to English, which file names may be opened, when a file is parsed again, and
 * how files are listed and named. It also covers the process-wide instance behind the free
 * GetText. Each fixture test works in its own temporary copy, so a test can rewrite or add files.
 */
#include "core/settings/Language.h"

#include "unit/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kFixtures = QStringLiteral(KORVANE_FIXTURES_DIR "/language/");

// A copy of the language fixtures in a folder the test may change.
class LanguageTest : public ::testing::Test {
protected:
    // Copies every fixture file into a fresh Language folder; the ASSERTs stop the test on a
    // failed copy rather than let it compare against missing files.
    void SetUp() override {
        ASSERT_TRUE(FTemp.isValid());
        FFolder = FTemp.path() + QStringLiteral("/Language/");
        ASSERT_TRUE(QDir().mkpath(FFolder));
        for (const QString& name : QDir(kFixtures).entryList(QDir::Files))
            ASSERT_TRUE(QFile::copy(kFixtures + name, FFolder + name));
    }

    QTemporaryDir FTemp;
    QString FFolder;
};

// Section and key match without regard to case. A key absent from all three files, or an unknown
// section, yields ErrorMarker rather than an empty string.
TEST_F(LanguageTest, GetTextFallsBackFromCurrentToDefaultToEnglish) {
    kv::TLanguage language(FFolder);
    language.SetDefaultLanguage(QStringLiteral("fra.lng"));
    language.SetCurrentLanguage(QStringLiteral("deu.lng"));
    const struct {
        const char* Section;
        const char* Key;
        QString Expected;
    } cases[] = {
        {"Global", "msgInCurrent", QStringLiteral("Deutsch aktuell")},
        {"global", "MSGINCURRENT", QStringLiteral("Deutsch aktuell")},
        {"Global", "msgInDefault", QStringLiteral("Français défaut")},
        {"Global", "msgOnlyEnglish", QStringLiteral("Only in English")},
        {"Global", "msgLines", QStringLiteral("First\rSecond ")},
        {"Global", "msgBlanks", QStringLiteral("  padded  ")},
        {"Global", "msgNowhere", kv::TLanguage::ErrorMarker},
        {"NoSuchSection", "msgInCurrent", kv::TLanguage::ErrorMarker},
    };
    for (const auto& c : cases)
        EXPECT_EQ(language.GetText(QLatin1String(c.Section), QLatin1String(c.Key)), c.Expected)
            << c.Section << "/" << c.Key;
}

// With no current language set, CurrentLanguage reports the default file, and that file's texts
// answer first.
TEST_F(LanguageTest, EmptyCurrentLanguageMeansTheDefault) {
    kv::TLanguage language(FFolder);
    language.SetDefaultLanguage(QStringLiteral("fra.lng"));
    EXPECT_EQ(language.CurrentLanguage(), QStringLiteral("fra.lng"));
    EXPECT_EQ(language.GetText(QStringLiteral("Global"), QStringLiteral("msgInCurrent")),
              QStringLiteral("Français actuel"));
    // Without any language set, English still answers.
    kv::TLanguage bare(FFolder);
    EXPECT_EQ(bare.GetText(QStringLiteral("Global"), QStringLiteral("msgInCurrent")),
              QStringLiteral("English current"));
}

TEST_F(LanguageTest, MissingFilesAndForeignNamesReadAsEmpty) {
    kv::TLanguage language(FFolder);
    // A name that leaves the folder must not be opened, even when it names a real file.
    const QString outside = FTemp.path() + QStringLiteral("/evil.lng");
    // The copy gives "../evil.lng" and the absolute path a real file to reach, so they fail
    // because of the name and not because nothing is there.
    QFile::copy(FFolder + QStringLiteral("deu.lng"), outside);
    // Every rejected name, the empty one included, falls back to the English text instead of
    // failing the lookup.
    for (const QString& name : {QStringLiteral("missing.lng"), QStringLiteral("../evil.lng"), outside,
                                QStringLiteral("deu.ini"), QStringLiteral(".lng"), QString()}) {
        language.SetCurrentLanguage(name);
        EXPECT_EQ(language.GetText(QStringLiteral("Global"), QStringLiteral("msgInCurrent")),
                  QStringLiteral("English current"))
            << qPrintable(name);
        EXPECT_FALSE(language.FileExists(name)) << qPrintable(name);
    }
    EXPECT_TRUE(language.FileExists(QStringLiteral("DEU.LNG"))); // names match without regard to case
}

TEST_F(LanguageTest, FilesAreParsedOnceAndReadAgainWhenTheLanguageChanges) {
    kv::TLanguage language(FFolder);
    language.SetCurrentLanguage(QStringLiteral("deu.lng"));
    const QString section = QStringLiteral("Global");
    const QString key = QStringLiteral("msgInCurrent");
    ASSERT_EQ(language.GetText(section, key), QStringLiteral("Deutsch aktuell"));
    // The file on disk changes, but the cached parse keeps answering until the current language is
    // set again. Switching away and back parses the file anew.
    kvtest::WriteAll(FFolder + QStringLiteral("deu.lng"), "[Global]\nmsgInCurrent=Neu\n");
    EXPECT_EQ(language.GetText(section, key), QStringLiteral("Deutsch aktuell"));
    language.SetCurrentLanguage(QStringLiteral("fra.lng"));
    language.SetCurrentLanguage(QStringLiteral("deu.lng"));
    EXPECT_EQ(language.GetText(section, key), QStringLiteral("Neu"));
}

TEST_F(LanguageTest, ListsLanguageFilesAndTheLanguagesOfThisProduct) {
    // A folder named like a language file, and a .txt file, must both be left out of the listing.
    ASSERT_TRUE(QDir().mkpath(FFolder + QStringLiteral("folder.lng")));
    kvtest::WriteAll(FFolder + QStringLiteral("readme.txt"), "[Common]\nHostApp=Korvane\n");
    kvtest::WriteAll(FFolder + QStringLiteral("Ita.LNG"), "[Common]\nHostApp=Korvane\nLanguage=Italiano\n");
    kv::TLanguage language(FFolder);
    // Files are sorted without regard to case, so Ita.LNG falls between fra.lng and noname.lng and
    // keeps its own spelling.
    EXPECT_EQ(language.LanguageFiles(),
              (QStringList{QStringLiteral("deu.lng"), QStringLiteral("eng.lng"), QStringLiteral("fra.lng"),
                           QStringLiteral("Ita.LNG"), QStringLiteral("noname.lng"), QStringLiteral("other.lng")}));
    // other.lng is listed as a file but not offered as a language, and noname.lng is offered under
    // the name "ERROR".
    const QList<kv::TLanguageEntry> expected = {
        {QStringLiteral("Deutsch"), QStringLiteral("deu.lng")},
        {QStringLiteral("English"), QStringLiteral("eng.lng")},
        {QStringLiteral("Français"), QStringLiteral("fra.lng")}, // host "KORVANE": case does not matter
        {QStringLiteral("Italiano"), QStringLiteral("Ita.LNG")},
        {QStringLiteral("ERROR"), QStringLiteral("noname.lng")},
    };
    EXPECT_EQ(language.Languages(), expected);
    // A folder that does not exist gives no languages.
    EXPECT_TRUE(kv::TLanguage(FTemp.path() + QStringLiteral("/none")).Languages().isEmpty());
}

// Only a plain name ending in .lng with something before the dot passes. Any path part, hidden
// name, backslash, embedded NUL or empty name is refused.
TEST(LanguageNames, OnlyBareLngNamesAreLanguageFiles) {
    const struct {
        QString Name;
        bool Valid;
    } cases[] = {
        {QStringLiteral("eng.lng"), true},
        {QStringLiteral("ENG.LNG"), true},
        {QStringLiteral("my language.lng"), true},
        {QStringLiteral("eng.ini"), false},
        {QStringLiteral(".lng"), false},
        {QStringLiteral(".hidden.lng"), false},
        {QStringLiteral("../eng.lng"), false},
        {QStringLiteral("/tmp/eng.lng"), false},
        {QStringLiteral("a\\eng.lng"), false},
        {QStringLiteral("e") + QChar(0) + QStringLiteral("ng.lng"), false},
        {QString(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kv::TLanguage::IsValidFileName(c.Name), c.Valid) << qPrintable(c.Name);
}

TEST(LanguageProcessWide, GetTextUsesTheInstalledLookup) {
    auto language = std::make_shared<kv::TLanguage>(kFixtures);
    language->SetCurrentLanguage(QStringLiteral("deu.lng"));
    kv::SetLanguage(language);
    EXPECT_EQ(kv::GetText(QStringLiteral("frmTest"), QStringLiteral("btnOK")), QStringLiteral("Einverstanden"));
    EXPECT_EQ(kv::Language(), language);
    // Installing nullptr replaces the lookup, so Language() no longer returns this instance and
    // later tests do not inherit it.
    kv::SetLanguage(nullptr);
    EXPECT_NE(kv::Language(), language);
}

} // namespace
