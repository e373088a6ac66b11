/*
 * Runs a six-page dialog that collects what a new account needs and creates it. Pages sit in a
 * stacked widget in the order of the wp page indices; Next checks the current page through
 * CheckPage before ShowPage moves on, and ShowPage sets the title, picks the password panel for
 * the chosen account type and updates buttons and focus. Secrets live in FDerivedPassword (made
 * when leaving the encryption page for an auto log-on account), FBiometricPassword (from the
 * registration callback) and the two stealth edits; WipeSecrets and the destructor clear them.
 * Finish builds a TNewAccount, calls CreateNewAccount and fills FResult, which RunAddAccountWizard
 * takes after a modal run.
 */
#include "gui/wizards/AddAccountWizard.h"

#include "gui/widgets/QXFileDialogs.h"
#include "core/login/AutoLogon.h"
#include "core/settings/AccountRegistry.h"
#include "core/settings/Folders.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/IniFile.h"
#include "core/settings/Language.h"
#include "core/settings/NewAccount.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StorageError.h"
#include "core/storage/StrongMethod.h"
#include "core/util/SecureMemory.h"
#include "gui/widgets/KeyboardButton.h"
#include "gui/widgets/PluginChooser.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/WizardFrame.h"
#include "gui/widgets/StealthEdit.h"
#include "gui/widgets/TranslateForm.h"
#include "gui/wizards/SecretClipboard.h"
#include "platform/DesktopIntegration.h"
#include "platform/Platform.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFileInfo>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace kv {
namespace {

const QString kSection = QStringLiteral("frmAddAccountWizard");
// After the last change in the plug-in folder the list is read again this much later.

QString WizardText(const QString& key) {
    // All of the wizard's own texts are looked up in the form's section, so refusal keys returned
    // by the check functions must exist there.
    return GetText(kSection, key);
}

// A caption of the form, or `fallback` while the language files lack it.
QString Caption(const char* key, const QString& fallback) {
    const QString text = WizardText(QLatin1String(key));
    // The comparison with ErrorMarker tells a missing key from a real caption.
    return text == TLanguage::ErrorMarker ? fallback : text;
}

// The object name is the key TranslateForm uses to find each control's caption; returning the
// object lets creation and naming sit in one expression.
template <typename T>
T* Named(T* object, const char* name) {
    object->setObjectName(QLatin1String(name));
    return object;
}

QLabel* Note(QWidget* parent, const char* name, const char* text) {
    auto* label = Named(new QLabel(QLatin1String(text), parent), name);
    label->setWordWrap(true);
    return label;
}

// A radio button with an explanation below it, indented under the button's text.
void AddOption(QVBoxLayout* layout, QRadioButton* button, QLabel* note) {
    layout->addWidget(button);
    if (!note)
        return;
    // 24 pixels on the left put the explanation under the radio button's text instead of under its
    // circle.
    note->setContentsMargins(24, 0, 0, 6);
    note->setEnabled(true);
    layout->addWidget(note);
}

} // namespace

// Translate runs after every control exists, and ShowPage runs last so the page title it sets is
// not replaced by the form's captions.
TfrmAddAccountWizard::TfrmAddAccountWizard(TWizardContext& context, QWidget* parent)
    : QDialog(parent), FContext(context) {
    setObjectName(kSection);
    setWindowTitle(QStringLiteral("New account wizard"));
    BuildControls();
    Translate();
    ShowPage(wpWelcome);
}

TfrmAddAccountWizard::~TfrmAddAccountWizard() {
    // FResult.Password is wiped too, in case the result was never taken.
    WipeSecrets();
    WipeBytes(FResult.Password);
}

