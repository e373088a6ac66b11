// The language files that ship with the program: both parse, belong to this product, and the
// German file translates every key the English one has.
#include "core/settings/IniFile.h"
#include "core/settings/Language.h"

#include "unit/TestSupport.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Language files live in the resources folder, two levels above the fixtures folder.
const QString kLanguageFolder = QStringLiteral(KORVANE_FIXTURES_DIR "/../../resources/Language/");

// The %1-style placeholders of a value; "%13" and "%20" are the encoded line break and blank.
QStringList Placeholders(const QString& value) {
    // Example: "%2 of %1%13%1" yields "%1" and "%2". The encoded line break is skipped, and
    // sorting with duplicates removed lets a translation reorder or repeat its placeholders.
    QStringList found;
    static const QRegularExpression pattern(QStringLiteral("%(\\d+)"));
    for (const QRegularExpressionMatch& match : pattern.globalMatch(value)) {
        if (match.captured(1) != QStringLiteral("13") && match.captured(1) != QStringLiteral("20"))
            found.append(match.captured(0));
    }
    found.sort();
    found.removeDuplicates();
    return found;
}

TEST(LanguageFiles, ShippedFilesAreCompleteTranslations) {
    const QByteArray englishBytes = kvtest::ReadAll(kLanguageFolder + QStringLiteral("eng.lng"));
    const QByteArray germanBytes = kvtest::ReadAll(kLanguageFolder + QStringLiteral("deu.lng"));
    ASSERT_FALSE(englishBytes.isEmpty());
    ASSERT_FALSE(germanBytes.isEmpty());
    for (const QByteArray* bytes : {&englishBytes, &germanBytes}) {
        EXPECT_FALSE(bytes->startsWith("\xEF\xBB\xBF")) << "no byte order mark";
        // Decoding and then encoding again replaces invalid byte sequences, so the bytes come back
        // unchanged only when the file is valid UTF-8.
        EXPECT_TRUE(QString::fromUtf8(*bytes).toUtf8() == *bytes) << "valid UTF-8";
    }

    const kv::TIniFile english = kv::TIniFile::FromBytes(englishBytes);
    const kv::TIniFile german = kv::TIniFile::FromBytes(germanBytes);
    // HostApp must name this product, and Language gives the display name under which the file is
    // offered.
    EXPECT_EQ(english.ReadString(QStringLiteral("Common"), QStringLiteral("HostApp")), QStringLiteral("Korvane"));
    EXPECT_EQ(german.ReadString(QStringLiteral("Common"), QStringLiteral("HostApp")), QStringLiteral("Korvane"));
    EXPECT_EQ(english.ReadString(QStringLiteral("Common"), QStringLiteral("Language")), QStringLiteral("English"));
    EXPECT_EQ(german.ReadString(QStringLiteral("Common"), QStringLiteral("Language")), QStringLiteral("Deutsch"));

    int keys = 0;
    for (const QString& section : english.Sections()) {
        for (const auto& [key, value] : english.SectionValues(section)) {
            ++keys;
            EXPECT_FALSE(value.isEmpty()) << "eng.lng " << qPrintable(section) << "/" << qPrintable(key);
            // Only the English keys are walked, so keys that exist only in the German file are not
            // reported.
            EXPECT_FALSE(german.ReadString(section, key).isEmpty())
                << "deu.lng lacks " << qPrintable(section) << "/" << qPrintable(key);
            // Every placeholder the English text fills must be in the translation too.
            EXPECT_EQ(Placeholders(german.ReadString(section, key)), Placeholders(value))
                << "deu.lng " << qPrintable(section) << "/" << qPrintable(key);
        }
    }
    // Guards against a file that parses into few or no keys, which would let the loop above pass
    // without checking anything.
    EXPECT_GT(keys, 400);
}

// Uses the real resource folder: both files have to be offered under their own display names.
TEST(LanguageFiles, ShippedFilesAreOfferedAsLanguages) {
    const kv::TLanguage language(kLanguageFolder);
    const QList<kv::TLanguageEntry> entries = language.Languages();
    EXPECT_TRUE(entries.contains(kv::TLanguageEntry{QStringLiteral("English"), QStringLiteral("eng.lng")}));
    EXPECT_TRUE(entries.contains(kv::TLanguageEntry{QStringLiteral("Deutsch"), QStringLiteral("deu.lng")}));
}

} // namespace
