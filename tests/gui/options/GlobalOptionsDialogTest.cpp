// "Global options": what its controls depend on, "Test" of an automatic log-on account, and
// what OK stores and does to the desktop (associations, the start entry).
#include "gui/GuiFixture.h"

#include "core/plugins/QxInterfaceForBiolan.h"

#include "core/login/AutoLogon.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/Language.h"
#include "core/storage/AccountFile.h"
#include "core/storage/FileLock.h"
#include "core/tree/Payload.h"
#include "gui/options/GlobalOptionsDialog.h"
#include "platform/fake/FakeDesktopIntegration.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace kv {
namespace {

// Looks up a text in the dialog's own language section.
QString GlobalText(const char* key) {
    return GetText(QStringLiteral("frmGlobalOptions"), QLatin1String(key));
}

// The identity the setup reports for the current user. The Auto account's password is derived from
// it, so a different identity cannot open that account.
const QByteArray kIdentity = "user-identity-bytes";

// Writes Home, a normal account, and Auto, an automatic log-on account. The setup lists Auto
// first, so index 0 of the accounts box is Auto.
class GlobalOptionsDialogTest : public kvtest::TLogonTest {
protected:
    GlobalOptionsDialogTest() {
        Home = WriteAccount(QStringLiteral("Home"), "pw");
        // An automatic log-on account of this user.
        const QByteArray derived = *DeriveAutoLogonPassword(kIdentity);
        TStorageEnvironment env;
        env.Plugins = &FPlugins;
        TAccountFileContent content;
        content.Password = derived;
        content.Payload = EmptyAccountPayload();
        content.Method = QString::fromLatin1(kDefaultNoneMethod);
        content.Type = atAutoLogon;
        Auto = FAccounts + QStringLiteral("Auto.pwd");
        // Auto is written directly with the derived password, so Test can open it only by deriving
        // the same bytes from UserIdentity.
        EXPECT_TRUE(WriteAccountFile(env, Auto, content, false));
        FSetup.Global = &FGlobal;
        FSetup.Plugins = &FPlugins;
        FSetup.Desktop = &FDesktop;
        FSetup.HasUserIdentifiers = true;
        FSetup.UserIdentity = []() -> std::optional<QByteArray> { return kIdentity; };
        FSetup.AccountNames = {QStringLiteral("Auto"), QStringLiteral("Home")};
        FSetup.AccountFiles = {Auto, Home};
        QXDialogs::SetScripted(true);
    }

