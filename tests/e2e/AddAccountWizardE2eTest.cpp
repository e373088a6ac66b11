// The new-account wizard in korvex on a real X desktop, filled from the keyboard: at a first
// start it comes up by itself over the log-on dialog, and Cancel returns to that dialog; started
// again from the dialog's "More..." menu, it creates the account, logs on to it and the main
// window shows; the file it wrote opens again after the program has ended.

#include "e2e/KorvexProcess.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace kv {
namespace {

using namespace kvtest;

const QString kLogonTitle = QStringLiteral("Log on to Korvane");
const QString kWizardTitle = QStringLiteral("New account wizard");

TEST(AddAccountWizardE2eTest, CreatesAnAccountFromTheLogonDialogAndLogsOnToIt) {
    TKorvexDesktop desktop;
    QProcess* korvex = desktop.Start({});
    const QString first = WaitForWindow(korvex, kWizardTitle);
    ASSERT_FALSE(first.isEmpty()) << "no account is known: the wizard opens at once";
    const QString logon = VisibleWindow(korvex, kLogonTitle);
    ASSERT_FALSE(logon.isEmpty()) << "over the log-on dialog";
    PressKeys(first, {QStringLiteral("Escape")});
    ASSERT_TRUE(WaitUntilGone(korvex, kWizardTitle));
    EXPECT_EQ(korvex->state(), QProcess::Running) << "Cancel returns to the log-on dialog";
    EXPECT_EQ(VisibleWindow(korvex, kLogonTitle), logon);

    // Without any account the focus is in the password field and OK is off: Tab passes the
    // keyboard button and Exit on its way to "More...", whose menu opens with its first item,
    // "Create new account...".
    PressKeys(logon, {QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("Tab"), QStringLiteral("space")});
    PressKeys(logon, {QStringLiteral("Down"), QStringLiteral("Return")});
    const QString wizard = WaitForWindow(korvex, kWizardTitle);
    ASSERT_FALSE(wizard.isEmpty()) << "the wizard opens from the More... menu";

    // Welcome and kind of account ("standard" is chosen) go on with Return, the default button.
    PressKeys(wizard, {QStringLiteral("Return"), QStringLiteral("Return")});
    // Name and folder: the name field has the focus; the folder stays "My documents".
    PressKeys(wizard, {QStringLiteral("ctrl+a")});
    TypeText(wizard, QStringLiteral("Travel"));
    Screenshot(QStringLiteral("e2e-wizard-name"));
    // Encryption keeps the strong method the wizard chose.
    PressKeys(wizard, {QStringLiteral("Return"), QStringLiteral("Return")});
    // Password and its confirmation, then the finish page with "Log on to my account" ticked.
    TypeText(wizard, QStringLiteral("s3cret pw"));
    PressKeys(wizard, {QStringLiteral("Tab")});
    TypeText(wizard, QStringLiteral("s3cret pw"));
    PressKeys(wizard, {QStringLiteral("Return")});
    Screenshot(QStringLiteral("e2e-wizard-finish"));
    PressKeys(wizard, {QStringLiteral("Return")});

    const QString window = WaitForWindow(korvex, QStringLiteral("Korvane - Travel"));
    ASSERT_FALSE(window.isEmpty()) << "the new account is open in the main window";
    EXPECT_TRUE(VisibleWindow(korvex, kWizardTitle).isEmpty());
    EXPECT_TRUE(VisibleWindow(korvex, kLogonTitle).isEmpty());
    const QString file = desktop.Path(QStringLiteral("home/Documents/Korvane/Travel.pwd"));
    EXPECT_TRUE(QFileInfo::exists(file));

    PressKeys(window, {QStringLiteral("alt+F4")});
    ASSERT_TRUE(korvex->waitForFinished(kStartTimeoutMs));
    EXPECT_EQ(korvex->exitCode(), 0);
    EXPECT_EQ(desktop.RunCli({QStringLiteral("ls"), file}, "s3cret pw\n"), 0) << "the account opens again";
    EXPECT_NE(desktop.RunCli({QStringLiteral("ls"), file}, "wrong\n"), 0);
}

} // namespace
} // namespace kv
