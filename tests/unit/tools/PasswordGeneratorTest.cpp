/*
 * Checks the password generators: the character sets, half-to-even rounding, per-class counts,
 * random placement, templates, word combinations, keyword derivation and dictionary loading.
 * TScriptedRandom replays a fixed list of draws; once the list is used up every draw is 0, as the
 * template test with an empty script relies on. The secure sources are used where only properties
 * of the output can be checked, including a chi-square test of uniformity.
 */
#include "core/tools/PasswordGenerator.h"

#include "unit/TestSupport.h"
#include "unit/tools/ScriptedRandom.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace kv;
using kvtest::TScriptedRandom;

namespace {

bool In(const std::u32string& set, char32_t c) {
    return set.find(c) != std::u32string::npos;
}

TEST(PasswordGeneratorTest, SetsHoldTheirCharacters) {
    // Special holds 29 entries, but "%" and "*" each appear twice, so only 27 characters are
    // distinct; those two are drawn twice as often.
    EXPECT_EQ(PassGenSets::Special().size(), 29u);
    EXPECT_EQ(PassGenSets::Any().size(), 91u);
    EXPECT_TRUE(In(PassGenSets::Special(), U'\u2116'));
    EXPECT_EQ(std::count(PassGenSets::Special().begin(), PassGenSets::Special().end(), U'%'), 2);
    EXPECT_EQ(std::count(PassGenSets::Special().begin(), PassGenSets::Special().end(), U'*'), 2);
}

TEST(PasswordGeneratorTest, RoundsHalvesToEven) {
    const struct {
        int Percent, Total, Expected;
    } cases[] = {{70, 8, 6}, {15, 8, 1}, {50, 5, 2}, {50, 7, 4}, {50, 3, 2}, {50, 9, 4}, {0, 255, 0}, {100, 255, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundPercentOf(c.Percent, c.Total), c.Expected) << c.Percent << "% of " << c.Total;
}

TEST(PasswordGeneratorTest, CountsOfEachClass) {
    const struct {
        int Letters, Digits, Upper, Custom;
        bool HasCustom;
        int Length;
        TCharacterCounts Expected; // upper, lower, digits, special, custom
    } cases[] = {
        {70, 15, 0, 0, false, 8, {0, 6, 1, 1, 0}},
        {63, 15, 50, 0, false, 8, {2, 3, 1, 2, 0}},    // 5 letters, 2.5 upper goes to 2
        {70, 15, 0, 20, true, 10, {0, 5, 0, 3, 2}},    // custom taken off letters and digits
        {70, 15, 0, 20, false, 10, {0, 7, 2, 1, 0}},   // custom share ignored without a set
        {50, 50, 0, 0, false, 7, {0, 4, 3, 0, 0}},     // 4 + 4 > 7: digits lowered
        {100, 100, 100, 0, false, 5, {5, 0, 0, 0, 0}}, // digits lowered to 0
        {100, 100, 0, 100, true, 4, {0, 0, 0, 0, 4}},
        {30, 30, 50, 0, false, 32, {5, 5, 10, 12, 0}},
    };
    for (const auto& c : cases) {
        TRandomPasswordSettings settings;
        settings.LettersPer = c.Letters;
        settings.DigitsPer = c.Digits;
        settings.UpperPer = c.Upper;
        settings.CustomPer = c.Custom;
        const TCharacterCounts counts = ComputeCharacterCounts(settings, c.Length, c.HasCustom);
        SCOPED_TRACE(testing::Message() << c.Letters << "/" << c.Digits << "/" << c.Custom << " of " << c.Length);
        EXPECT_EQ(counts.Upper, c.Expected.Upper);
        EXPECT_EQ(counts.Lower, c.Expected.Lower);
        EXPECT_EQ(counts.Digits, c.Expected.Digits);
        EXPECT_EQ(counts.Special, c.Expected.Special);
        EXPECT_EQ(counts.Custom, c.Expected.Custom);
    }
}

TEST(PasswordGeneratorTest, PlacesCharactersInTheNextFreeSlotDownwards) {
    TRandomPasswordSettings settings;
    settings.LettersPer = 100;
    settings.DigitsPer = 0;
    settings.LengthFrom = settings.LengthTo = 4;
    // length, the letters a b c d, then the slots: 2, 2 -> 1, 2 -> 0, 0 -> wraps to 3.
    TScriptedRandom random({0, 0, 1, 2, 3, 2, 2, 2, 0});
    // Letter a lands in slot 2, b in slot 1, c in slot 0 and d in slot 3, which spells "cbad".
    EXPECT_EQ(GenerateRandomPassword(settings, random.Source()), QStringLiteral("cbad"));
}

TEST(PasswordGeneratorTest, RandomPasswordsKeepCountsExclusionsAndNoRepeats) {
    TRandomPasswordSettings settings;
    settings.LettersPer = 40;
    settings.DigitsPer = 20;
    settings.UpperPer = 50;
    settings.CustomPer = 10;
    // The emoji is one code point outside the BMP, so the password is checked through toUcs4 to
    // count it as a single character.
    settings.Include = QStringLiteral("\u00e9\U0001F600");
    settings.Exclude = QStringLiteral("aB5%");
    settings.AvoidRepeating = true;
    settings.LengthFrom = 10;
    settings.LengthTo = 30;
    const TRandomUniform random = SecureRandomUniform();
    std::set<int> lengths;
    for (int i = 0; i < 300; ++i) {
        const QList<uint> password = GenerateRandomPassword(settings, random).toUcs4();
        ASSERT_FALSE(password.isEmpty());
        const int length = int(password.size());
        lengths.insert(length);
        ASSERT_GE(length, 10);
        ASSERT_LE(length, 30);
        // The expected counts come from the same ComputeCharacterCounts call with a custom set
        // present, at the length actually drawn.
        const TCharacterCounts expected = ComputeCharacterCounts(settings, length, true);
        std::map<char32_t, int> upper, lower, digits, special;
        int custom = 0;
        for (const char32_t c : password) {
            ASSERT_FALSE(c == U'a' || c == U'B' || c == U'5' || c == U'%');
            if (In(PassGenSets::Upper(), c))
                ++upper[c];
            else if (In(PassGenSets::Lower(), c))
                ++lower[c];
            else if (In(PassGenSets::Digits(), c))
                ++digits[c];
            else if (In(PassGenSets::Special(), c))
                ++special[c];
            else
                ++custom;
        }
        // With AvoidRepeating on, each class holds distinct characters, so the number of distinct
        // keys equals the class count; custom characters are counted by occurrence instead.
        EXPECT_EQ(int(upper.size()), expected.Upper); // every character once per class
        EXPECT_EQ(int(lower.size()), expected.Lower);
        EXPECT_EQ(int(digits.size()), expected.Digits);
        EXPECT_EQ(int(special.size()), expected.Special);
        EXPECT_EQ(custom, expected.Custom);
    }
    // More than 10 different lengths over 300 runs shows the length is drawn from 10..30 rather
    // than fixed.
    EXPECT_GT(lengths.size(), 10u);
}

TEST(PasswordGeneratorTest, FailsWhenASetRunsOut) {
    TRandomPasswordSettings settings;
    settings.LettersPer = 0;
    settings.DigitsPer = 100;
    settings.LengthFrom = settings.LengthTo = 30;
    settings.AvoidRepeating = true;
    // Thirty digits without repeats cannot come from ten digits, so the result is empty. With
    // repeats allowed it works, and with every digit excluded it is empty again.
    EXPECT_TRUE(GenerateRandomPassword(settings, SecureRandomUniform()).isEmpty());
    settings.AvoidRepeating = false;
    EXPECT_EQ(GenerateRandomPassword(settings, SecureRandomUniform()).size(), 30);
    settings.Exclude = QStringLiteral("0123456789");
    EXPECT_TRUE(GenerateRandomPassword(settings, SecureRandomUniform()).isEmpty());
}

TEST(PasswordGeneratorTest, AvoidSimilarRemovesOneOfEachPair) {
    TRandomPasswordSettings settings;
    settings.LettersPer = 50;
    settings.DigitsPer = 20;
    settings.UpperPer = 100;
    settings.AvoidSimilar = true;
    settings.LengthFrom = settings.LengthTo = 200;
    const struct {
        std::uint32_t First, Second;
        char32_t Gone1, Gone2;
    } cases[] = {{0, 0, U'0', U'I'}, {1, 1, U'O', U'|'}};
    for (const auto& c : cases) {
        TScriptedRandom scripted({c.First, c.Second});
        const TRandomUniform firstTwo = scripted.Source();
        const TRandomUniform secure = SecureRandomUniform();
        int calls = 0;
        // The first two calls go to the scripted source and the rest to the secure one, so only
        // the pair choice is fixed; the length of 200 makes the missing characters meaningful.
        const QList<uint> password = GenerateRandomPassword(settings, [&](std::uint32_t bound) {
                                         return ++calls <= 2 ? firstTwo(bound) : secure(bound);
                                     }).toUcs4();
        ASSERT_EQ(password.size(), 200);
        EXPECT_FALSE(password.contains(c.Gone1));
        EXPECT_FALSE(password.contains(c.Gone2));
    }
}

// Chi-square of observed counts against expected weights.
double ChiSquare(const std::map<char32_t, int>& observed, const std::map<char32_t, double>& weights, int total) {
    // Each weighted character expects total * w / weightSum draws; a character never observed
    // counts as 0, and observed characters without a weight are ignored.
    double sum = 0;
    double weightSum = 0;
    for (const auto& [c, w] : weights)
        weightSum += w;
    for (const auto& [c, w] : weights) {
        const double expected = total * w / weightSum;
        const auto it = observed.find(c);
        const double o = it == observed.end() ? 0 : it->second;
        sum += (o - expected) * (o - expected) / expected;
    }
    return sum;
}

TEST(PasswordGeneratorTest, CharacterChoiceIsUniform) {
    // 26 lower-case letters (25 degrees of freedom) and the special set, where "%" and "*"
    // count twice (26 degrees). A bound of 90 fails a fair source with a chance below 1e-8.
    TRandomPasswordSettings settings;
    settings.LettersPer = 100;
    settings.DigitsPer = 0;
    settings.LengthFrom = settings.LengthTo = 26;
    // Both the direct and the buffered secure source must pass.
    for (const TRandomUniform& random : {SecureRandomUniform(), BufferedSecureRandomUniform()}) {
        std::map<char32_t, int> letters;
        std::map<char32_t, int> specials;
        int letterTotal = 0;
        int specialTotal = 0;
        for (int i = 0; i < 2000; ++i) {
            for (const char32_t c : GenerateRandomPassword(settings, random).toUcs4()) {
                ++letters[c];
                ++letterTotal;
            }
            // Every "#" draws from the special set, 15 draws per template.
            for (const char32_t c : GenerateFromTemplate(QStringLiteral("###############"), {}, random).toUcs4()) {
                ++specials[c];
                ++specialTotal;
            }
        }
        std::map<char32_t, double> letterWeights;
        for (const char32_t c : PassGenSets::Lower())
            letterWeights[c] = 1;
        std::map<char32_t, double> specialWeights;
        // The += gives "%" and "*" a weight of 2, matching their two entries in the set.
        for (const char32_t c : PassGenSets::Special())
            specialWeights[c] += 1;
        EXPECT_EQ(letters.size(), 26u);
        EXPECT_LT(ChiSquare(letters, letterWeights, letterTotal), 90.0);
        EXPECT_EQ(specials.size(), 27u);
        EXPECT_LT(ChiSquare(specials, specialWeights, specialTotal), 90.0);
    }
}

TEST(PasswordGeneratorTest, TemplateSymbols) {
    // Every draw is the first character of its set.
    TScriptedRandom zeros({});
    // With every draw 0, each symbol yields the first character of its set. "Z" takes the custom
    // symbols, so "xy" gives 'x'. With no custom symbols it gives a space, and an empty template
    // gives an empty result.
    EXPECT_EQ(GenerateFromTemplate(QStringLiteral("UlVvCc9#*ZQ"), QStringLiteral("xy"), zeros.Source()),
              QStringLiteral("AaAaBb0~Ax*"));
    EXPECT_EQ(GenerateFromTemplate(QStringLiteral("Z"), QString(), zeros.Source()), QStringLiteral(" "));
    EXPECT_EQ(GenerateFromTemplate(QString(), QStringLiteral("xy"), zeros.Source()), QString());

    // Each template symbol must draw from its own class: v a lower vowel, c a lower consonant, 9 a
    // digit.
    const QList<uint> low = GenerateFromTemplate(QStringLiteral("vcv99cvc"), QString(), SecureRandomUniform()).toUcs4();
    const std::u32string* sets[] = {&PassGenSets::LowerVowels(), &PassGenSets::LowerConsonants(),
                                    &PassGenSets::LowerVowels(), &PassGenSets::Digits(),
                                    &PassGenSets::Digits(),      &PassGenSets::LowerConsonants(),
                                    &PassGenSets::LowerVowels(), &PassGenSets::LowerConsonants()};
    ASSERT_EQ(low.size(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(In(*sets[i], low[i])) << i;
}

TEST(PasswordGeneratorTest, WordCombinations) {
    // The pool holds the 3-letter words cat and dog and the 4-letter word bird; a split picks word
    // lengths that add up to the total.
    const TWordPool pool({{QStringLiteral("cat"), QStringLiteral("dog")}, {QStringLiteral("bird")}});
    const struct {
        int Combination, From, LetterCase;
        const char* Delimiter;
        std::vector<std::uint32_t> Draws;
        const char* Expected;
    } cases[] = {
        // length, split, first word, second word
        {wcWordWord, 6, wlcAsInDictionary, "", {0, 0, 0, 1}, "catdog"},
        {wcWordWord, 7, wlcCapitalized, "", {0, 1, 0, 1}, "BirdDog"}, // split 4 of 3..4
        {wcWordWord, 7, wlcUpperLower, "", {0, 0, 1, 0}, "DOGbird"},
        {wcWordWord, 5, wlcAsInDictionary, "", {}, ""}, // no split of 5
        // L' = 6, splits 2..4: 1 is p = 3; the delimiter's "9" draws 8; "Z" stays
        {wcWordDelimiterWord, 7, wlcAsInDictionary, "9", {0, 1, 0, 1, 8}, "cat8dog"},
        {wcWordDelimiterWord, 8, wlcLower, "Z-", {0, 1, 1, 0}, "dogZ-cat"},
        {wcWordMix, 6, wlcAsInDictionary, "", {0, 0, 1}, "cdaotg"},
        {wcWordMix, 7, wlcUpperLower, "", {0, 0, 0}, "BcIaRtD"},
        {wcWordMix, 9, wlcAsInDictionary, "", {}, ""},
    };
    for (const auto& c : cases) {
        TWordPasswordSettings settings;
        settings.Combination = c.Combination;
        settings.LengthFrom = settings.LengthTo = c.From;
        settings.LetterCase = c.LetterCase;
        settings.Delimiter = QString::fromUtf8(c.Delimiter);
        TScriptedRandom random(c.Draws);
        EXPECT_EQ(GenerateFromWords(pool, settings, random.Source()), QString::fromUtf8(c.Expected))
            << c.Combination << " " << c.From;
    }
}

TEST(PasswordGeneratorTest, KeywordIsFixedAndCountsCharacters) {
    EXPECT_EQ(GenerateFromKeyword(QStringLiteral("abc"), QString()), QStringLiteral("JJJ"));
    // The result depends only on the inputs, with no random source, so the same pair always gives
    // the same string.
    EXPECT_EQ(GenerateFromKeyword(QStringLiteral("ab"), QStringLiteral("c")), QStringLiteral("JJJ"));
    EXPECT_EQ(GenerateFromKeyword(QStringLiteral("secret"), QStringLiteral("site")),
              GenerateFromKeyword(QStringLiteral("secret"), QStringLiteral("site")));
    // "é" is one character (233): (233 + 1) mod 74 + 48 = 60.
    EXPECT_EQ(GenerateFromKeyword(QStringLiteral("\u00e9"), QString()), QStringLiteral("<"));
    // Every output character lies in '0'..'y', the 74 codes from 48 to 121.
    for (const char32_t c : GenerateFromKeyword(QStringLiteral("Zy~\u2116"), QStringLiteral("key")).toUcs4()) {
        EXPECT_GE(c, U'0');
        EXPECT_LE(c, U'y');
    }
}

TEST(PasswordGeneratorTest, LoadsDictionaryWordsUpToTheLimit) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("words.dic"));
    QByteArray text = "a cat  dog\tsnake\n"
                      "abcdefghijklmnopqrstu abcdefghijklmnopqrst\n"
                      "\xc3\xb1\x61ndu \xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"
                      "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\r\n"
                      "last words\n";
    kvtest::WriteAll(path, text);
    // Words are split on any whitespace, and CRLF line ends are accepted. "a" is below the minimum
    // of 2 and the 21-letter word is above 20, so both are dropped. Twenty "é" count as 20
    // characters, not 40 bytes, so that word is kept.
    const auto all = LoadDictionary(path, 2, 20, 100);
    ASSERT_TRUE(all.has_value());
    EXPECT_EQ(*all, (QStringList{QStringLiteral("cat"), QStringLiteral("dog"), QStringLiteral("snake"),
                                 QStringLiteral("abcdefghijklmnopqrst"), QStringLiteral("\u00f1andu"),
                                 QString(20, QChar(0xe9)), QStringLiteral("last"), QStringLiteral("words")}));
    // A line that begins below the limit is read whole; the next one is not.
    EXPECT_EQ(LoadDictionary(path, 2, 20, 2)->size(), 3);
    EXPECT_EQ(LoadDictionary(path, 2, 20, 3)->size(), 3);
    EXPECT_EQ(LoadDictionary(path, 2, 20, 4)->size(), 4);
    // A missing file gives no value at all, not an empty list.
    EXPECT_FALSE(LoadDictionary(dir.filePath(QStringLiteral("missing.dic")), 2, 20, 100).has_value());

    QByteArray many;
    for (int i = 0; i < 95; ++i)
        many += "word\n";
    int calls = 0;
    // The callback runs three times while the 95 lines are parsed, and all 95 words are kept under
    // the 9999 limit.
    EXPECT_EQ(ParseDictionary(many, 2, 20, 9999, [&] { ++calls; }).size(), 95);
    EXPECT_EQ(calls, 3);
}

} // namespace
