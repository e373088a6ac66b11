/*
 * Drives the add-account wizard page by page through its standard, auto-logon and biometric paths.
 * At each step it checks which inputs are refused with which warning, then checks the account
 * file, stored settings and platform calls that Finish leaves behind. The fixture builds test
 * folders in a temporary directory, a plug-in host over the staged encryption plug-ins, global
 * options and a fake platform, and bundles them into the wizard context. The file chooser is
 * answered with FChosenFolder, and QXDialogs::TakeShown returns the dialogs the wizard raised so
 * their kind and text can be compared. Other tests cover the plug-in list following its folder and
 * the logon dialog creating an account and logging on to it.
 */
#include "gui/widgets/QXFileDialogs.h"
#include "gui/wizards/AddAccountWizard.h"

#include "core/login/AutoLogon.h"
#include "core/settings/AccountRegistry.h"
#include "core/settings/Folders.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/IniFile.h"
#include "core/settings/Language.h"
#include "core/settings/NewAccount.h"
#include "core/storage/AccountFile.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StrongMethod.h"
#include "core/settings/Options.h"
#include "core/storage/OpenAccount.h"
#include "gui/login/LoginDialog.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/StealthEdit.h"
#include "gui/widgets/KeyboardButtons.h"
#include "gui/BiometricSupport.h"
#include "gui/dialogs/BiometricLogon.h"
#include "gui/GuiFixture.h"
#include "gui/wizards/SecretClipboard.h"
#include "platform/fake/FakePlatform.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace kv {
namespace {

using kvtest::Child;
using QXDialogs::TDialogKind;

// Looks up a text of the wizard's own language section by its key.
QString Text(const char* key) {
    return GetText(QStringLiteral("frmAddAccountWizard"), QLatin1String(key));
}

// A fixed identity given to the fake platform; the auto-logon test derives its expected password
// from these same bytes.
const QByteArray kIdentity = QByteArray::fromHex("010500000000000515000000aabbccdd11223344556677883c1e0000");

class AddAccountWizardTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so FDir must come before FFolders, which reads its
    // path. FGlobal and FPlatform then take FFolders, and FContext is built last from FPlugins,
    // FGlobal and FPlatform.
    AddAccountWizardTest()
        : FFolders(kvtest::MakeTestFolders(FDir.path() + QLatin1Char('/'))),
          FPlugins(QStringLiteral(KORVANE_STAGE_DIR "/Plugins/Encryption")), FGlobal(FFolders),
          FPlatform(FFolders), FContext{FPlugins, FGlobal, &FPlatform, {}} {
        // The identity is set for every test; the auto-logon test clears it briefly to see the
        // refusal.
        FPlatform.SetIdentity(kIdentity);
        // The chooser ignores its kind and arguments and returns FChosenFolder, which stays empty
        // until a test sets it.
        QXFileDialogs::SetResponder(
            [this](QXFileDialogs::TChooserKind, const QString&, const QString&) { return FChosenFolder; });
    }
    // "Next >" that must be refused with the warning `key`.
    static void ExpectRefused(TfrmAddAccountWizard& wizard, const QString& text, const std::string& label) {
        // A refused Next must leave the current page unchanged and raise exactly one warning with
        // the expected text; `label` tags every failure message with the case.
        const int page = wizard.CurrentPage();
        EXPECT_FALSE(wizard.Next()) << label;
        EXPECT_EQ(wizard.CurrentPage(), page) << label;
        const QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
        // This ASSERT returns only from the helper, so the calling test goes on with its next
        // case.
        ASSERT_EQ(shown.size(), 1) << label;
        EXPECT_EQ(shown[0].Kind, TDialogKind::dkWarning) << label;
        EXPECT_EQ(shown[0].Text, text) << label;
    }