void TfrmAddAccountWizard::BuildControls() {
    // Pages are added in the order of the page indices, since ShowPage, CheckPage and the title
    // tables all address pages by those numbers.
    const TWizardFrame frame = BuildWizardFrame(this);
    FTitle = frame.Title;
    FPages = frame.Pages;
    FBack = frame.Back;
    FNext = frame.Next;
    FFinish = frame.Finish;
    FCancel = frame.Cancel;
    FPages->addWidget(BuildWelcomePage());
    FPages->addWidget(BuildTypePage());
    FPages->addWidget(BuildNamePage());
    FPages->addWidget(BuildEncryptionPage());
    FPages->addWidget(BuildPasswordPage());
    FPages->addWidget(BuildFinishPage());
    setMinimumSize(560, 440);

    connect(FBack, &QPushButton::clicked, this, &TfrmAddAccountWizard::Back);
    // Next and Finish return a bool, so they are wrapped in lambdas for the clicked signal.
    connect(FNext, &QPushButton::clicked, this, [this] { Next(); });
    connect(FFinish, &QPushButton::clicked, this, [this] { Finish(); });
    connect(FCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QWidget* TfrmAddAccountWizard::BuildWelcomePage() {
    auto* page = Named(new QWidget(FPages), "tsWelcome");
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Note(page, "lblWelcome",
                           "This wizard creates a new account: one file that keeps your logins and passwords, "
                           "locked with a master password."));
    layout->addWidget(Note(page, "lblWelcomeSteps",
                           "You choose the kind of account, its name and folder, how it is encrypted and its "
                           "password."));
    layout->addWidget(Note(page, "lblWelcomeContinue", "Click \"Next >\" to continue."));
    layout->addStretch(1);
    return page;
}

QWidget* TfrmAddAccountWizard::BuildTypePage() {
    auto* page = Named(new QWidget(FPages), "tsAccountType");
    auto* layout = new QVBoxLayout(page);
    // The three radio buttons share a parent, so Qt makes them mutually exclusive.
    FStandard = Named(new QRadioButton(QStringLiteral("Standard account (high security)"), page), "rbStandardAccount");
    FAutoLogon = Named(new QRadioButton(QStringLiteral("Automatic log-on account"), page), "rbAutoLogonAccount");
    FBiometric = Named(new QRadioButton(QStringLiteral("Biometric account (fingerprint)"), page), "rbBiometricAccount");
    AddOption(layout, FStandard,
              Note(page, "lblStandardAccountInfo", "You type the master password each time you log on."));
    AddOption(layout, FAutoLogon,
              Note(page, "lblAutoLogonAccountInfo",
                   "Opens without typing a password, for you on this computer only. Anyone who can use your "
                   "user account here can open it."));
    AddOption(layout, FBiometric,
              Note(page, "lblBiometricAccountInfo", "Opens with your fingerprint through the biometric manager."));
    layout->addStretch(1);
    FStandard->setChecked(true);
    return page;
}

QWidget* TfrmAddAccountWizard::BuildNamePage() {
    auto* page = Named(new QWidget(FPages), "tsNameAndFolder");
    auto* layout = new QVBoxLayout(page);
    auto* nameRow = new QHBoxLayout;
    auto* nameLabel = Named(new QLabel(QStringLiteral("Account &name:"), page), "lblAccountName");
    FName = Named(new QLineEdit(page), "edtAccountName");
    FName->setMaxLength(kMaxAccountNameLength);
    nameLabel->setBuddy(FName);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(FName, 1);
    layout->addLayout(nameRow);

    auto* group = Named(new QGroupBox(QStringLiteral("Folder of the account"), page), "grpAccountFolder");
    auto* grid = new QGridLayout(group);
    FDocumentsFolder = Named(new QRadioButton(QStringLiteral("My documents"), group), "rbMyDocumentsFolder");
    FDataFolder = Named(new QRadioButton(QStringLiteral("Application data"), group), "rbApplicationDataFolder");
    FOwnFolder = Named(new QRadioButton(QStringLiteral("Another folder:"), group), "rbOwnFolder");
    FFolder = Named(new QLineEdit(group), "edtOwnFolder");
    FFolder->setMaxLength(kMaxAccountFolderLength);
    FBrowse = Named(new QPushButton(QStringLiteral("&Browse..."), group), "btnBrowse");
    FBrowse->setAutoDefault(false);
    // The path labels use the disabled text colour and can be selected with the mouse, so a path
    // can be copied but reads as information, not as a control.
    const auto pathLabel = [group](const char* name, const QString& path) {
        auto* label = Named(new QLabel(path, group), name);
        label->setContentsMargins(24, 0, 0, 4);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, palette.color(QPalette::Disabled, QPalette::WindowText));
        label->setPalette(palette);
        return label;
    };
    const TFolders& folders = FContext.Global.Folders();
    grid->addWidget(FDocumentsFolder, 0, 0, 1, 2);
    grid->addWidget(pathLabel("lblMyDocumentsPath", DocumentsAccountFolder(folders)), 1, 0, 1, 2);
    grid->addWidget(FDataFolder, 2, 0, 1, 2);
    grid->addWidget(pathLabel("lblApplicationDataPath", DataAccountFolder(folders)), 3, 0, 1, 2);
    grid->addWidget(FOwnFolder, 4, 0, 1, 2);
    grid->addWidget(FFolder, 5, 0);
    grid->addWidget(FBrowse, 5, 1);
    grid->setColumnStretch(0, 1);
    layout->addWidget(group);
    layout->addStretch(1);
    FDocumentsFolder->setChecked(true);

    TIniFile settings;
    settings.Load(folders.GlobalSettingsFile());
    // The proposed name is built from the global settings and the two Global captions, one for
    // ordinary and one for portable installations.
    FName->setText(NewAccountName(folders, settings, GetText(QStringLiteral("Global"), QStringLiteral("strNewAccount")),
                                  GetText(QStringLiteral("Global"), QStringLiteral("strNewPortableAccount"))));

    // Toggling "Another folder" enables or disables its edit and the Browse button through
    // UpdateControls.
    connect(FOwnFolder, &QRadioButton::toggled, this, &TfrmAddAccountWizard::UpdateControls);
    connect(FBrowse, &QPushButton::clicked, this, &TfrmAddAccountWizard::BrowseClicked);
    return page;
}

