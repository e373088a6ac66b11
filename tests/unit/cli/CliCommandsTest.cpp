/*
 * Checks the command line's help against itself and against README. The usage printed by "--help"
 * is cut down to its "commands:" section. That section is compared with the indented block under
 * README's "Command line" heading and is also mined for command names. Each name is then run with
 * "--help" and must print its own usage on standard output. Further tests check that some
 * commands' help lists the values they accept, that README names every import format, and that
 * only writing commands show "[--wait SECONDS]" in their usage.
 */
#include "core/exchange/MigrationSource.h"
#include "unit/TestSupport.h"
#include "unit/cli/CliRunner.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The command forms of a usage text or of README's command list, one string with single blanks.
QString Commands(const QStringList& lines) {
    // Joining with blanks and simplifying makes wrapping and indentation irrelevant: "
    // korvex-cli ls" followed by "    FILE" becomes "ls FILE", as does "  korvex-cli ls FILE".
    QString text = lines.join(QLatin1Char(' '));
    text.replace(QStringLiteral("korvex-cli "), QString());
    return text.simplified();
}

TEST(CliCommandsTest, ReadmeListsTheCommandsTheUsageShows) {
    const kvtest::TCliRun help = kvtest::RunCli({QStringLiteral("--help")});
    ASSERT_EQ(help.Status, 0);
    QStringList usage;
    bool inCommands = false;
    // Keeps the lines indented by two blanks after "commands:"; the first line after it without
    // that indent, an empty one included, ends the section.
    for (const QString& line : help.Out.split(QLatin1Char('\n'))) {
        if (line == QLatin1String("commands:"))
            inCommands = true;
        else if (inCommands && line.startsWith(QLatin1String("  ")))
            usage << line;
        else if (inCommands)
            break;
    }
    ASSERT_FALSE(usage.isEmpty()) << help.Out.toStdString();

    // README is reached from the fixtures folder, two levels up.
    const QString readme = QString::fromUtf8(kvtest::ReadAll(QStringLiteral(KORVANE_FIXTURES_DIR "/../../README.md")));
    const qsizetype section = readme.indexOf(QStringLiteral("\n## Command line\n"));
    ASSERT_GE(section, 0);
    QStringList listed;
    bool inBlock = false;
    // Lines before the first four-blank block are skipped; the first line without four blanks
    // after it ends the block.
    for (const QString& line : readme.mid(section).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("    "))) {
            inBlock = true;
            listed << line;
        } else if (inBlock) {
            break;
        }
    }
    EXPECT_EQ(Commands(listed), Commands(usage));
}

// The command names the usage lists, once each.
QStringList CommandNames() {
    QStringList names;
    bool inCommands = false;
    for (const QString& line : kvtest::RunCli({QStringLiteral("--help")}).Out.split(QLatin1Char('\n'))) {
        // A name is the first word of a two-blank line with a letter at column 2; continuation
        // lines indented further have a blank there and are skipped.
        if (line == QLatin1String("commands:"))
            inCommands = true;
        else if (inCommands && line.startsWith(QLatin1String("  ")) && line.at(2).isLetter())
            names << line.mid(2).section(QLatin1Char(' '), 0, 0);
        else if (inCommands && !line.startsWith(QLatin1String("  ")))
            break;
    }
    // A command shown in several forms counts once.
    names.removeDuplicates();
    return names;
}

TEST(CliCommandsTest, EveryCommandPrintsItsHelpOnStandardOutput) {
    const QStringList names = CommandNames();
    // A floor on the count, so a help text that parses to a handful of names cannot let the loop
    // below pass while checking little.
    ASSERT_GE(names.size(), 30);
    for (const QString& name : names) {
        // Given alone, and among other arguments that would otherwise be wrong.
        for (const QStringList& arguments :
             {QStringList{name, QStringLiteral("--help")},
              QStringList{name, QStringLiteral("missing.pwd"), QStringLiteral("--help"), QStringLiteral("--bogus")}}) {
            const kvtest::TCliRun run = kvtest::RunCli(arguments);
            EXPECT_EQ(run.Status, 0) << name.toStdString() << run.Err.toStdString();
            EXPECT_TRUE(run.Out.startsWith(QStringLiteral("usage: korvex-cli %1").arg(name))) << run.Out.toStdString();
            EXPECT_TRUE(run.Err.isEmpty()) << name.toStdString() << run.Err.toStdString();
        }
    }
}

TEST(CliCommandsTest, HelpNamesTheValuesACommandTakes) {
    QStringList importFormats;
    // One name for each index below kMigrationFormatCount, so a new format must show up in the
    // import help without this table changing.
    for (int f = 0; f < kv::kMigrationFormatCount; ++f)
        importFormats << kv::MigrationFormatName(kv::TMigrationFormat(f));
    const struct {
        const char* Command;
        QStringList Values; // each on a line of its own, after two blanks
    } cases[] = {
        {"import", importFormats},
        {"export", {"csv", "html", "txt", ";", ",", ".", "windows", "unix", "mac"}},
        {"add-group", {"0  Login", "8  IP address"}},
        {"add-record", {"--autofill-url TARGET"}},
        {"mv", {"FIELD=add", "FIELD=remove"}},
        {"generate", {"random:", "keyword:"}},
    };
    for (const auto& c : cases) {
        const kvtest::TCliRun run = kvtest::RunCli({QLatin1String(c.Command), QStringLiteral("--help")});
        ASSERT_EQ(run.Status, 0) << c.Command;
        for (const QString& value : c.Values) {
            // The value must follow a line break and two blanks and end at a blank or line break;
            // escape() keeps ";", "," and "." literal.
            const QRegularExpression line(QStringLiteral("\n  %1( |\n)").arg(QRegularExpression::escape(value)));
            EXPECT_TRUE(line.match(run.Out).hasMatch()) << c.Command << ": " << value.toStdString() << "\n"
                                                        << run.Out.toStdString();
        }
    }
}

TEST(CliCommandsTest, ReadmeNamesEveryImportFormat) {
    const QString readme = QString::fromUtf8(kvtest::ReadAll(QStringLiteral(KORVANE_FIXTURES_DIR "/../../README.md")));
    for (int f = 0; f < kv::kMigrationFormatCount; ++f) {
        const QString name = kv::MigrationFormatName(kv::TMigrationFormat(f));
        // Each format name must appear between backquotes.
        EXPECT_TRUE(readme.contains(QLatin1Char('`') + name + QLatin1Char('`'))) << name.toStdString();
    }
}

TEST(CliCommandsTest, WritersShowTheWaitInTheirOwnUsage) {
    const struct {
        const char* Command;
        bool Writes;
    } cases[] = {{"add-record", true}, {"mv", true}, {"options", true}, {"show", false}, {"extract", false}};
    for (const auto& c : cases) {
        // Too few arguments: the command prints its own usage line.
        const kvtest::TCliRun run = kvtest::RunCli({QLatin1String(c.Command)});
        // With too few arguments the usage goes to standard error with status 64, unlike with
        // "--help".
        EXPECT_EQ(run.Status, 64) << c.Command;
        EXPECT_TRUE(run.Err.contains(QStringLiteral("usage: korvex-cli %1 ").arg(QLatin1String(c.Command))))
            << run.Err.toStdString();
        // Equality both ways: a reader that showed the wait fails as surely as a writer that did
        // not.
        EXPECT_EQ(run.Err.contains(QStringLiteral("[--wait SECONDS]")), c.Writes) << run.Err.toStdString();
    }
}

} // namespace