    static void Screenshot(QWidget& widget, const QString& name) {
        // Screenshots are written only when KORVANE_SCREENSHOT_DIR is set; otherwise nothing is
        // saved.
        const QString folder = qEnvironmentVariable("KORVANE_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    kvtest::TEnglishTexts FTexts;
    QTemporaryDir FDir;
    TFolders FFolders;
    TPluginHost FPlugins;
    TGlobalOptions FGlobal;
    TFakePlatform FPlatform;
    // The context holds FPlugins, FGlobal and FPlatform, which are declared above it and therefore
    // outlive it.
    TWizardContext FContext;
    // The folder the file chooser returns when Browse is clicked.
    QString FChosenFolder;
};

TEST_F(AddAccountWizardTest, StandardAccountPagesCheckTheirInputAndTheFileOpens) {
    TfrmAddAccountWizard wizard(FContext);
    wizard.resize(wizard.sizeHint());
    wizard.show();
    Screenshot(wizard, QStringLiteral("wizard-1-welcome"));
    // On the welcome page there is nowhere to go back to and nothing to finish.
    EXPECT_FALSE(Child<QPushButton>(wizard, "btnBack")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(wizard, "btnFinish")->isEnabled());
    ASSERT_TRUE(wizard.Next());
    Screenshot(wizard, QStringLiteral("wizard-2-type"));
    EXPECT_TRUE(Child<QRadioButton>(wizard, "rbStandardAccount")->isChecked());
    ASSERT_TRUE(wizard.Next());
    ASSERT_EQ(wizard.CurrentPage(), wpNameAndFolder);
    Screenshot(wizard, QStringLiteral("wizard-3-name"));

    auto* name = Child<QLineEdit>(wizard, "edtAccountName");
    auto* own = Child<QRadioButton>(wizard, "rbOwnFolder");
    auto* folder = Child<QLineEdit>(wizard, "edtOwnFolder");
    EXPECT_EQ(name->text(), GetText(QStringLiteral("Global"), QStringLiteral("strNewAccount")));
    EXPECT_FALSE(folder->isEnabled());
    // An existing Home.pwd in the default account folder and There.pwd in `elsewhere` give the
    // duplicate-name cases files to collide with.
    QDir().mkpath(FFolders.Documents + QStringLiteral("Korvane"));
    QFile(FFolders.Documents + QStringLiteral("Korvane/Home.pwd")).open(QIODevice::WriteOnly);
    const QString elsewhere = FDir.path() + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);
    QFile(elsewhere + QStringLiteral("/There.pwd")).open(QIODevice::WriteOnly);
    struct TCase {
        const char* Name;
        bool Own;
        QString Folder;
        const char* Refusal;
    };
    // Each row sets a name, a folder choice and a folder text, then expects that refusal: empty
    // name, blanks only, a '|' in the name, "Home" already in the default folder, own folder left
    // blank, a relative folder, and "There" already in `elsewhere`.
    const TCase cases[] = {
        {"", false, QString(), "msgPleaseEnterAccountName"},
        {"  ", false, QString(), "msgBadAccountName"},
        {"a|b", false, QString(), "msgBadAccountName"},
        {"Home", false, QString(), "msgAccountAlreadyExists"},
        {"Mine", true, QString(), "msgSelectAccountPath"},
        {"Mine", true, QStringLiteral("relative/folder"), "msgIncorrectPath"},
        {"There", true, elsewhere + QLatin1Char('/'), "msgAccountAlreadyExists"},
    };
    for (const TCase& c : cases) {
        name->setText(QString::fromUtf8(c.Name));
        (c.Own ? own : Child<QRadioButton>(wizard, "rbMyDocumentsFolder"))->setChecked(true);
        folder->setText(c.Folder);
        ExpectRefused(wizard, Text(c.Refusal), c.Name);
    }
    name->setText(QStringLiteral("  Mine  "));
    own->setChecked(true);
    EXPECT_TRUE(folder->isEnabled());
    // The trailing "//" stays in the field, yet the result's Folder is `elsewhere` without it and
    // the file is `elsewhere` + "/Mine.pwd", so the wizard normalises the path it keeps.
    FChosenFolder = elsewhere + QStringLiteral("//");
    Child<QPushButton>(wizard, "btnBrowse")->click();
    EXPECT_EQ(folder->text(), FChosenFolder);
    ASSERT_TRUE(wizard.Next());
    // The blanks in "  Mine  " are dropped from the field itself when Next succeeds.
    EXPECT_EQ(name->text(), QStringLiteral("Mine")) << "blanks around the name are dropped";

    ASSERT_EQ(wizard.CurrentPage(), wpEncryption);
    Screenshot(wizard, QStringLiteral("wizard-4-encryption"));
    auto* plugins = Child<QListWidget>(wizard, "lvwPlugins");
    auto* none = Child<QRadioButton>(wizard, "rbNoEncryption");
    auto* warning = Child<QLabel>(wizard, "lblNoEncryptionWarning");
    EXPECT_TRUE(Child<QRadioButton>(wizard, "rbEncryptionPlugin")->isChecked()) << "the strong method is the default";
    ASSERT_TRUE(plugins->currentItem());
    EXPECT_EQ(plugins->currentItem()->text(), QLatin1String(kStrongMethod));
    EXPECT_TRUE(Child<QLabel>(wizard, "lblPluginMethod")->text().startsWith(Text("strEncryptionMethod")));
    EXPECT_TRUE(warning->isHidden());
    none->setChecked(true);
    // Choosing no encryption shows the warning label; switching back to a plug-in hides it again.
    EXPECT_FALSE(warning->isHidden()) << "obfuscation only is said plainly";
    Screenshot(wizard, QStringLiteral("wizard-4b-no-encryption"));
    Child<QRadioButton>(wizard, "rbEncryptionPlugin")->setChecked(true);
    // Row -1 clears the selection, which must refuse Next.
    plugins->setCurrentRow(-1);
    ExpectRefused(wizard, Text("msgNoCryptoPluginSelected"), "no plug-in");
    // The strong method is selected again by its index in the wizard's own list.
    plugins->setCurrentRow(static_cast<int>(wizard.ListedMethods().indexOf(QLatin1String(kStrongMethod))));
    ASSERT_TRUE(wizard.Next());

    ASSERT_EQ(wizard.CurrentPage(), wpPassword);
    auto* password = Child<TStealthEdit>(wizard, "edtPassword");
    auto* confirmation = Child<TStealthEdit>(wizard, "edtConfirmPassword");
    Screenshot(wizard, QStringLiteral("wizard-5-password"));
    // Each field has its on-screen keyboard; the wizard keeps the layout for the installation.
    kvtest::ExpectKeyboardButtonsTypeInto(wizard, {password, confirmation});
    EXPECT_EQ(FGlobal.VirtualKeyboardLayoutFileName, QStringLiteral("English.ini"));
    password->Clear();
    confirmation->Clear();
    ExpectRefused(wizard, Text("msgPasswordBlank"), "blank");
    password->SetPass(QStringLiteral("Geheimnis №1"));
    // The two passwords differ only in their last, non-ASCII-bearing text, which checks a real
    // comparison of the full strings.
    confirmation->SetPass(QStringLiteral("Geheimnis №2"));
    ExpectRefused(wizard, Text("msgPasswordNotConfirmed"), "not confirmed");
    confirmation->SetPass(QStringLiteral("Geheimnis №1"));
    Child<QLineEdit>(wizard, "edtHint")->setText(QStringLiteral("the usual"));
    ASSERT_TRUE(wizard.Next());

    ASSERT_EQ(wizard.CurrentPage(), wpFinish);
    Screenshot(wizard, QStringLiteral("wizard-6-finish"));
    EXPECT_TRUE(Child<QCheckBox>(wizard, "chkLogonToMyAccount")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(wizard, "chkSetAsDefaultAutoLogin")->isHidden()) << "auto-logon accounts only";
    ASSERT_TRUE(wizard.Finish());
    // Finish may show a wait window, but no warning or question.
    EXPECT_TRUE(QXDialogs::TakeShown().size() <= 1) << "at most the wait window";

    TWizardResult result = wizard.TakeResult();
    const QString file = elsewhere + QStringLiteral("/Mine.pwd");
    EXPECT_TRUE(result.Accepted);
    EXPECT_EQ(result.FileName, file);
    EXPECT_EQ(result.Folder, elsewhere);
    EXPECT_EQ(result.Name, QStringLiteral("Mine"));
    // The password is handed on as its UTF-8 bytes.
    EXPECT_EQ(result.Password, QStringLiteral("Geheimnis №1").toUtf8());
    EXPECT_EQ(result.Method, QLatin1String(kStrongMethod));
    EXPECT_TRUE(result.LogOn);
    // The new file must open with that password under the strong method and hold the hint given on
    // the password page.
    EXPECT_TRUE(VerifyAccountPassword(FPlugins, result.Password, file, QLatin1String(kStrongMethod)));
    EXPECT_EQ(ReadAccountHint(file), QStringLiteral("the usual"));
    TIniFile settings;
    settings.Load(FFolders.GlobalSettingsFile());
    // Since `elsewhere` lies outside the account folders, the file is recorded as an additional
    // account in the global settings.
    EXPECT_EQ(AdditionalAccounts(FFolders, settings), QStringList{file}) << "outside the account folders";
    EXPECT_EQ(FGlobal.LastAccountName, file);
    // A standard account makes no desktop calls, so no autostart entry is written.
    EXPECT_TRUE(FPlatform.FakeDesktop.Calls.isEmpty());
}

TEST_F(AddAccountWizardTest, AutoLogonAccountShowsTheDerivedPasswordAndWritesTheAutostartEntry) {
    TfrmAddAccountWizard wizard(FContext);
    wizard.resize(wizard.sizeHint());
    wizard.show();
    ASSERT_TRUE(wizard.Next());
    Child<QRadioButton>(wizard, "rbAutoLogonAccount")->setChecked(true);
    // Without identifiers on the platform, the type page refuses the auto-logon choice.
    FPlatform.SetHasIdentifiers(false);
    ExpectRefused(wizard, Text("msgAutoLogonAvailableOnlyOnNT"), "no identifiers");
    FPlatform.SetHasIdentifiers(true);
    ASSERT_TRUE(wizard.Next());
    // A name with shell-like characters is later expected to reach the autostart entry unchanged.
    Child<QLineEdit>(wizard, "edtAccountName")->setText(QStringLiteral("Daily $HOME `id` 100%"));
    ASSERT_TRUE(wizard.Next());
    // With an empty identity, Next from the name page is refused with the identity error.
    FPlatform.SetIdentity(QByteArray());
    ExpectRefused(wizard, Text("msgSIDError"), "no identity");
    FPlatform.SetIdentity(kIdentity);
    ASSERT_TRUE(wizard.Next());

    // The page must show, read-only, the password derived from the same identity the fake platform
    // reports.
    const QByteArray derived = *DeriveAutoLogonPassword(kIdentity);
    auto* shown = Child<QLineEdit>(wizard, "edtDerivedPassword");
    Screenshot(wizard, QStringLiteral("wizard-5b-autologon-password"));
    EXPECT_EQ(shown->text().toUtf8(), derived);
    EXPECT_TRUE(shown->isReadOnly());
    EXPECT_FALSE(Child<QLabel>(wizard, "lblDerivedPasswordNote")->isHidden()) << "keep it somewhere safe";
    Child<QPushButton>(wizard, "btnCopyPassword")->click();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(copied->text().toUtf8(), derived);
    // The clipboard copy carries the password-manager hint type with the value "secret" besides
    // the text.
    EXPECT_EQ(copied->data(QStringLiteral("x-kde-passwordManagerHint")), "secret");
    EXPECT_TRUE(ClipboardHoldsCopiedMasterPassword());

    ASSERT_TRUE(wizard.Next());
    auto* makeDefault = Child<QCheckBox>(wizard, "chkSetAsDefaultAutoLogin");
    EXPECT_FALSE(makeDefault->isHidden());
    makeDefault->setChecked(true);
    // With logging on turned off, LastAccountName stays empty after Finish.
    Child<QCheckBox>(wizard, "chkLogonToMyAccount")->setChecked(false);
    Screenshot(wizard, QStringLiteral("wizard-6b-autologon-finish"));
    ASSERT_TRUE(wizard.Finish());

    const TWizardResult result = wizard.TakeResult();
    EXPECT_FALSE(result.LogOn);
    EXPECT_EQ(result.Type, atAutoLogon);
    EXPECT_EQ(ReadAccountType(result.FileName), atAutoLogon);
    EXPECT_TRUE(VerifyAccountPassword(FPlugins, derived, result.FileName, result.Method));
    EXPECT_EQ(FPlatform.FakeDesktop.Autostart, std::optional<QString>(QStringLiteral("Daily $HOME `id` 100%")));
    // Settings are reloaded from the file into new options, so the test checks what was written
    // and not only what is held in memory.
    TGlobalOptions stored(FFolders);
    stored.Load(FFolders.GlobalSettingsFile());
    EXPECT_TRUE(stored.AutoLogonEnabled);
    EXPECT_EQ(stored.AutoLogonAccountName, result.Name);
    EXPECT_TRUE(stored.LastAccountName.isEmpty()) << "not logged on";

    // The copy is cleared at the end only while the clipboard still holds it.
    ClearCopiedMasterPassword();
    EXPECT_FALSE(ClipboardHoldsCopiedMasterPassword());
    // After a fresh copy, the user's own text replaces it on the clipboard, so the clear must
    // leave that text alone.
    CopyMasterPasswordToClipboard(QStringLiteral("x"));
    QApplication::clipboard()->setText(QStringLiteral("the user's own text"));
    ClearCopiedMasterPassword();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("the user's own text"));
}