QWidget* TfrmAddAccountWizard::BuildEncryptionPage() {
    auto* page = Named(new QWidget(FPages), "tsEncryption");
    auto* layout = new QVBoxLayout(page);
    FPlugin = Named(new QRadioButton(QStringLiteral("Encryption plug-in (recommended):"), page), "rbEncryptionPlugin");
    FPlugins = new TPluginChooser(FContext.Plugins, QStringLiteral("frmAddAccountWizard"), page);
    FNoEncryption =
        Named(new QRadioButton(QStringLiteral("Default (No encryption, only compression and obfuscation)"), page),
              "rbNoEncryption");
    FNoEncryptionWarning = Note(page, "lblNoEncryptionWarning",
                                "Warning: without an encryption plug-in the account is only obfuscated. Anybody "
                                "who gets the file can read it with little effort.");
    FNoEncryptionWarning->setContentsMargins(24, 0, 0, 0);
    layout->addWidget(FPlugin);
    layout->addWidget(FPlugins, 1);
    layout->addSpacing(8);
    layout->addWidget(FNoEncryption);
    layout->addWidget(FNoEncryptionWarning);

    // Plug-ins copied into or removed from the folder while the wizard is open show up in the list.
    connect(FPlugins, &TPluginChooser::Clicked, this, [this] { FPlugin->setChecked(true); });
    connect(FNoEncryption, &QRadioButton::toggled, this, &TfrmAddAccountWizard::UpdateControls);

    // New accounts take the strong method unless the user picks otherwise.
    if (!FPlugins->Select(QLatin1String(kStrongMethod)) && !FPlugins->Methods().isEmpty())
        FPlugins->List()->setCurrentRow(0);
    (FPlugins->Methods().isEmpty() ? FNoEncryption : FPlugin)->setChecked(true);
    return page;
}

