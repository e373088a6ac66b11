/*
 * Runs the generate command of the command-line tool and checks, for each mode and set of options,
 * how many lines it prints and that every line matches a regular expression. Cases that give no
 * --count expect exactly one password. Refusals are checked by exit status alone, always with
 * empty standard output. A last test stores a password category in an ini file next to an account
 * and generates from it, which needs the account's password on standard input.
 */
#include "core/settings/IniFile.h"
#include "core/storage/AccountFile.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StrongMethod.h"
#include "core/tools/PassGenCategories.h"
#include "core/tree/Payload.h"
#include "unit/TestSupport.h"
#include "unit/cli/CliRunner.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kv;

namespace {

// SkipEmptyParts drops the empty piece after the final line feed, so the list size is the number
// of passwords printed.
QStringList Lines(const QString& out) {
    return out.split(u'\n', Qt::SkipEmptyParts);
}

TEST(GenerateCommandTest, EveryModePrintsCountPasswords) {
    QTemporaryDir dir;
    const QString pets = dir.filePath(QStringLiteral("pets.dic"));
    const QString birds = dir.filePath(QStringLiteral("birds.dic"));
    kvtest::WriteAll(pets, "cat dog\n");
    kvtest::WriteAll(birds, "owl\n");
    // Each case gives the arguments after "generate", the expected line count and the pattern.
    // With no length given, the second case expects 8 characters, and with --upper 100 and
    // --exclude ABC only D to Z. Per its pattern, the template vcv99cvcZ yields vowel, consonant,
    // vowel, two digits, consonant, vowel, consonant and the custom symbol. With --length-from 6
    // and three-letter words, the words mode joins two words.
    const struct {
        QStringList Arguments;
        int Count;
        const char* Pattern;
    } cases[] = {
        {{"--count", "40", "--length-from", "10", "--length-to", "12", "--letters", "50", "--digits", "50"},
         40,
         "^[a-z0-9]{10,12}$"},
        {{"--letters", "100", "--digits", "0", "--upper", "100", "--exclude", "ABC", "--count", "20"},
         20,
         "^[D-Z]{8}$"},
        {{"--letters", "0", "--digits", "0", "--include", "\u00e9", "--custom", "100", "--length-from", "4"},
         1,
         "^\u00e9{4}$"},
        {{"--mode", "template", "--template", "vcv99cvcZ", "--custom-symbols", "\u2116", "--count", "5"},
         5,
         "^[aeiouy][b-df-hj-np-tv-xz][aeiouy][0-9]{2}[b-df-hj-np-tv-xz][aeiouy][b-df-hj-np-tv-xz]\u2116$"},
        {{"--mode", "keyword", "--word", "ab", "--key", "c", "--count", "2"}, 2, "^JJJ$"},
        {{"--mode", "words", "--length-from", "6", "--dictionary", pets, "--dictionary", birds, "--count", "30"},
         30,
         "^(cat|dog|owl){2}$"},
        {{"--mode", "words", "--combination", "2", "--case", "3", "--length-from", "6", "--dictionary", pets},
         1,
         "^[CD][cd][AO][ao][TG][tg]$"},
        {{"--mode", "words", "--combination", "1", "--delimiter", "-9", "--length-from", "12", "--length-to", "14",
          "--count", "10"},
         10,
         "^[A-Za-z'\u00c0-\u024f]+-[0-9][A-Za-z'\u00c0-\u024f]+$"},
    };
    for (const auto& c : cases) {
        // No standard input is passed; without --account, generate needs no password.
        const kvtest::TCliRun run = kvtest::RunCli(QStringList{QStringLiteral("generate")} + c.Arguments);
        SCOPED_TRACE(c.Arguments.join(u' ').toStdString());
        ASSERT_EQ(run.Status, 0) << run.Err.toStdString();
        const QStringList lines = Lines(run.Out);
        EXPECT_EQ(lines.size(), c.Count);
        // The patterns hold non-ASCII characters, so the UTF-8 source bytes are decoded before the
        // expression is compiled.
        const QRegularExpression pattern(QString::fromUtf8(c.Pattern));
        for (const QString& line : lines)
            EXPECT_TRUE(pattern.match(line).hasMatch()) << line.toStdString();
    }
}

TEST(GenerateCommandTest, RefusesSettingsThatGiveNoPassword) {
    // Status 3 for settings no password can meet: only ten distinct digits exist, yet 30 are asked
    // for with no repeats. Status 2 for a dictionary that cannot be read. Status 64 for usage
    // errors, which include percentages summing to 110, a length of 3, a template mode with no
    // template, a 51-letter keyword, an unknown mode, and a category without an account.
    const struct {
        QStringList Arguments;
        int Status;
    } cases[] = {
        {{"--letters", "0", "--digits", "100", "--length-from", "30", "--avoid-repeating"}, 3},
        {{"--mode", "words", "--length-from", "6", "--dictionary", "/nonexistent/words.dic"}, 2},
        {{"--letters", "50", "--digits", "30", "--special", "30"}, 64},
        {{"--length-from", "3"}, 64},
        {{"--mode", "template"}, 64},
        {{"--mode", "keyword", "--word", QString(51, u'a')}, 64},
        {{"--mode", "dice"}, 64},
        {{"--category", "1"}, 64},
    };
    for (const auto& c : cases) {
        const kvtest::TCliRun run = kvtest::RunCli(QStringList{QStringLiteral("generate")} + c.Arguments);
        EXPECT_EQ(run.Status, c.Status) << c.Arguments.join(u' ').toStdString() << run.Err.toStdString();
        // A refused run prints no partial output.
        EXPECT_TRUE(run.Out.isEmpty());
    }
}

TEST(GenerateCommandTest, GeneratesFromAStoredCategoryOfAnAccount) {
    QTemporaryDir dir;
    TKVTree tree;
    // The account holds an empty tree; the test needs only its location and its password "pw".
    const QString file = kvtest::WriteCliAccount(dir.path(), tree);

    TIniFile ini;
    TPassGenTree categories;
    TPassGenSettings settings;
    settings.Template = QStringLiteral("ZZZ");
    settings.CustomSymbols = QStringLiteral("q");
    // The entry's template is three custom-symbol slots and its only custom symbol is "q", so
    // every password it gives is exactly "qqq".
    categories.AddEntry(QStringLiteral("qqq"), -1, pgcTemplate, settings, SecureRandomUniform());
    categories.Store(ini);
    // The categories are saved as Home.ini in the same directory as the account, where the command
    // reads them.
    ASSERT_TRUE(ini.Save(dir.filePath(QStringLiteral("Home.ini"))));

    // Category 10 selects the stored entry; --count 2 gives two lines, both "qqq".
    const kvtest::TCliRun stored =
        kvtest::RunCli({"generate", "--category", "10", "--account", file, "--count", "2"}, "pw\n");
    ASSERT_EQ(stored.Status, 0) << stored.Err.toStdString();
    EXPECT_EQ(Lines(stored.Out), (QStringList{"qqq", "qqq"}));
    const kvtest::TCliRun strong = kvtest::RunCli({"generate", "--category", "1", "--account", file}, "pw\n");
    ASSERT_EQ(strong.Status, 0);
    // Category 1 gives a password of 32 characters once trimmed of the line end.
    EXPECT_EQ(strong.Out.trimmed().size(), 32);
    EXPECT_EQ(kvtest::RunCli({"generate", "--category", "0", "--account", file}, "pw\n").Status, 3); // a folder
    // The same category with a wrong password fails with status 1, so the categories are read only
    // after the account opens.
    EXPECT_EQ(kvtest::RunCli({"generate", "--category", "10", "--account", file}, "wrong\n").Status, 1);
}

} // namespace
