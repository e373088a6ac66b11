// The floating panel that ships with the program, shown by korvex on a real X desktop: it
// stays on top without ever taking the activation, so the window the user works in (and
// auto-fills into) stays the active one, also when the panel is clicked.

#include "e2e/KorvexProcess.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace kv {
namespace {

using namespace kvtest;

TEST(FloatingPanelE2eTest, TheShippedPanelShowsAndLeavesTheActiveWindowActive) {
    TKorvexDesktop desktop;
    const QString account =
        desktop.CreateAccount(QStringLiteral("Demo"), "pw", "[FloatingPanel]\nShowPanel=1\nPanelName=DefaultKVPanel\n");
    desktop.AddGroup(account, QStringLiteral("Web"), {QStringLiteral("Login:login"), QStringLiteral("URL:url")});
    for (const char* name : {"Bank", "Mail"})
        ASSERT_EQ(desktop.RunCli({QStringLiteral("add-record"), account, QStringLiteral("Web/") + QLatin1String(name),
                                  QStringLiteral("--set"), QStringLiteral("Login=joe")},
                                 "pw\n"),
                  0);

    // The window the user works in.
    QProcess target;
    target.setProcessEnvironment(desktop.Environment());
    target.start(QStringLiteral(KORVANE_TYPE_TARGET), {QStringLiteral("Work window")});
    ASSERT_TRUE(target.waitForStarted(kStartTimeoutMs));
    const QString work = WaitForWindow(&target, QStringLiteral("Work window"));
    ASSERT_FALSE(work.isEmpty());

    QProcess* korvex = desktop.Start({QStringLiteral("-login"), QStringLiteral("Demo")}, "pw\n");
    ASSERT_FALSE(WaitForWindow(korvex, QStringLiteral("Korvane - Demo")).isEmpty());
    const QString panel = WaitForWindow(korvex, QStringLiteral("Floating panel"));
    ASSERT_FALSE(panel.isEmpty()) << "the panel shows with the option on";

    ASSERT_TRUE(Xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), work}));
    ASSERT_TRUE(WaitFor([&] { return ActiveWindow() == work; }, 5000));
    // A click into the panel's list (its "All records" tab) and onto the tab bar.
    for (const QString& place : {QStringLiteral("40 15"), QStringLiteral("60 80")}) {
        const QStringList xy = place.split(QLatin1Char(' '));
        ASSERT_TRUE(Xdotool({QStringLiteral("mousemove"), QStringLiteral("--window"), panel, xy[0], xy[1],
                             QStringLiteral("click"), QStringLiteral("1")}));
        EXPECT_FALSE(WaitFor([&] { return ActiveWindow() != work; }, 700)) << "the panel took the activation";
    }
    Screenshot(QStringLiteral("floating-panel-desktop"));
    EXPECT_EQ(ActiveWindow(), work);
    EXPECT_EQ(korvex->state(), QProcess::Running);
    target.kill();
    target.waitForFinished();
}

} // namespace
} // namespace kv