QWidget* TfrmAddAccountWizard::BuildPasswordPage() {
    auto* page = Named(new QWidget(FPages), "tsPassword");
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    FPasswordKinds = Named(new QStackedWidget(page), "pgcPasswordKinds");
    layout->addWidget(FPasswordKinds);

    auto* standard = Named(new QWidget(FPasswordKinds), "pnlStandardPassword");
    auto* grid = new QGridLayout(standard);
    auto* passwordLabel = Named(new QLabel(QStringLiteral("&Master password:"), standard), "lblPassword");
    FPassword = Named(new TStealthEdit(standard), "edtPassword");
    FPassword->SetMaxLength(kMaxMasterPasswordLength);
    passwordLabel->setBuddy(FPassword);
    auto* confirmLabel = Named(new QLabel(QStringLiteral("&Confirm password:"), standard), "lblConfirmPassword");
    FConfirmation = Named(new TStealthEdit(standard), "edtConfirmPassword");
    FConfirmation->SetMaxLength(kMaxMasterPasswordLength);
    confirmLabel->setBuddy(FConfirmation);
    auto* hintLabel = Named(new QLabel(QStringLiteral("Password &hint (optional):"), standard), "lblHint");
    FHint = Named(new QLineEdit(standard), "edtHint");
    FHint->setMaxLength(kMaxHintLength);
    hintLabel->setBuddy(FHint);
    // The layout chosen on the keyboard belongs to the installation: the wizard makes an account
    // and may run before any is open.
    const TKeyboardSource keyboard = [this] { return TKeyboardSetup::ForGlobal(FContext.Global); };
    grid->addWidget(passwordLabel, 0, 0);
    grid->addWidget(FPassword, 0, 1);
    grid->addWidget(NewKeyboardButton(standard, FPassword, keyboard), 0, 2);
    grid->addWidget(confirmLabel, 1, 0);
    grid->addWidget(FConfirmation, 1, 1);
    grid->addWidget(NewKeyboardButton(standard, FConfirmation, keyboard), 1, 2);
    grid->addWidget(hintLabel, 2, 0);
    grid->addWidget(FHint, 2, 1);
    grid->addWidget(Note(standard, "lblPasswordAdvice",
                         "Choose a long password that you can remember. Nobody can recover it for you; the hint "
                         "is shown to anyone who asks for it at log-on."),
                    3, 0, 1, 3);
    grid->setRowStretch(4, 1);
    grid->setColumnStretch(1, 1);
    FPasswordKinds->addWidget(standard);

    auto* autoLogon = Named(new QWidget(FPasswordKinds), "pnlAutoLogonPassword");
    auto* autoGrid = new QGridLayout(autoLogon);
    auto* derivedLabel = Named(new QLabel(QStringLiteral("Password of the account:"), autoLogon), "lblDerivedPassword");
    FDerived = Named(new QLineEdit(autoLogon), "edtDerivedPassword");
    FDerived->setReadOnly(true);
    // The derived password is read-only, without a context menu; copying is offered through the
    // Copy button.
    FDerived->setContextMenuPolicy(Qt::NoContextMenu);
    derivedLabel->setBuddy(FDerived);
    FCopy = Named(new QPushButton(QStringLiteral("&Copy"), autoLogon), "btnCopyPassword");
    FCopy->setAutoDefault(false);
    autoGrid->addWidget(derivedLabel, 0, 0, 1, 2);
    autoGrid->addWidget(FDerived, 1, 0);
    autoGrid->addWidget(FCopy, 1, 1);
    auto* keep = Note(autoLogon, "lblDerivedPasswordNote",
                      "Write this password down and keep it somewhere safe. It is made from your user on this "
                      "computer and cannot be made again on another system or after this one is reinstalled; "
                      "there you will need it to open the account.");
    QFont keepFont = keep->font();
    keepFont.setBold(true);
    keep->setFont(keepFont);
    autoGrid->addWidget(keep, 2, 0, 1, 2);
    autoGrid->setRowStretch(3, 1);
    autoGrid->setColumnStretch(0, 1);
    FPasswordKinds->addWidget(autoLogon);

    auto* biometric = Named(new QWidget(FPasswordKinds), "pnlBiometricPassword");
    auto* bioLayout = new QVBoxLayout(biometric);
    bioLayout->addWidget(Note(biometric, "lblBiometricInfo",
                              "Register your fingerprint with the biometric manager. It supplies the password of "
                              "the account."));
    FRegisterBiometric =
        Named(new QPushButton(QStringLiteral("&Register fingerprint..."), biometric), "btnRegisterBiometric");
    FRegisterBiometric->setAutoDefault(false);
    FBiometricState = Named(new QLabel(biometric), "lblBiometricState");
    auto* bioRow = new QHBoxLayout;
    bioRow->addWidget(FRegisterBiometric);
    bioRow->addWidget(FBiometricState, 1);
    bioLayout->addLayout(bioRow);
    // With the program's own fingerprint module the key lies in the desktop keyring: say plainly
    // what that protects against and what not.
    QLabel* serviceNote = Note(biometric, "lblFingerprintServiceNote",
                               "Your fingerprint is checked by this desktop's reader (fprintd), and the account's key "
                               "is kept in your desktop keyring. Any program you run can read that keyring while your "
                               "desktop session is unlocked, so this is a convenience as strong as automatic log-on, "
                               "not a second factor.");
    // The note is shown only when the global option UseFingerprintService is on.
    serviceNote->setVisible(FContext.Global.UseFingerprintService);
    bioLayout->addWidget(serviceNote);
    bioLayout->addStretch(1);
    FPasswordKinds->addWidget(biometric);

    connect(FCopy, &QPushButton::clicked, this, &TfrmAddAccountWizard::CopyPasswordClicked);
    connect(FRegisterBiometric, &QPushButton::clicked, this, &TfrmAddAccountWizard::RegisterBiometricClicked);
    return page;
}

