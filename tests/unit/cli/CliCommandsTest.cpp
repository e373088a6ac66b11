#include "unit/TestSupport.h"
#include "unit/cli/CliRunner.h"

#include <gtest/gtest.h>

namespace {

// The command forms of a usage text or of README's command list, one string with single blanks.
QString Commands(const QStringList& lines) {
    QString text = lines.join(QLatin1Char(' '));
    text.replace(QStringLiteral("korvex-cli "), QString());
    return text.simplified();
}

TEST(CliCommandsTest, ReadmeListsTheCommandsTheUsageShows) {
    const kvtest::TCliRun help = kvtest::RunCli({QStringLiteral("--help")});
    ASSERT_EQ(help.Status, 0);
    QStringList usage;
    bool inCommands = false;
    for (const QString& line : help.Out.split(QLatin1Char('\n'))) {
        if (line == QLatin1String("commands:"))
            inCommands = true;
        else if (inCommands && line.startsWith(QLatin1String("  ")))
            usage << line;
        else if (inCommands)
            break;
    }
    ASSERT_FALSE(usage.isEmpty()) << help.Out.toStdString();

    const QString readme = QString::fromUtf8(kvtest::ReadAll(QStringLiteral(KORVANE_FIXTURES_DIR "/../../README.md")));
    const qsizetype section = readme.indexOf(QStringLiteral("\n## Command line\n"));
    ASSERT_GE(section, 0);
    QStringList listed;
    bool inBlock = false;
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

TEST(CliCommandsTest, WritersShowTheWaitInTheirOwnUsage) {
    const struct {
        const char* Command;
        bool Writes;
    } cases[] = {{"add-record", true}, {"mv", true}, {"options", true}, {"show", false}, {"extract", false}};
    for (const auto& c : cases) {
        // Too few arguments: the command prints its own usage line.
        const kvtest::TCliRun run = kvtest::RunCli({QLatin1String(c.Command)});
        EXPECT_EQ(run.Status, 64) << c.Command;
        EXPECT_TRUE(run.Err.contains(QStringLiteral("usage: korvex-cli %1 ").arg(QLatin1String(c.Command))))
            << run.Err.toStdString();
        EXPECT_EQ(run.Err.contains(QStringLiteral("[--wait SECONDS]")), c.Writes) << run.Err.toStdString();
    }
}

} // namespace