    QString Home, Auto;
    // Holds the association States and the Autostart entry that the dialog reads, and records each
    // desktop change in Calls.
    TFakeDesktopIntegration FDesktop;
    TGlobalOptionsSetup FSetup;
};

TEST_F(GlobalOptionsDialogTest, ControlsFollowTheStartEntryTheSystemAndPortableMode) {
    {
        TfrmGlobalOptions dialog(FSetup);
        // With no start entry, the automatic log-on group is disabled. The group follows
        // chkStartWithWindows, and the accounts box and Test follow chkAutoLogin.
        EXPECT_FALSE(dialog.chkStartWithWindows->isChecked()) << "no start entry yet";
        EXPECT_FALSE(dialog.grpAutoLogin->isEnabled());
        EXPECT_FALSE(dialog.chkMinimizeWhenStartWithWindows->isEnabled());
        dialog.chkStartWithWindows->setChecked(true);
        EXPECT_TRUE(dialog.grpAutoLogin->isEnabled());
        EXPECT_FALSE(dialog.cbbAccounts->isEnabled());
        dialog.chkAutoLogin->setChecked(true);
        EXPECT_TRUE(dialog.cbbAccounts->isEnabled());
        EXPECT_TRUE(dialog.btnTest->isEnabled());
    }
    FSetup.HasUserIdentifiers = false;
    FGlobal.AutoLogonEnabled = true;
    FDesktop.Autostart = QString();
    {
        TfrmGlobalOptions dialog(FSetup);
        EXPECT_TRUE(dialog.chkStartWithWindows->isChecked());
        EXPECT_FALSE(dialog.chkAutoLogin->isChecked()) << "no automatic log-on without user identifiers";
        EXPECT_FALSE(dialog.chkAutoLogin->isEnabled());
    }
    // Portable mode disables every desktop-related box: both associations, the start entry, and
    // remembering the last automatic account.
    FSetup.Portable = true;
    TfrmGlobalOptions dialog(FSetup);
    for (QWidget* widget :
         std::initializer_list<QWidget*>{dialog.chkAssociateWithPWDs, dialog.chkAssociateWithTMPLs,
                                         dialog.chkStartWithWindows, dialog.chkDoNotRememberLastAutoLoginAccount})
        EXPECT_FALSE(widget->isEnabled()) << widget->objectName().toStdString();
}

TEST_F(GlobalOptionsDialogTest, TestSaysWhetherTheAccountOpensByItself) {
    FDesktop.Autostart = QString();
    FGlobal.AutoLogonEnabled = true;
    struct Case {
        QString account;
        QXDialogs::TDialogKind kind;
        QString text;
    };
    // Auto opens with the derived password, which counts as a success. Home is a normal account,
    // so the warning names it.
    const Case cases[] = {
        {QStringLiteral("Auto"), QXDialogs::TDialogKind::dkInformation, GlobalText("msgTestSuccessful")},
        {QStringLiteral("Home"), QXDialogs::TDialogKind::dkWarning,
         GlobalText("msgAccountNotAutoLogin").arg(QStringLiteral("Home"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.account.toStdString());
        FGlobal.AutoLogonAccountName = c.account;
        TfrmGlobalOptions dialog(FSetup);
        dialog.btnTest->click();
        const QXDialogs::TShownDialog shown = QXDialogs::TakeShown().value(0);
        EXPECT_EQ(shown.Kind, c.kind);
        EXPECT_EQ(shown.Text, c.text);
    }
    // Another user: the derived password does not open it.
    FGlobal.AutoLogonAccountName = QStringLiteral("Auto");
    // Another identity derives other bytes, so the Auto account no longer opens.
    FSetup.UserIdentity = []() -> std::optional<QByteArray> { return QByteArray("someone else"); };
    {
        TfrmGlobalOptions dialog(FSetup);
        dialog.btnTest->click();
        EXPECT_EQ(QXDialogs::TakeShown().value(0).Text, GlobalText("msgAccountNotValidForCurrentUser"));
    }
    // Held by another program: locked. The program's own lock is let go for the look and taken again.
    FSetup.UserIdentity = []() -> std::optional<QByteArray> { return kIdentity; };
    TFileLock other;
    // An exclusive lock held by another owner makes Test report the account as locked.
    ASSERT_TRUE(other.Acquire(Auto, TLockMode::lmExclusive));
    {
        TfrmGlobalOptions dialog(FSetup);
        dialog.btnTest->click();
        EXPECT_EQ(QXDialogs::TakeShown().value(0).Text, GlobalText("msgAccountLocked"));
    }
    other.Release();
    FAccount.SetFolder(FAccounts);
    FAccount.SetName(QStringLiteral("Auto"));
    ASSERT_TRUE(FAccount.LockAccountFile(TLockMode::lmExclusive));
    // Here the dialog's own open account holds the lock. After Test, the lock must be back in the
    // same exclusive mode.
    FSetup.Open = &FAccount;
    TfrmGlobalOptions dialog(FSetup);
    dialog.btnTest->click();
    EXPECT_EQ(QXDialogs::TakeShown().value(0).Text, GlobalText("msgTestSuccessful"));
    EXPECT_TRUE(FAccount.IsAccountFileLocked());
    EXPECT_EQ(FAccount.LockMode(), TLockMode::lmExclusive);
}

TEST_F(GlobalOptionsDialogTest, OkStoresTheOptionsAndSetsUpTheDesktop) {
    // .pwd belongs to another program, so OK asks before taking it; .tmpl belongs to no program
    // and is registered without asking.
    FDesktop.States[QStringLiteral(".pwd")] = asOtherProgram;
    FDesktop.States[QStringLiteral(".tmpl")] = asNone;
    TfrmGlobalOptions dialog(FSetup);
    dialog.chkAssociateWithPWDs->setChecked(true);
    dialog.chkAssociateWithTMPLs->setChecked(true);
    dialog.chkStartWithWindows->setChecked(true);
    dialog.chkAutoLogin->setChecked(true);
    dialog.cbbAccounts->setCurrentIndex(0);
    dialog.edtAutoLogonShortcutPassword->setText(QString());
    QXDialogs::ScriptAnswer(false); // keep the other program for .pwd
    dialog.btnOK->click();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(QXDialogs::TakeShown().value(0).Text,
              GetText(QStringLiteral("Global"), QStringLiteral("msgChangePWDAssociationRequest")));
    EXPECT_FALSE(FGlobal.AssociateWithPWDs) << "declined: the option goes off";
    EXPECT_TRUE(FGlobal.AssociateWithTMPLs);
    EXPECT_EQ(FDesktop.Calls, (QStringList{QStringLiteral("register .tmpl"), QStringLiteral("remove autostart"),
                                           QStringLiteral("autostart Auto")}));
    EXPECT_TRUE(FGlobal.AutoLogonEnabled);
    EXPECT_EQ(FGlobal.AutoLogonAccountName, QStringLiteral("Auto"));
    EXPECT_TRUE(FGlobal.AutoLogonShortcutPassword.isEmpty()) << "the shortcut switched off";
    // Reloading from the global settings file shows that OK stored the options, not only set them
    // in memory.
    TGlobalOptions stored(FFolders);
    stored.Load(FFolders.GlobalSettingsFile());
    EXPECT_FALSE(stored.AssociateWithPWDs);
    EXPECT_EQ(stored.AutoLogonAccountName, QStringLiteral("Auto"));
    EXPECT_TRUE(stored.AutoLogonShortcutPassword.isEmpty());
}

TEST_F(GlobalOptionsDialogTest, FingerprintServiceIsOfferedOnlyWhereItsModuleWorks) {
    // No module in the plug-in folder: the reason instead of the offer.
    {
        TfrmGlobalOptions dialog(FSetup);
        EXPECT_FALSE(dialog.chkUseFingerprintService->isEnabled());
        EXPECT_FALSE(dialog.lblFingerprintServiceState->isHidden());
        EXPECT_TRUE(dialog.lblFingerprintServiceState->text().contains(
            GetText(QStringLiteral("Biometric"), QStringLiteral("msgBiolanManagerNotInstalled"))));
    }
    // A module that can work (one that cannot tell counts as working): offered, and OK stores it.
    ASSERT_TRUE(QDir().mkpath(FFolders.Plugins + QStringLiteral("Plugins/Biometric")));
    // The dialog checks for the module when it is built, so a new dialog is made after the copy.
    ASSERT_TRUE(QFile::copy(QStringLiteral(KORVANE_TEST_BIOMETRIC_DIR "/Simulated/libManagerSDK.so"),
                            FFolders.BiometricPluginFolder() + QStringLiteral("libManagerSDK.so")));
    TfrmGlobalOptions dialog(FSetup);
    ASSERT_TRUE(dialog.chkUseFingerprintService->isEnabled());
    EXPECT_TRUE(dialog.lblFingerprintServiceState->isHidden());
    dialog.chkUseFingerprintService->setChecked(true);
    dialog.btnOK->click();
    EXPECT_TRUE(FGlobal.UseFingerprintService);
    TGlobalOptions stored(FFolders);
    stored.Load(FFolders.GlobalSettingsFile());
    EXPECT_TRUE(stored.UseFingerprintService);
    // The stored options resolve to the module copied into the biometric plug-in folder.
    EXPECT_EQ(BiometricModulePath(stored), FFolders.BiometricPluginFolder() + QStringLiteral("libManagerSDK.so"));
}

TEST_F(GlobalOptionsDialogTest, TextsInBothLanguages) {
    // The factory builds a new dialog for each language, so each checked text comes from a freshly
    // translated form.
    kvtest::ExpectTextsInBothLanguages(QStringLiteral("frmGlobalOptions"),
                                       {QStringLiteral("chkStartWithWindows"), QStringLiteral("grpAutoLogin"),
                                        QStringLiteral("btnTest"), QStringLiteral("lblAutoLogonShortcutPassword")},
                                       [this] { return std::unique_ptr<QWidget>(new TfrmGlobalOptions(FSetup)); });
    for (const QString& file : {QStringLiteral("eng.lng"), QStringLiteral("deu.lng")}) {
        Language()->SetCurrentLanguage(file);
        TfrmGlobalOptions dialog(FSetup);
        dialog.show();
        // file.left(3) gives "eng" or "deu", so each language gets its own screenshot name.
        kvtest::SaveScreenshot(&dialog, QStringLiteral("korvane-global-options-") + file.left(3));
    }
    // Restores English so that later tests read English texts.
    Language()->SetCurrentLanguage(QStringLiteral("eng.lng"));
}

} // namespace
} // namespace kv