QWidget* TfrmAddAccountWizard::BuildFinishPage() {
    auto* page = Named(new QWidget(FPages), "tsFinish");
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(Note(page, "lblFinish", "Everything is set. Click \"Finish\" to create the account."));
    layout->addSpacing(8);
    FLogOn = Named(new QCheckBox(QStringLiteral("Log on to my account"), page), "chkLogonToMyAccount");
    FLogOn->setChecked(true);
    FDefaultAutoLogon =
        Named(new QCheckBox(QStringLiteral("Set as default AutoLogin account"), page), "chkSetAsDefaultAutoLogin");
    layout->addWidget(FLogOn);
    layout->addWidget(FDefaultAutoLogon);
    auto* note =
        Note(page, "lblDefaultAutoLoginInfo", "Korvane then starts with your desktop session and opens this account.");
    note->setContentsMargins(24, 0, 0, 0);
    layout->addWidget(note);
    // The explanation follows the check box, and starts hidden because the box starts unchecked.
    connect(FDefaultAutoLogon, &QCheckBox::toggled, note, &QWidget::setVisible);
    note->setVisible(false);
    layout->addStretch(1);
    return page;
}

void TfrmAddAccountWizard::Translate() {
    TranslateForm(this);
}

int TfrmAddAccountWizard::CurrentPage() const {
    return FPages->currentIndex();
}

// `page` must be one of the six page indices; it indexes the title arrays without a check.
void TfrmAddAccountWizard::ShowPage(int page) {
    FPages->setCurrentIndex(page);
    static const char* const keys[] = {"strWelcomeTitle",    "strAccountTypeTitle", "strNameAndFolderTitle",
                                       "strEncryptionTitle", "strPasswordTitle",    "strFinishTitle"};
    static const char* const titles[] = {"Welcome",    "Kind of account", "Name and folder",
                                         "Encryption", "Password",        "Finish"};
    FTitle->setText(Caption(keys[page], QLatin1String(titles[page])));
    if (page == wpPassword) {
        const TAccountType type = ChosenType();
        // The panel is chosen by the account type's value, so the panels are added in the order
        // standard, auto log-on, biometric.
        FPasswordKinds->setCurrentIndex(type);
        // The derived password was made by CheckEncryptionPage just before this page is reached.
        FDerived->setText(QString::fromUtf8(FDerivedPassword));
    }
    if (page == wpFinish) {
        const bool autoLogon = ChosenType() == atAutoLogon;
        FDefaultAutoLogon->setVisible(autoLogon);
        // Unchecking the hidden box keeps an earlier choice from surviving a change of account
        // type.
        if (!autoLogon)
            FDefaultAutoLogon->setChecked(false);
    }
    UpdateControls();
    // The first control of the page takes the focus, so typing can start at once.
    QWidget* focus = page == wpNameAndFolder ? static_cast<QWidget*>(FName)
                     : page == wpPassword    ? (ChosenType() == atStandard ? static_cast<QWidget*>(FPassword) : FCopy)
                                             : FNext;
    if (focus->isEnabled())
        focus->setFocus();
}