TEST_F(AddAccountWizardTest, BiometricAccountNeedsTheManager) {
    {
        TfrmAddAccountWizard wizard(FContext);
        ASSERT_TRUE(wizard.Next());
        Child<QRadioButton>(wizard, "rbBiometricAccount")->setChecked(true);
        QXDialogs::ScriptAnswer(true);
        EXPECT_FALSE(wizard.Next()) << "the page does not advance";
        const QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].Kind, TDialogKind::dkQuestion);
        EXPECT_EQ(shown[0].Text, GetText(QStringLiteral("Biometric"), QStringLiteral("msgDownloadBiolanManager")));
        ASSERT_EQ(FPlatform.OpenedUrls.size(), 1);
        EXPECT_EQ(FPlatform.OpenedUrls[0].toString(),
                  GetText(QStringLiteral("Biometric"), QStringLiteral("strDownloadLibURL")));
    }
    // The hook returns whatever `supplied` holds at click time, since the lambda captures it by
    // reference: nothing on the first click and a key on the second.
    std::optional<QByteArray> supplied;
    FContext.RegisterBiometricUser = [&](QWidget*) { return supplied; };
    TfrmAddAccountWizard wizard(FContext);
    ASSERT_TRUE(wizard.Next());
    Child<QRadioButton>(wizard, "rbBiometricAccount")->setChecked(true);
    // The two Nexts pass the name page and reach the encryption page, where no encryption is
    // chosen before the biometric page.
    ASSERT_TRUE(wizard.Next());
    ASSERT_TRUE(wizard.Next());
    Child<QRadioButton>(wizard, "rbNoEncryption")->setChecked(true);
    ASSERT_TRUE(wizard.Next());
    Child<QPushButton>(wizard, "btnRegisterBiometric")->click();
    ExpectRefused(wizard, Text("msgBiometricPasswordBlank"), "nothing supplied");
    supplied = QByteArray("finger-key");
    Child<QPushButton>(wizard, "btnRegisterBiometric")->click();
    ASSERT_TRUE(wizard.Next());
    ASSERT_TRUE(wizard.Finish());
    const TWizardResult result = wizard.TakeResult();
    EXPECT_EQ(ReadAccountType(result.FileName), atBiometric);
    // An account without encryption records the method name "Default-None".
    EXPECT_EQ(ReadAccountMethod(result.FileName), QStringLiteral("Default-None"));
    EXPECT_TRUE(VerifyAccountPassword(FPlugins, "finger-key", result.FileName, result.Method));
}

