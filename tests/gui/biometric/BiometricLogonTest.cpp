// Biometric accounts in the program's windows, against the simulated manager module: the
// registration dialog, the log-on by fingerprint and the offer to install a missing manager.
#include "gui/BiometricSupport.h"
#include "gui/GuiFixture.h"

#include "core/plugins/QxInterfaceForBiolan.h"
#include "core/storage/AccountFile.h"
#include "gui/dialogs/AddBiometricUserDialog.h"
#include "gui/dialogs/BiometricLogon.h"
#include "gui/login/LoginDialog.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/StealthEdit.h"
#include "platform/fake/FakePlatform.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kv {
namespace {

using kvtest::Child;
using QXDialogs::TDialogKind;

// Looks up a text in the frmAddBiometricUser section of the loaded texts.
QString DialogText(const char* key) {
    return GetText(QStringLiteral("frmAddBiometricUser"), QLatin1String(key));
}

// Looks up a text in the shared Biometric section.
QString BiometricText(const char* key) {
    return GetText(QStringLiteral("Biometric"), QLatin1String(key));
}

TEST(AddBiometricUserDialog, RegisterNeedsBothNamesAndMakesANewKey) {
    kvtest::TEnglishTexts texts;
    TfrmAddBiometricUser dialog;
    auto* first = Child<QLineEdit>(dialog, "edtName");
    auto* surname = Child<QLineEdit>(dialog, "edtSurname");
    auto* registerButton = Child<QPushButton>(dialog, "btnRegister");
    EXPECT_EQ(first->maxLength(), 50);
    EXPECT_EQ(surname->maxLength(), 50);
    // From here on, message boxes are recorded rather than shown, so each refusal can be read back
    // with TakeShown.
    QXDialogs::SetScripted(true);

    // A blank or spaces-only first name is refused with strEnterName even when the surname is
    // empty too. A first name with an empty surname gets strEnterSurname. Each refusal is one
    // warning and leaves the dialog unaccepted.
    const struct {
        const char* First;
        const char* Surname;
        const char* Refusal;
    } cases[] = {
        {"", "Lee", "strEnterName"},
        {"  ", "Lee", "strEnterName"},
        {"", "", "strEnterName"},
        {"Ann", "", "strEnterSurname"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.First) + "/" + c.Surname);
        first->setText(QString::fromUtf8(c.First));
        surname->setText(QString::fromUtf8(c.Surname));
        registerButton->click();
        const QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].Kind, TDialogKind::dkWarning);
        EXPECT_EQ(shown[0].Text, DialogText(c.Refusal));
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }

    first->setText(QStringLiteral("Ann"));
    surname->setText(QStringLiteral("Lee"));
    registerButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // TakeEnrolment hands out the names and the new key; DeriveBiometricPassword turns that key
    // into 16 bytes. A second call returns an empty key.
    TBiometricEnrolment enrolment = dialog.TakeEnrolment();
    EXPECT_EQ(enrolment.FirstName, QStringLiteral("Ann"));
    EXPECT_EQ(enrolment.Surname, QStringLiteral("Lee"));
    EXPECT_EQ(DeriveBiometricPassword(enrolment.Key).size(), 16) << enrolment.Key.constData();
    EXPECT_TRUE(dialog.TakeEnrolment().Key.isEmpty()) << "the key is handed out once";
}

TEST(AddBiometricUserDialog, TextsComeFromTheLanguageFiles) {
    kvtest::TEnglishTexts texts;
    // Checks that the listed widgets take their texts from both language files, building a fresh
    // dialog through the factory.
    kvtest::ExpectTextsInBothLanguages(QStringLiteral("frmAddBiometricUser"),
                                       {QStringLiteral("lblInfo"), QStringLiteral("lblName"),
                                        QStringLiteral("lblSurname"), QStringLiteral("btnRegister"),
                                        QStringLiteral("btnCancel")},
                                       [] { return std::make_unique<TfrmAddBiometricUser>(); });
}

TEST(AddBiometricUserDialog, EnrolmentGivesAPasswordOnlyWhenTheManagerRegistered) {
    kvtest::TEnglishTexts texts;
    kvtest::TSimulatedManager manager;
    TFolders folders;
    TGlobalOptions global(folders);
    // Points the options at the simulated manager so EnrolBiometricPassword talks to it.
    global.BiometricModule = kvtest::TSimulatedManager::Module();
    QXDialogs::SetScripted(true);
    {
        // With the OnEnrolment guard alive, enrolment succeeds, and the password it returns is the
        // one the manager identifies.
        const auto enrol = kvtest::OnEnrolment();
        const std::optional<QByteArray> password = EnrolBiometricPassword(global, nullptr);
        ASSERT_TRUE(password);
        EXPECT_EQ(*password, manager.Identified());
    }
    const QByteArray before = manager.Identified();
    // This variable makes the simulated manager fail the user registration with code 9. The
    // failure shows as one error message carrying "Simulated manager error 9", and the variable is
    // removed before the next step.
    setenv("KV_SIM_MANAGER_ADDUSER_ERROR", "9", 1);
    {
        const auto enrol = kvtest::OnEnrolment();
        EXPECT_FALSE(EnrolBiometricPassword(global, nullptr));
    }
    const QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Kind, TDialogKind::dkError);
    EXPECT_EQ(shown[0].Text, BiometricText("msgErrorWithErrorCode").arg(QStringLiteral("Simulated manager error 9")));
    unsetenv("KV_SIM_MANAGER_ADDUSER_ERROR");
    EXPECT_EQ(manager.Identified(), before) << "a refused registration changes nothing";

    // Cancel registers nobody.
    const auto cancel = kvtest::WhileModal<TfrmAddBiometricUser>([](TfrmAddBiometricUser* dialog) {
        dialog->reject();
        return true;
    });
    EXPECT_FALSE(EnrolBiometricPassword(global, nullptr));
    EXPECT_EQ(manager.Identified(), before);
}