void TfrmAddAccountWizard::UpdateControls() {
    // The encryption page's choice is set while the pages are still being built (without any
    // plug-in it falls on "none"); the buttons come later and update themselves then.
    if (!FNext || !FFinish || !FBack)
        return;
    const int page = CurrentPage();
    FBack->setEnabled(page > wpWelcome);
    FNext->setEnabled(page < wpFinish);
    FFinish->setEnabled(page == wpFinish);
    (page == wpFinish ? FFinish : FNext)->setDefault(true);
    (page == wpFinish ? FNext : FFinish)->setDefault(false);
    FFolder->setEnabled(FOwnFolder->isChecked());
    FBrowse->setEnabled(FOwnFolder->isChecked());
    FNoEncryptionWarning->setVisible(FNoEncryption->isChecked());
}

// Returns false and stays put on the last page or when the page's check refuses; CheckPage shows
// the reason itself.
bool TfrmAddAccountWizard::Next() {
    const int page = CurrentPage();
    if (page >= wpFinish || !CheckPage(page))
        return false;
    ShowPage(page + 1);
    return true;
}

void TfrmAddAccountWizard::Back() {
    if (CurrentPage() > wpWelcome)
        ShowPage(CurrentPage() - 1);
}

// `key` is a message key of the form's section; the offending control, if given, gets the focus
// after the warning.
void TfrmAddAccountWizard::Refuse(const QString& key, QWidget* focus) {
    QXDialogs::Warning(WizardText(key), this);
    if (focus)
        focus->setFocus();
}

bool TfrmAddAccountWizard::CheckPage(int page) {
    switch (page) {
    case wpAccountType:
        return CheckTypePage();
    case wpNameAndFolder:
        return CheckNamePage();
    case wpEncryption:
        return CheckEncryptionPage();
    case wpPassword:
        return CheckPasswordPage();
    default:
        return true;
    }
}

bool TfrmAddAccountWizard::CheckTypePage() {
    // Auto log-on needs a platform object that can supply user identifiers; without one the type
    // page refuses.
    if (FAutoLogon->isChecked() && !(FContext.Platform && FContext.Platform->HasUserIdentifiers())) {
        Refuse(QStringLiteral("msgAutoLogonAvailableOnlyOnNT"));
        return false;
    }
    // Without a registration callback the biometric type is refused every time; the user is only
    // offered the download page, and the wizard stays on this page either way.
    if (FBiometric->isChecked() && !FContext.RegisterBiometricUser) {
        const QString biometric = QStringLiteral("Biometric");
        if (QXDialogs::Question(GetText(biometric, QStringLiteral("msgDownloadBiolanManager")), this) &&
            FContext.Platform)
            FContext.Platform->OpenUrl(QUrl(GetText(biometric, QStringLiteral("strDownloadLibURL"))));
        return false;
    }
    return true;
}

QString TfrmAddAccountWizard::ChosenFolder() const {
    const TFolders& folders = FContext.Global.Folders();
    if (FDocumentsFolder->isChecked())
        return DocumentsAccountFolder(folders);
    if (FDataFolder->isChecked())
        return DataAccountFolder(folders);
    // Only "Another folder" uses the typed text, normalised first.
    return NormalizedSearchFolder(FFolder->text());
}

// The own folder is checked first, then the name against the chosen folder and the global
// settings. The refusal is a message key. On success the trimmed name is written back into the
// edit, so later steps use it.
bool TfrmAddAccountWizard::CheckNamePage() {
    if (FOwnFolder->isChecked()) {
        const QString refusal = CheckAccountFolder(FFolder->text());
        if (!refusal.isEmpty()) {
            Refuse(refusal, FFolder);
            return false;
        }
    }
    TIniFile settings;
    settings.Load(FContext.Global.Folders().GlobalSettingsFile());
    const QString refusal = CheckNewAccountName(FName->text(), ChosenFolder(), FContext.Global.Folders(), settings);
    if (!refusal.isEmpty()) {
        Refuse(refusal, FName);
        return false;
    }
    FName->setText(TrimmedAccountName(FName->text()));
    return true;
}