TEST_F(AddAccountWizardTest, BiometricAccountOpensWithTheRegisteredFinger) {
    kvtest::TSimulatedManager manager;
    // The simulated manager stands in as the installed biometric module; the registration hook is
    // built from these options.
    FGlobal.BiometricModule = kvtest::TSimulatedManager::Module();
    // As with the program's own fingerprint module: the page says what the keyring means.
    FGlobal.UseFingerprintService = true;
    FContext.RegisterBiometricUser = BiometricRegistration(FGlobal);
    ASSERT_TRUE(FContext.RegisterBiometricUser) << "the manager is installed";
    TfrmAddAccountWizard wizard(FContext);
    wizard.show();
    ASSERT_TRUE(wizard.Next());
    Child<QRadioButton>(wizard, "rbBiometricAccount")->setChecked(true);
    ASSERT_TRUE(wizard.Next());
    ASSERT_TRUE(wizard.Next());
    Child<QRadioButton>(wizard, "rbNoEncryption")->setChecked(true);
    ASSERT_TRUE(wizard.Next());
    EXPECT_TRUE(Child<QLabel>(wizard, "lblFingerprintServiceNote")->isVisible());
    kvtest::SaveScreenshot(&wizard, QStringLiteral("wizard-biometric-page"));
    {
        // The enrolment guard lives only for the duration of the click.
        const auto enrol = kvtest::OnEnrolment();
        Child<QPushButton>(wizard, "btnRegisterBiometric")->click();
    }
    ASSERT_TRUE(wizard.Next());
    ASSERT_TRUE(wizard.Finish());
    const TWizardResult result = wizard.TakeResult();
    EXPECT_EQ(ReadAccountType(result.FileName), atBiometric);
    // The account's password is the key the simulated manager identified during enrolment.
    EXPECT_TRUE(VerifyAccountPassword(FPlugins, manager.Identified(), result.FileName, result.Method));

    // Without the manager the hook stays empty, and the wizard offers the download instead.
    FGlobal.BiometricModule = manager.MissingModule();
    EXPECT_FALSE(BiometricRegistration(FGlobal));
}

