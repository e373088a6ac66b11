#include "app/CommandLine.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(CommandLineTest, FindsWholeSwitchesAndTheirArguments) {
    struct TCase {
        QStringList Arguments;
        const char* Name;
        bool Found;
        QStringList SwitchArguments;
    };
    const TCase cases[] = {
        {{"-login", "Home", "Secret"}, "login", true, {"Home", "Secret"}},
        {{"-LOGIN", "Home"}, "login", true, {"Home"}},
        {{"-login"}, "login", true, {}},
        // The arguments end at the next switch.
        {{"-autostart", "-AutoLogin", "My Account", "-x"}, "AutoLogin", true, {"My Account"}},
        {{"-autostart", "-AutoLogin", "My Account"}, "autostart", true, {}},
        // A name inside another switch, "/" and partial names are no switch.
        {{"-AutoLogin", "Home"}, "login", false, {}},
        {{"/login", "Home"}, "login", false, {}},
        {{"-login2", "Home"}, "login", false, {}},
        {{"/home/user/Accounts/login.pwd"}, "login", false, {}},
        // Case of the arguments is kept.
        {{"-login", "Home", "PaSsWoRd"}, "login", true, {"Home", "PaSsWoRd"}},
        // The first occurrence counts.
        {{"-login", "A", "-login", "B"}, "login", true, {"A"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Arguments.join(QLatin1Char(' ')).toStdString() + " / " + c.Name);
        QStringList found{QStringLiteral("left over")};
        EXPECT_EQ(FindSwitch(c.Arguments, QLatin1String(c.Name), &found), c.Found);
        EXPECT_EQ(found, c.SwitchArguments);
    }
}

} // namespace
} // namespace kv