// With a plug-in chosen this returns the chooser's selection, which CheckEncryptionPage has
// already refused when empty.
QString TfrmAddAccountWizard::ChosenMethod() const {
    if (FNoEncryption->isChecked())
        return QLatin1String(kDefaultNoneMethod);
    return FPlugins->Selected();
}

bool TfrmAddAccountWizard::CheckEncryptionPage() {
    if (FPlugin->isChecked() && FPlugins->Selected().isEmpty()) {
        Refuse(QStringLiteral("msgNoCryptoPluginSelected"), FPlugins->List());
        return false;
    }
    if (ChosenType() == atAutoLogon) {
        // The old derived password is wiped first, so a failed derivation leaves none behind; it
        // is derived again each time this page is passed.
        WipeBytes(FDerivedPassword);
        std::optional<QByteArray> identity = FContext.Platform ? FContext.Platform->UserIdentity() : std::nullopt;
        std::optional<QByteArray> derived =
            identity && !identity->isEmpty() ? DeriveAutoLogonPassword(*identity) : std::nullopt;
        if (!derived || derived->isEmpty()) {
            Refuse(QStringLiteral("msgSIDError"));
            return false;
        }
        FDerivedPassword = *derived;
        // The local copy is wiped once its bytes are in FDerivedPassword.
        WipeBytes(*derived);
    }
    return true;
}

bool TfrmAddAccountWizard::CheckPasswordPage() {
    switch (ChosenType()) {
    case atStandard: {
        const QString refusal = CheckMasterPassword(FPassword->Pass(), FConfirmation->Pass());
        if (!refusal.isEmpty()) {
            // A blank password sends the focus to the password edit; any other refusal, such as a
            // mismatch, to the confirmation.
            Refuse(refusal, refusal == QLatin1String("msgPasswordBlank") ? FPassword : FConfirmation);
            return false;
        }
        return true;
    }
    case atBiometric:
        if (FBiometricPassword.isEmpty()) {
            Refuse(QStringLiteral("msgBiometricPasswordBlank"), FRegisterBiometric);
            return false;
        }
        return true;
    default:
        // An auto log-on account passes only when a derived password exists; its absence was
        // reported on the encryption page.
        return !FDerivedPassword.isEmpty();
    }
}

// Auto log-on wins over biometric, and standard is the fallback when neither is checked.
TAccountType TfrmAddAccountWizard::ChosenType() const {
    if (FAutoLogon->isChecked())
        return atAutoLogon;
    if (FBiometric->isChecked())
        return atBiometric;
    return atStandard;
}

QStringList TfrmAddAccountWizard::ListedMethods() const {
    return FPlugins->Methods();
}

void TfrmAddAccountWizard::SetPluginReloadDelay(int ms) {
    FPlugins->SetReloadDelay(ms);
}

void TfrmAddAccountWizard::BrowseClicked() {
    // An empty folder edit starts the dialog in the documents folder; an empty answer, as when the
    // dialog is cancelled, keeps the edit's text.
    const QString start = FFolder->text().isEmpty() ? FContext.Global.Folders().Documents : FFolder->text();
    const QString folder = QXFileDialogs::ChooseFolder(
        this, GetText(QStringLiteral("Global"), QStringLiteral("strPleaseSpecifyDirectory")), start);
    if (!folder.isEmpty())
        FFolder->setText(folder);
}

void TfrmAddAccountWizard::CopyPasswordClicked() {
    CopyMasterPasswordToClipboard(QString::fromUtf8(FDerivedPassword));
}