// An empty plug-in folder lists no methods, so no encryption is preselected.
TEST_F(AddAccountWizardTest, WithoutAnyPluginTheWizardOffersNoEncryptionWithItsWarning) {
    const QString folder = FDir.path() + QStringLiteral("/no-plugins/");
    QDir().mkpath(folder);
    TPluginHost plugins(folder);
    TWizardContext context{plugins, FGlobal, &FPlatform, {}};
    TfrmAddAccountWizard wizard(context);
    EXPECT_TRUE(wizard.ListedMethods().isEmpty());
    EXPECT_TRUE(Child<QRadioButton>(wizard, "rbNoEncryption")->isChecked());
}

TEST_F(AddAccountWizardTest, PluginListFollowsThePluginFolder) {
    const QString folder = FDir.path() + QStringLiteral("/plugins/");
    QDir().mkpath(folder);
    // Copies of the staged strong plug-in under new file names each appear in the list under their
    // base name.
    const QString strong = QStringLiteral(KORVANE_STAGE_DIR "/Plugins/Encryption/") + QLatin1String(kStrongMethod);
    ASSERT_TRUE(QFile::copy(strong + QStringLiteral(".so"), folder + QStringLiteral("Alpha.so")));
    TPluginHost plugins(folder);
    TWizardContext context{plugins, FGlobal, &FPlatform, {}};
    TfrmAddAccountWizard wizard(context);
    // A 50 ms reload delay lets folder changes reach the list quickly.
    wizard.SetPluginReloadDelay(50);
    EXPECT_EQ(wizard.ListedMethods(), QStringList{QStringLiteral("Alpha")});
    auto* list = Child<QListWidget>(wizard, "lvwPlugins");
    // Processes events in 20 ms slices for up to ten seconds and returns the final state of the
    // check.
    const auto waitFor = [&](const std::function<bool()>& done) {
        QDeadlineTimer deadline(10000);
        while (!done() && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        return done();
    };
    ASSERT_TRUE(QFile::copy(strong + QStringLiteral(".so"), folder + QStringLiteral("Beta.so")));
    ASSERT_TRUE(waitFor([&] { return wizard.ListedMethods().size() == 2; }));
    list->setCurrentRow(static_cast<int>(wizard.ListedMethods().indexOf(QStringLiteral("Beta"))));
    ASSERT_TRUE(QFile::copy(strong + QStringLiteral(".so"), folder + QStringLiteral("Gamma.so")));
    ASSERT_TRUE(waitFor([&] { return wizard.ListedMethods().size() == 3; }));
    EXPECT_EQ(list->currentItem()->text(), QStringLiteral("Beta")) << "the selection stays";
    ASSERT_TRUE(QFile::remove(folder + QStringLiteral("Beta.so")));
    ASSERT_TRUE(waitFor([&] { return wizard.ListedMethods().size() == 2; }));
    // When the selected plug-in's file is removed, the selection falls back to the first row.
    EXPECT_EQ(list->currentRow(), 0) << "a removed selection falls back to the first";
}

TEST_F(AddAccountWizardTest, LogonDialogCreatesTheAccountAndLogsOnToIt) {
    TOpenAccount account;
    TOptions options(FFolders);
    TIniFile settings;
    TLogonContext logon{FPlugins, account, FGlobal, options, FFolders, settings};
    TfrmLogin dialog(logon, &FPlatform);
    dialog.SetupLogon();
    auto* create = dialog.findChild<QAction*>(QStringLiteral("itmCreateNewAccount"));
    ASSERT_TRUE(create && create->isEnabled());
    bool driven = false;
    // The wizard runs modally: drive it from inside its own event loop.
    QTimer::singleShot(0, [&] {
        auto* wizard = qobject_cast<TfrmAddAccountWizard*>(QApplication::activeModalWidget());
        ASSERT_NE(wizard, nullptr);
        // The first two Nexts go from welcome to type and from type to the name page; the next two
        // reach the password page.
        ASSERT_TRUE(wizard->Next() && wizard->Next());
        Child<QLineEdit>(*wizard, "edtAccountName")->setText(QStringLiteral("Fresh"));
        ASSERT_TRUE(wizard->Next() && wizard->Next());
        Child<TStealthEdit>(*wizard, "edtPassword")->SetPass(QStringLiteral("pw"));
        Child<TStealthEdit>(*wizard, "edtConfirmPassword")->SetPass(QStringLiteral("pw"));
        ASSERT_TRUE(wizard->Next());
        // `driven` becomes true only when Finish succeeds; `trigger` returns after the modal
        // wizard has closed.
        driven = wizard->Finish();
    });
    create->trigger();
    ASSERT_TRUE(driven);
    // No own folder was chosen, so the account lands in the default account folder under
    // Documents.
    const QString file = FFolders.Documents + QStringLiteral("Korvane/Fresh.pwd");
    EXPECT_EQ(dialog.findChild<QComboBox*>(QStringLiteral("cbbAccount"))->currentText(), QStringLiteral("Fresh"));
    EXPECT_EQ(dialog.ChosenPath(), file);
    EXPECT_TRUE(dialog.Outcome().Accepted) << "the log-on went on with the new password";
    EXPECT_EQ(dialog.Outcome().Password, "pw");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
} // namespace kv
