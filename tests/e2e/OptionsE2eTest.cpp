// The account options on a real X desktop: the clipboard interval set in "Account options"
// takes effect at once, so a password copied afterwards leaves the clipboard after it.
#include "e2e/KorvexProcess.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace kv {
namespace {

using namespace kvtest;

const QString kMainTitle = QStringLiteral("Korvane - Demo");
const QString kOptionsTitle = QStringLiteral("Account options");

QString ClipboardText() {
    return RunTool(QStringLiteral("xclip"),
                   {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
}

TEST(OptionsE2eTest, TheClipboardIntervalSetInTheDialogEmptiesTheClipboardAfterACopy) {
    TKorvexDesktop desktop;
    const QString file = desktop.CreateAccount(QStringLiteral("Demo"), "pw");
    ASSERT_EQ(
        desktop.RunCli({QStringLiteral("add-group"), file, QStringLiteral("Web"), QStringLiteral("--field"),
                        QStringLiteral("Login:Login"), QStringLiteral("--field"), QStringLiteral("Password:Password")},
                       "pw\n"),
        0);
    ASSERT_EQ(desktop.RunCli({QStringLiteral("add-record"), file, QStringLiteral("Web/Bank"), QStringLiteral("--set"),
                              QStringLiteral("Login=joe"), QStringLiteral("--set"), QStringLiteral("Password=s3cret")},
                             "pw\n"),
              0);
    // The clipboard is never cleared until the dialog says so.
    {
        QFile settings(file.chopped(4) + QStringLiteral(".ini"));
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write("[Common]\nClipBoardClearInterval=0\n");
    }
    QProcess* korvex = desktop.Start({QStringLiteral("-login"), QStringLiteral("Demo")}, "pw\n");
    const QString window = WaitForWindow(korvex, kMainTitle);
    ASSERT_FALSE(window.isEmpty());

    // "Account settings" by its shortcut; on the General page: "Clear clipboard after" 5 seconds.
    PressKeys(window, {QStringLiteral("shift+ctrl+F11")});
    const QString options = WaitForWindow(korvex, kOptionsTitle);
    ASSERT_FALSE(options.isEmpty());
    // The box is off (see above); its mnemonic turns it on once its click has played.
    PressKeys(options, {QStringLiteral("alt+b")});
    WaitFor([] { return false; }, 400);
    PressKeys(options, {QStringLiteral("Tab"), QStringLiteral("ctrl+a")});
    TypeText(options, QStringLiteral("5"));
    Screenshot(QStringLiteral("options-clipboard-interval"));
    PressKeys(options, {QStringLiteral("Return")});
    ASSERT_TRUE(WaitUntilGone(korvex, kOptionsTitle, 5000));

    // The group is selected: open it, select its record and copy the password.
    PressKeys(window, {QStringLiteral("Right"), QStringLiteral("Down"), QStringLiteral("ctrl+F6")});
    ASSERT_TRUE(WaitFor([] { return ClipboardText() == QStringLiteral("s3cret"); }, 5000))
        << "the record's password is on the clipboard";
    EXPECT_TRUE(WaitFor([] { return ClipboardText().isEmpty(); }, 9000)) << "gone after the interval set";
    EXPECT_EQ(korvex->state(), QProcess::Running);
}

} // namespace
} // namespace kv
