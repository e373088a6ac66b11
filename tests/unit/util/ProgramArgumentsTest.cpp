#include "core/util/ProgramArguments.h"

#include <QFile>

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ProgramArgumentsTest, OnlyNamesThatComeBackByteForByteAreTaken) {
    const struct {
        std::vector<const char*> Argv; // after the program
        int Undecodable;               // -1: every argument is usable
    } cases[] = {
        {{"plain.pwd", "-login", "Home"}, -1},
        {{"Caf\xc3\xa9.pwd", "/tmp/\xe2\x82\xac/x.pwd"}, -1}, // UTF-8
        {{"ok.pwd", "Caf\xe9.pwd", "b\xff.pwd"}, 1},          // Latin-1 and a stray byte: the first is named
        {{"\xc0\xaf.pwd"}, 0},                                // an overlong "/" must not turn into a slash
        {{"\xed\xa0\x80.pwd"}, 0},                            // an encoded surrogate
        {{"cut\xc3"}, 0},                                     // a sequence cut short
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv = {"korvex"};
        argv.insert(argv.end(), c.Argv.begin(), c.Argv.end());
        const kv::TProgramArguments decoded = kv::DecodeProgramArguments(int(argv.size()), argv.data());
        ASSERT_EQ(decoded.Arguments.size(), qsizetype(c.Argv.size())) << c.Argv[0];
        EXPECT_EQ(decoded.Undecodable.value_or(-1), c.Undecodable) << c.Argv[0];
        // What is taken names exactly the file it was given as.
        for (size_t i = 0; c.Undecodable < 0 && i < c.Argv.size(); ++i)
            EXPECT_EQ(QFile::encodeName(decoded.Arguments[qsizetype(i)]), QByteArray(c.Argv[i]));
    }
}

} // namespace