// On demand: pictures of the registration dialog and of the log-on dialog of a biometric account.
//   KV_SCREENSHOT=/tmp/shots korvane-gui-tests --gtest_also_run_disabled_tests --gtest_filter='*Biometric*Screenshot*'
TEST(AddBiometricUserDialog, DISABLED_SaveScreenshot) {
    kvtest::TEnglishTexts texts;
    TfrmAddBiometricUser dialog;
    Child<QLineEdit>(dialog, "edtName")->setText(QStringLiteral("Ann"));
    Child<QLineEdit>(dialog, "edtSurname")->setText(QStringLiteral("Lee"));
    dialog.show();
    kvtest::SaveScreenshot(&dialog, QStringLiteral("biometric-enrolment"));
}

class BiometricLogonTest : public kvtest::TLogonTest {
protected:
    // Every test in this fixture starts with the simulated manager as the biometric module.
    BiometricLogonTest() { FGlobal.BiometricModule = kvtest::TSimulatedManager::Module(); }

    // A biometric account "Finger" whose password the simulated manager hands back; its path.
    QString WriteBiometricAccount(const QByteArray& password) {
        // Writes "Finger.pwd" into the accounts folder as an atBiometric account. It has an empty
        // payload and the default none method, and is locked with the password the manager later
        // gives back.
        TStorageEnvironment env;
        env.Plugins = &FPlugins;
        TAccountFileContent content;
        content.Password = password;
        content.Payload = EmptyAccountPayload();
        content.Method = QString::fromLatin1(kDefaultNoneMethod);
        content.Type = atBiometric;
        const QString path = FAccounts + QStringLiteral("Finger.pwd");
        EXPECT_TRUE(WriteAccountFile(env, path, content, false));
        return path;
    }

    kvtest::TSimulatedManager FManager;
    TFakePlatform FPlatform;
};

TEST_F(BiometricLogonTest, TheFingerprintButtonLogsOn) {
    // RegisterUser supplies the password for the biometric account; "Plain" is a standard account
    // opened by a typed password.
    const QString path = WriteBiometricAccount(FManager.RegisterUser());
    WriteAccount(QStringLiteral("Plain"), "typed");
    TfrmLogin dialog(FContext, &FPlatform);
    dialog.SetupLogon();
    auto* accounts = Child<QComboBox>(dialog, "cbbAccount");
    auto* button = Child<QToolButton>(dialog, "btnBiometric");
    dialog.show();
    accounts->setCurrentIndex(accounts->findText(QStringLiteral("Plain")));
    // The fingerprint button is shown only while a biometric account is selected.
    EXPECT_FALSE(button->isVisible()) << "a typed password opens a standard account";
    accounts->setCurrentIndex(accounts->findText(QStringLiteral("Finger")));
    ASSERT_TRUE(button->isVisible());
    kvtest::SaveScreenshot(&dialog, QStringLiteral("biometric-logon"));

    QXDialogs::SetScripted(true);
    // A successful scan shows no message, accepts the dialog and carries the manager's password in
    // the outcome.
    button->click();
    EXPECT_TRUE(QXDialogs::TakeShown().isEmpty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.ChosenPath(), path);
    EXPECT_EQ(dialog.Outcome().Password, FManager.Identified());
}

TEST_F(BiometricLogonTest, AFailedScanLeavesThePasswordEmpty) {
    WriteBiometricAccount(FManager.RegisterUser());
    struct TCase {
        const char* Name;
        std::function<void()> Arrange;
        TDialogKind Kind;
        QString Text;
    };
    // The first case has no manager installed, which leads to a question offering the download.
    // The second makes identification fail with -1007, which leads to the strErrorNotRegistered
    // error.
    const TCase cases[] = {
        {"manager missing", [&] { FGlobal.BiometricModule = FManager.MissingModule(); }, TDialogKind::dkWarningQuestion,
         BiometricText("msgDownloadBiolanManager")},
        {"finger not registered",
         [&] {
             FGlobal.BiometricModule = kvtest::TSimulatedManager::Module();
             setenv("KV_SIM_MANAGER_IDENTIFY_ERROR", "-1007", 1);
         },
         TDialogKind::dkError, BiometricText("strErrorNotRegistered")},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Arrange runs before the dialog is built, so the dialog sees that case's module setting.
        c.Arrange();
        TfrmLogin dialog(FContext, &FPlatform);
        dialog.SetupLogon();
        dialog.show();
        FPlatform.OpenedUrls.clear();
        // Answers yes to the first question. Only the missing-manager case asks one, and that
        // answer opens the download address.
        QXDialogs::ScriptAnswer(true); // yes to the install offer
        Child<QToolButton>(dialog, "btnBiometric")->click();
        const QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].Kind, c.Kind);
        EXPECT_EQ(shown[0].Text, c.Text);
        EXPECT_TRUE(Child<TStealthEdit>(dialog, "edt_Password")->Pass().isEmpty());
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        // Only the install offer opens a URL, namely the strDownloadLibURL text; the other case
        // opens none.
        const QList<QUrl> opened = c.Kind == TDialogKind::dkWarningQuestion
                                       ? QList<QUrl>{QUrl(BiometricText("strDownloadLibURL"))}
                                       : QList<QUrl>{};
        EXPECT_EQ(FPlatform.OpenedUrls, opened);
        // Clears the scripted answer so it does not carry over into the next case.
        QXDialogs::ResetScript();
    }
}

} // namespace
} // namespace kv
