// "Account settings..." on a real account: OK stores and applies the options at once, and a new
// method re-seals the account with its attached files in one write.
#include "gui/main/MainWindowFixture.h"

#include "gui/BiometricSupport.h"

#include "core/storage/AccountFile.h"
#include "core/storage/StrongMethod.h"
#include "core/tree/AttachmentStore.h"
#include "gui/main/AccountCommands.h"
#include "gui/main/MainActions.h"
#include "gui/dialogs/ChangePasswordDialog.h"
#include "gui/dialogs/ShowAccountPassword.h"
#include "gui/options/OptionsDialog.h"
#include "gui/widgets/StealthEdit.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStatusBar>

namespace kv {
namespace {

// Each test here drives the account-settings command through its modal options dialog, opened by
// the window that the fixture sets up.
class AccountSettingsTest : public kvtest::TMainWindowFixture {
protected:
    // Runs the command; `act` sets the dialog's controls before OK.
    bool Run(const std::function<void(TfrmOptions&)>& act) {
        // The handler is registered before the command runs, because the dialog blocks inside
        // RunAccountSettings. It is held in the named local `answer` so it stays in scope through
        // that call.
        const auto answer = kvtest::WhileModal<TfrmOptions>([&](TfrmOptions* dialog) {
            act(*dialog);
            dialog->btnOK->click();
            return true;
        });
        // The hot-key callback returns true for any hot key it is given, so no hot-key choice in
        // the dialog can hold up the run. The result is what the tests assert on: true after OK,
        // false after Cancel.
        return FWindow->RunAccountSettings([](const TGlobalHotKey&) { return true; });
    }
};

TEST_F(AccountSettingsTest, ANewMethodReSealsTheAccountAndItsAttachedFiles) {
    OpenWindow();
    // The sample account starts on "Default-None", so choosing the plugin below is a real change
    // of method.
    ASSERT_EQ(FAccount.Method(), QStringLiteral("Default-None"));
    ASSERT_TRUE(Run([](TfrmOptions& dialog) {
        dialog.ShowPage(TfrmOptions::pgAccount);
        dialog.rbUseCryptoPlugin->setChecked(true);
    }));
    // The method is checked twice: once in memory, and once as read back from the account file on
    // disk.
    EXPECT_EQ(FAccount.Method(), QString::fromLatin1(kStrongMethod));
    EXPECT_EQ(ReadAccountMethod(FAccount.AccountFile()), QString::fromLatin1(kStrongMethod));

    // A fresh load with the new method opens the attached file to the same bytes.
    TOpenAccount again;
    again.SetFolder(FAccount.Folder());
    again.SetName(FAccount.Name());
    again.SetPassword("master");
    again.SetMethod(QString::fromLatin1(kStrongMethod));
    TKVTree tree;
    LoadTree(tree, again, FPlugins);
    bool found = false;
    // The plugin host, password and method form the key context. "../../statement.pdf" and "abc"
    // are the attached file's name and id, and `found` reports whether the store holds it.
    const QByteArray content = FindAttachment(tree.Attachments(), {&FPlugins, again.Password(), again.Method()},
                                              "../../statement.pdf", "abc", found);
    EXPECT_TRUE(found);
    // Getting the original text back under the new method shows the attachment was re-sealed along
    // with the account.
    EXPECT_EQ(content, "PDF-CONTENT");
}

TEST_F(AccountSettingsTest, OptionsTakeEffectAtOnceAndAreStored) {
    OpenWindow();
    ASSERT_TRUE(Run([](TfrmOptions& dialog) {
        dialog.chkClearClipboard->setChecked(true);
        dialog.spnClipboardInterval->setValue(7);
        dialog.chkShowStatusBar->setChecked(false);
        // Ticking the auto-fill box makes auto-fill ask for the master password, which is checked
        // on the tree below.
        dialog.chkAmp[ampAutoFill]->setChecked(true);
    }));
    EXPECT_EQ(FOptions.ClipBoardClearInterval, 7);
    EXPECT_FALSE(FWindow->statusBar()->isVisible()) << "the view follows at once";
    EXPECT_TRUE(FWindow->Tree().AsksMasterPassword(ampAutoFill));
    // A fresh TOptions loaded from the account's settings file shows the values were written to
    // disk, not only applied.
    TOptions stored(FFolders);
    stored.Load(FAccount.SettingsFile());
    EXPECT_EQ(stored.ClipBoardClearInterval, 7);
    EXPECT_FALSE(stored.ShowStatusBar);

    // Cancel changes nothing.
    const auto cancel = kvtest::WhileModal<TfrmOptions>([](TfrmOptions* dialog) {
        dialog->chkShowStatusBar->setChecked(true);
        dialog->btnCancel->click();
        return true;
    });
    // Cancel makes the command return false.
    EXPECT_FALSE(FWindow->RunAccountSettings([](const TGlobalHotKey&) { return true; }));
    // ShowStatusBar stays false from the first run, even though the dialog's box was ticked before
    // Cancel.
    EXPECT_FALSE(FOptions.ShowStatusBar);
}

// The attached file of the sample account as a fresh load with `password` sees it.
QByteArray AttachedFileAfterReopen(const TOpenAccount& account, const QByteArray& password, TPluginHost& plugins) {
    TOpenAccount again;
    again.SetFolder(account.Folder());
    again.SetName(account.Name());
    again.SetPassword(password);
    again.SetMethod(account.Method());
    TKVTree tree;
    LoadTree(tree, again, plugins);
    bool found = false;
    const QByteArray content = FindAttachment(tree.Attachments(), {&plugins, again.Password(), again.Method()},
                                              "../../statement.pdf", "abc", found);
    // An empty array stands for "not found", so a compare with the expected text fails in that
    // case too.
    return found ? content : QByteArray();
}

TEST_F(AccountSettingsTest, SwitchingToBiometricAndBackReSealsTheAccount) {
    kvtest::TSimulatedManager manager;
    // The simulated module is put in place before OpenWindow, so the window is built with it.
    FGlobal.BiometricModule = kvtest::TSimulatedManager::Module();
    OpenWindow();
    QList<QByteArray> shownPasswords;
    // Each show-password dialog has its text recorded and is then accepted. The test expects
    // exactly one, holding the new biometric password.
    const auto showPassword = kvtest::WhileModal<TfrmShowAccountPassword>([&](TfrmShowAccountPassword* dialog) {
        shownPasswords.append(dialog->PasswordBox()->text().toUtf8());
        dialog->accept();
        return false;
    });
    int enrolments = 0;
    const auto enrol = kvtest::OnEnrolment(&enrolments);

    // To biometric: yes to the change, the typed master password, a registration.
    QXDialogs::ScriptAnswer(true);
    QXDialogs::ScriptAnswer(true, QStringLiteral("master"));
    ASSERT_TRUE(Run([](TfrmOptions& dialog) {
        dialog.ShowPage(TfrmOptions::pgAccount);
        // A failed ASSERT here only leaves the lambda, and Run still presses OK.
        ASSERT_TRUE(dialog.rbBiometric->isEnabled());
        dialog.rbBiometric->setChecked(true);
    }));
    EXPECT_EQ(enrolments, 1);
    const QByteArray biometric = manager.Identified();
    // The identified value is 16 bytes long and becomes the account's password, as the next checks
    // show.
    ASSERT_EQ(biometric.size(), 16);
    EXPECT_EQ(FAccount.Type(), atBiometric);
    EXPECT_EQ(ReadAccountType(FAccount.AccountFile()), atBiometric);
    EXPECT_EQ(FAccount.Password(), biometric);
    EXPECT_EQ(shownPasswords, (QList<QByteArray>{biometric}));
    EXPECT_EQ(AttachedFileAfterReopen(FAccount, biometric, FPlugins), "PDF-CONTENT");
    // Draining the record of shown boxes here means the loop further down sees only the boxes from
    // the switch back.
    QXDialogs::TakeShown();

    // Back to standard while the settings are protected: the fingerprint answers the question
    // at once, and proves the old password in the change-password dialog.
    TAmpFlags flags{};
    // Only ampChangeSettings is set, so changing the settings must prove the master password. On a
    // biometric account, the fingerprint button in the change-password dialog does that.
    flags[ampChangeSettings] = true;
    FWindow->Tree().SetAmpFlags(flags);
    // The fingerprint proves the old password, and "plain" is typed twice as the new one and its
    // confirmation.
    const auto change = kvtest::WhileModal<TfrmChangePassword>([](TfrmChangePassword* dialog) {
        dialog->btnBiometric->click();
        dialog->edtNewPassword->SetPass(QStringLiteral("plain"));
        dialog->edtConfirmation->SetPass(QStringLiteral("plain"));
        dialog->btnOK->click();
        return true;
    });
    // One scripted yes, for the question about the change.
    QXDialogs::ScriptAnswer(true);
    ASSERT_TRUE(Run([](TfrmOptions& dialog) {
        dialog.ShowPage(TfrmOptions::pgAccount);
        dialog.rbStandard->setChecked(true);
    }));
    for (const QXDialogs::TShownDialog& box : QXDialogs::TakeShown())
        EXPECT_NE(box.Kind, QXDialogs::TDialogKind::dkPassword) << "no typed password was asked";
    EXPECT_EQ(FAccount.Type(), atStandard);
    EXPECT_EQ(ReadAccountType(FAccount.AccountFile()), atStandard);
    // Reopening with "plain" shows the attachment was re-sealed under the standard password.
    EXPECT_EQ(AttachedFileAfterReopen(FAccount, "plain", FPlugins), "PDF-CONTENT");
    // Still one, so going back to standard enrols nothing.
    EXPECT_EQ(enrolments, 1);
}

} // namespace
} // namespace kv
