// The change of the master password: the dialog's checks in their order, and the main window's
// command rewriting the account under the new password.
#include "gui/main/MainWindowFixture.h"

#include "gui/dialogs/ChangePasswordDialog.h"
#include "gui/main/MainActions.h"
#include "gui/widgets/StealthEdit.h"
#include "gui/widgets/KeyboardButtons.h"

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace kv {
namespace {

// Looks up a text in the frmChangePassword section of the loaded texts.
QString PasswordText(const char* key) {
    return GetText(QStringLiteral("frmChangePassword"), QLatin1String(key));
}

class ChangePasswordTest : public kvtest::TMainWindowFixture {};

TEST_F(ChangePasswordTest, ChecksInTheirOrder) {
    // The rows show the order of the checks. A wrong old password is refused even when the new one
    // and its confirmation match. A mismatch is refused before a blank new password is. Only the
    // last row is accepted.
    const struct {
        const char* Old;
        const char* New;
        const char* Confirmation;
        const char* Refusal;
    } cases[] = {
        {"wrong", "new", "new", "msgPasswordIncorrect"},
        {"master", "new", "other", "msgPasswordNotConfirmed"},
        {"master", "", "", "msgPasswordBlank"},
        {"master", "new", "new", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Old + std::string("/") + c.New + "/" + c.Confirmation);
        // The dialog's checker accepts only "master" as the current password.
        TfrmChangePassword dialog([](const QByteArray& password) { return password == "master"; });
        dialog.edtOldPassword->SetPass(QString::fromUtf8(c.Old));
        dialog.edtNewPassword->SetPass(QString::fromUtf8(c.New));
        dialog.edtConfirmation->SetPass(QString::fromUtf8(c.Confirmation));
        QXDialogs::SetScripted(true);
        dialog.btnOK->click();
        const QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
        if (c.Refusal) {
            ASSERT_EQ(shown.size(), 1);
            EXPECT_EQ(shown[0].Text, PasswordText(c.Refusal));
            EXPECT_NE(dialog.result(), QDialog::Accepted);
        } else {
            EXPECT_TRUE(shown.isEmpty());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.NewPassword(), "new");
        }
    }
}

TEST_F(ChangePasswordTest, TheCommandRewritesTheAccountUnderTheNewPassword) {
    // Opens the main window on the fixture's account; UpdateActions sets the command's enabled
    // state.
    OpenWindow();
    FWindow->UpdateActions();
    QAction* command = FWindow->Actions().Action(mcChangeMasterPassword);
    ASSERT_TRUE(command->isEnabled());
    QXDialogs::SetScripted(true);
    // The callback runs once the dialog is modal. It fills all three edits, presses OK and returns
    // true to stop watching.
    const auto poll = kvtest::WhileModal<TfrmChangePassword>([&](TfrmChangePassword* dialog) {
        kvtest::SaveScreenshot(dialog, QStringLiteral("korvane-change-password"));
        // Checks that the keyboard buttons type into each of the three password edits.
        kvtest::ExpectKeyboardButtonsTypeInto(
            *dialog, {dialog->edtOldPassword, dialog->edtNewPassword, dialog->edtConfirmation});
        dialog->edtOldPassword->SetPass(QStringLiteral("master"));
        dialog->edtNewPassword->SetPass(QStringLiteral("n3w pässword"));
        dialog->edtConfirmation->SetPass(QStringLiteral("n3w pässword"));
        dialog->btnOK->click();
        return true;
    });
    command->trigger();
    // Waits up to 5000 ms for the watcher to stop, then 50 ms more so the closing message is
    // recorded.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !poll->isActive(); }, 5000));
    QTest::qWait(50);
    const QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Text, PasswordText("msgPasswordApplyed"));
    const QString file = FAccount.AccountFile();
    // After the command, the account file opens with the new password and no longer with "master".
    EXPECT_TRUE(VerifyAccountPassword(FPlugins, QByteArray("n3w pässword"), file, QStringLiteral("Default-None")));
    EXPECT_FALSE(VerifyAccountPassword(FPlugins, QByteArray("master"), file, QStringLiteral("Default-None")));
    // The keyboard's layout choice went to the open account's options.
    EXPECT_EQ(FOptions.VirtualKeyboardLayoutFileName, QStringLiteral("English.ini"));
}

} // namespace
} // namespace kv
