// korvex itself on a real X desktop: the first copy keeps running while a second copy hands
// over and ends, and "-unload" ends the running copy. Each copy gets a private HOME, data and
// runtime folder, so the tests never meet a copy of the user's.

#include "e2e/KorvexProcess.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

using namespace kvtest;

constexpr int kEndTimeoutMs = 15000;
const QString kMainTitle = QStringLiteral("Korvane - Demo");

class SingleInstanceTest : public ::testing::Test {
protected:
    // Starts "korvex -login Demo" with the password on standard input.
    QProcess* StartLogin(const QByteArray& password) {
        return FDesktop.Start({QStringLiteral("-login"), QStringLiteral("Demo")}, password + "\n");
    }

    TKorvexDesktop FDesktop;
};

TEST_F(SingleInstanceTest, SecondCopyHandsOverAndEndsWhileTheFirstKeepsRunning) {
    QProcess* first = FDesktop.Start({});
    const QString window = WaitForWindow(first);
    ASSERT_FALSE(window.isEmpty());

    // Another window takes the focus; the second copy's restore brings the first one back.
    ASSERT_TRUE(Xdotool({QStringLiteral("windowminimize"), window}));
    QProcess* second = FDesktop.Start({});
    ASSERT_TRUE(second->waitForFinished(kEndTimeoutMs));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);

    EXPECT_TRUE(WaitFor([&] { return ActiveWindow() == window; }, 5000));
    EXPECT_FALSE(first->waitForFinished(300)); // still running
}

TEST_F(SingleInstanceTest, UnloadEndsTheRunningCopy) {
    QProcess* first = FDesktop.Start({});
    ASSERT_FALSE(WaitForWindow(first).isEmpty());
    QProcess* unload = FDesktop.Start({QStringLiteral("-unload")});
    ASSERT_TRUE(unload->waitForFinished(kEndTimeoutMs));
    EXPECT_EQ(unload->exitCode(), 0);
    ASSERT_TRUE(first->waitForFinished(kEndTimeoutMs));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);
}

TEST_F(SingleInstanceTest, UnloadWithoutARunningCopyJustEnds) {
    QProcess* unload = FDesktop.Start({QStringLiteral("-unload"), QStringLiteral("-DeleteRun")});
    ASSERT_TRUE(unload->waitForFinished(kEndTimeoutMs));
    EXPECT_EQ(unload->exitCode(), 0);
}

TEST_F(SingleInstanceTest, LoginSwitchOpensTheAccountsWindow) {
    FDesktop.CreateAccount(QStringLiteral("Demo"), "pw");
    QProcess* korvex = StartLogin("pw");
    ASSERT_FALSE(WaitForWindow(korvex).isEmpty())
        << "state " << korvex->state() << " exit " << korvex->exitCode() << " status " << korvex->exitStatus();
    EXPECT_FALSE(WaitForWindow(korvex, kMainTitle).isEmpty());
}

TEST_F(SingleInstanceTest, LoginSwitchWithAWrongPasswordOpensNoAccount) {
    FDesktop.CreateAccount(QStringLiteral("Demo"), "pw");
    QProcess* korvex = StartLogin("not the password");
    // Whatever it shows instead (a message, the log-on dialog), the account's window never opens.
    const QString first = WaitForWindow(korvex);
    EXPECT_TRUE(WaitForWindow(korvex, kMainTitle, 1500).isEmpty());
    EXPECT_TRUE(korvex->state() != QProcess::Running || !first.isEmpty());
}

} // namespace
} // namespace kv