// A new registration replaces the earlier password, which is wiped first; a registration that
// returns nothing leaves it empty, so CheckPasswordPage refuses and the check mark disappears.
void TfrmAddAccountWizard::RegisterBiometricClicked() {
    if (!FContext.RegisterBiometricUser) {
        QXDialogs::Error(GetText(QStringLiteral("Biometric"), QStringLiteral("msgBiolanManagerNotInstalled")), this);
        return;
    }
    std::optional<QByteArray> password = FContext.RegisterBiometricUser(this);
    WipeBytes(FBiometricPassword);
    if (password) {
        FBiometricPassword = *password;
        WipeBytes(*password);
    }
    FBiometricState->setText(FBiometricPassword.isEmpty() ? QString() : QStringLiteral("\u2714"));
}

bool TfrmAddAccountWizard::Finish() {
    // Only the last page can finish; called from anywhere else this does nothing and returns
    // false.
    if (CurrentPage() != wpFinish)
        return false;
    TNewAccount account;
    account.Folder = ChosenFolder();
    account.Name = TrimmedAccountName(FName->text());
    account.Method = ChosenMethod();
    account.Type = ChosenType();
    switch (account.Type) {
    case atStandard:
        account.Password = FPassword->Pass().toUtf8();
        account.Hint = FHint->text();
        break;
    case atAutoLogon:
        account.Password = FDerivedPassword;
        break;
    default:
        account.Password = FBiometricPassword;
        break;
    }
    TNewAccountChoices choices;
    choices.LogOn = FLogOn->isChecked();
    // The default auto log-on choice counts only for auto log-on accounts, whatever the hidden box
    // says.
    choices.DefaultAutoLogon = account.Type == atAutoLogon && FDefaultAutoLogon->isChecked();

    bool created = false;
    try {
        // The wait message is held in `wait`, whose scope ends with the try block.
        const auto wait =
            QXDialogs::ShowWait(GetText(QStringLiteral("Global"), QStringLiteral("msgFinishingWizardWork")), this);
        // When space runs short, CreateNewAccount asks through this callback, naming the mount
        // point; the user's answer is returned to it.
        created = CreateNewAccount(FContext.Plugins, FContext.Global, account, choices, [this](const QString& mount) {
            return QXDialogs::WarningQuestion(
                GetText(QStringLiteral("Global"), QStringLiteral("msgNotEnoughFreeSpace")).arg(mount), this);
        });
    } catch (const EStorageError& error) {
        // A storage error is shown and `created` stays false, so the wizard stays open with the
        // password wiped.
        QXDialogs::Error(QString::fromUtf8(error.what()), this);
    }
    if (!created) {
        WipeBytes(account.Password);
        return false;
    }
    // The program starts with the session and logs on to the new account.
    if (choices.DefaultAutoLogon && !FContext.Global.Folders().Portable) {
        if (TDesktopIntegration* desktop = FContext.Platform ? FContext.Platform->Desktop() : nullptr)
            desktop->WriteAutostartEntry(account.Name);
    }

    FResult.Accepted = true;
    FResult.Folder = account.Folder;
    FResult.Name = account.Name;
    FResult.FileName = account.FileName();
    // The password is copied into the result before the local account's copy is wiped; WipeSecrets
    // then clears the wizard's own copies and fields.
    FResult.Password = account.Password;
    WipeBytes(account.Password);
    FResult.Method = account.Method;
    FResult.Type = account.Type;
    FResult.LogOn = choices.LogOn;
    WipeSecrets();
    accept();
    return true;
}

// The result is moved out and FResult reset, so the password leaves the wizard only once and the
// destructor has nothing left to wipe.
TWizardResult TfrmAddAccountWizard::TakeResult() {
    TWizardResult result = std::move(FResult);
    FResult = TWizardResult();
    return result;
}

void TfrmAddAccountWizard::WipeSecrets() {
    WipeBytes(FDerivedPassword);
    WipeBytes(FBiometricPassword);
    if (FPassword) {
        FPassword->Clear();
        FConfirmation->Clear();
        FDerived->clear();
    }
}

TWizardResult RunAddAccountWizard(TWizardContext& context, QWidget* parent) {
    TfrmAddAccountWizard wizard(context, parent);
    // A rejected wizard yields a default-constructed result.
    if (wizard.exec() != QDialog::Accepted)
        return TWizardResult();
    return wizard.TakeResult();
}

} // namespace kv
