/*
 * Shows and stores the installation-wide options. The constructor builds four groups of named
 * check boxes, combo boxes and a line edit, then calls LoadControls to fill them from the
 * TGlobalOptions in the setup. UpdateControls keeps the dependent widgets enabled or disabled as
 * the start and auto-logon boxes change. "Test" checks the chosen account with
 * TestAutoLogonAccount. OkClicked writes the widgets back, registers or removes file associations,
 * rewrites the autostart entry and saves the settings file. ShowGlobalOptionsDialog gathers the
 * accounts and platform callbacks into a TGlobalOptionsSetup and runs the dialog modally.
 */
#include "gui/options/GlobalOptionsDialog.h"

#include "core/plugins/QxInterfaceForBiolan.h"

#include "core/login/AutoLogonTest.h"
#include "core/login/LogonChecks.h"
#include "core/settings/Folders.h"
#include "core/settings/IniFile.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/Language.h"
#include "gui/main/HelpCommands.h"
#include "gui/widgets/NamedWidgets.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/TranslateForm.h"
#include "platform/DesktopIntegration.h"
#include "platform/Platform.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv {
namespace {

QString Text(const char* key) {
    return GetText(QStringLiteral("frmGlobalOptions"), QLatin1String(key));
}

QCheckBox* Check(QWidget* parent, const char* name, const char* text) {
    return NamedCheck(parent, name, text);
}

} // namespace

TfrmGlobalOptions::TfrmGlobalOptions(const TGlobalOptionsSetup& setup, QWidget* parent)
    : QDialog(parent), FSetup(setup) {
    setObjectName(QStringLiteral("frmGlobalOptions"));
    setWindowTitle(QStringLiteral("Global options"));

    // Each widget gets an object name through Named or Check, and TranslateForm later runs over
    // the finished form.
    auto* files = Named(new QGroupBox(QStringLiteral("File types"), this), "grpAssociations");
    auto* filesLayout = new QVBoxLayout(files);
    chkAssociateWithPWDs = Check(files, "chkAssociateWithPWDs", "Open &account files (.pwd) with Korvane");
    chkAssociateWithTMPLs = Check(files, "chkAssociateWithTMPLs", "Open record &templates (.tmpl) with Korvane");
    filesLayout->addWidget(chkAssociateWithPWDs);
    filesLayout->addWidget(chkAssociateWithTMPLs);

    auto* start = Named(new QGroupBox(QStringLiteral("Start"), this), "grpStart");
    auto* startLayout = new QVBoxLayout(start);
    chkStartWithWindows = Check(start, "chkStartWithWindows", "&Start with the desktop session");
    chkMinimizeWhenStartWithWindows =
        Check(start, "chkMinimizeWhenStartWithWindows", "&Minimize when started with the session");
    // The left margin of 20 indents this box under "Start with the desktop session"; the account
    // row below is indented the same way.
    chkMinimizeWhenStartWithWindows->setContentsMargins(20, 0, 0, 0);
    auto* autoLogin = Named(new QGroupBox(QStringLiteral("Automatic log-on"), start), "grpAutoLogin");
    grpAutoLogin = autoLogin;
    auto* autoLoginLayout = new QVBoxLayout(autoLogin);
    chkAutoLogin = Check(autoLogin, "chkAutoLogin", "Automatically &log on to this account:");
    cbbAccounts = Named(new QComboBox(autoLogin), "cbbAccounts");
    btnTest = Named(new QPushButton(QStringLiteral("&Test"), autoLogin), "btnTest");
    auto* accountRow = new QHBoxLayout;
    accountRow->setContentsMargins(20, 0, 0, 0);
    accountRow->addWidget(cbbAccounts, 1);
    accountRow->addWidget(btnTest);
    chkDoNotRememberLastAutoLoginAccount = Check(autoLogin, "chkDoNotRememberLastAutoLoginAccount",
                                                 "Do not remember the last account after an automatic log-on");
    autoLoginLayout->addWidget(chkAutoLogin);
    autoLoginLayout->addLayout(accountRow);
    autoLoginLayout->addWidget(chkDoNotRememberLastAutoLoginAccount);
    startLayout->addWidget(chkStartWithWindows);
    startLayout->addWidget(chkMinimizeWhenStartWithWindows);
    startLayout->addWidget(autoLogin);

    auto* misc = Named(new QGroupBox(QStringLiteral("Other"), this), "grpOther");
    auto* miscLayout = new QVBoxLayout(misc);
    chkShowIconInSystrayWhenNotLoggingOn =
        Check(misc, "chkShowIconInSystrayWhenNotLoggingOn", "Show the tray &icon while no one is logged on");
    chkShowLargeDPIWarning =
        Check(misc, "chkShowLargeDPIWarning", "Show a &warning when the screen's resolution is very large");
    cbbLanguage = Named(new QComboBox(misc), "cbbLanguage");
    edtAutoLogonShortcutPassword = Named(new QLineEdit(misc), "edtAutoLogonShortcutPassword");
    auto* form = new QFormLayout;
    auto* languageLabel = Named(new QLabel(QStringLiteral("Lan&guage of the log-on:"), misc), "lblLanguage");
    languageLabel->setBuddy(cbbLanguage);
    auto* shortcutLabel =
        Named(new QLabel(QStringLiteral("Text that stands for the automatic log-on &password:"), misc),
              "lblAutoLogonShortcutPassword");
    shortcutLabel->setBuddy(edtAutoLogonShortcutPassword);
    form->addRow(languageLabel, cbbLanguage);
    form->addRow(shortcutLabel, edtAutoLogonShortcutPassword);
    auto* shortcutNote = Named(new QLabel(QStringLiteral("Typed as a password, this text opens an automatic log-on "
                                                         "account of the current user. Empty: switched off."),
                                          misc),
                               "lblAutoLogonShortcutNote");
    shortcutNote->setWordWrap(true);
    miscLayout->addWidget(chkShowIconInSystrayWhenNotLoggingOn);
    miscLayout->addWidget(chkShowLargeDPIWarning);
    miscLayout->addLayout(form);
    miscLayout->addWidget(shortcutNote);

    // The program's own fingerprint module: offered only where it can work, with what it means.
    auto* fingerprint = Named(new QGroupBox(QStringLiteral("Fingerprint"), this), "grpFingerprint");
    auto* fingerprintLayout = new QVBoxLayout(fingerprint);
    chkUseFingerprintService = Check(fingerprint, "chkUseFingerprintService",
                                     "Use this desktop's &fingerprint reader (fprintd) for biometric accounts");
    auto* fingerprintNote = Named(
        new QLabel(QStringLiteral("The key of a biometric account is then kept in your desktop keyring. Any program "
                                  "you run can read it while your desktop session is unlocked, so this is a "
                                  "convenience as strong as automatic log-on, not a second factor."),
                   fingerprint),
        "lblFingerprintServiceNote");
    fingerprintNote->setWordWrap(true);
    lblFingerprintServiceState = Named(new QLabel(fingerprint), "lblFingerprintServiceState");
    lblFingerprintServiceState->setWordWrap(true);
    fingerprintLayout->addWidget(chkUseFingerprintService);
    fingerprintLayout->addWidget(fingerprintNote);
    fingerprintLayout->addWidget(lblFingerprintServiceState);

    // The help button is asked for only when a ShowHelp callback exists. The click handler below
    // still checks the callback before it calls it.
    const TDialogButtons dialogButtons = MakeDialogButtons(this, static_cast<bool>(setup.ShowHelp));
    btnOK = dialogButtons.Ok;
    btnCancel = dialogButtons.Cancel;
    btnHelp = dialogButtons.Help;
    QHBoxLayout* buttons = dialogButtons.Row;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(files);
    layout->addWidget(start);
    layout->addWidget(misc);
    layout->addWidget(fingerprint);
    layout->addStretch(1);
    layout->addLayout(buttons);
    // Translation runs after every named widget has been created and before LoadControls fills in
    // values.
    TranslateForm(this);

    connect(chkStartWithWindows, &QCheckBox::toggled, this, &TfrmGlobalOptions::UpdateControls);
    connect(chkAutoLogin, &QCheckBox::toggled, this, &TfrmGlobalOptions::UpdateControls);
    connect(btnTest, &QPushButton::clicked, this, &TfrmGlobalOptions::TestClicked);
    connect(btnOK, &QPushButton::clicked, this, &TfrmGlobalOptions::OkClicked);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        if (FSetup.ShowHelp)
            FSetup.ShowHelp(kHelpTopic);
    });
    // The toggle connections are made before loading, so any check state set during loading also
    // reaches UpdateControls. LoadControls also calls it once explicitly at the end.
    LoadControls();
}

void TfrmGlobalOptions::LoadControls() {
    const TGlobalOptions& g = *FSetup.Global;
    chkAssociateWithPWDs->setChecked(g.AssociateWithPWDs);
    chkAssociateWithTMPLs->setChecked(g.AssociateWithTMPLs);
    // The start box mirrors whether an autostart entry exists on the desktop right now, not a
    // stored option. Without desktop integration it starts unchecked.
    chkStartWithWindows->setChecked(FSetup.Desktop && FSetup.Desktop->AutostartPresent());
    chkMinimizeWhenStartWithWindows->setChecked(g.MinimizeWhenStartWithWindows);
    chkShowIconInSystrayWhenNotLoggingOn->setChecked(g.ShowIconInSystrayWhenNotLoggingOn);
    // Auto-logon shows as on only if it is stored as enabled and the platform has user
    // identifiers.
    chkAutoLogin->setChecked(g.AutoLogonEnabled && FSetup.HasUserIdentifiers);
    chkShowLargeDPIWarning->setChecked(g.ShowLargeDPIWarning);
    chkDoNotRememberLastAutoLoginAccount->setChecked(g.DoNotRememberLastAutoLoginAccount);
    chkUseFingerprintService->setChecked(g.UseFingerprintService);
    // Where the reader or its services are missing the reason is shown instead of the offer; an
    // option already on can still be switched off.
    const QString missing =
        TBiolanInterface(g.Folders().BiometricPluginFolder() + QLatin1String(kBiometricModuleName), {})
            .Unavailability();
    lblFingerprintServiceState->setText(missing.isEmpty() ? QString()
                                                          : Text("strFingerprintServiceMissing").arg(missing));
    lblFingerprintServiceState->setVisible(!missing.isEmpty());
    chkUseFingerprintService->setEnabled(missing.isEmpty() || g.UseFingerprintService);
    edtAutoLogonShortcutPassword->setText(g.AutoLogonShortcutPassword);

    // AccountNames and AccountFiles are parallel lists, so a combo index also indexes AccountFiles
    // in TestClicked.
    cbbAccounts->addItems(FSetup.AccountNames);
    const qsizetype account = FSetup.AccountNames.indexOf(g.AutoLogonAccountName);
    // Falls back to the first account when the stored name is missing or not found. With no
    // accounts the index is -1, which keeps "Test" disabled.
    cbbAccounts->setCurrentIndex(account >= 0 ? int(account) : (FSetup.AccountNames.isEmpty() ? -1 : 0));

    // The combo's rows and FLanguageFiles are filled side by side, so row i names the file
    // FLanguageFiles[i].
    if (const std::shared_ptr<TLanguage> language = Language()) {
        for (const TLanguageEntry& entry : language->Languages()) {
            cbbLanguage->addItem(entry.Name);
            FLanguageFiles.append(entry.FileName);
        }
    }
    qsizetype language = -1;
    // Stops at the first case-insensitive match. For example, files ["English.lng", "Deutsch.lng"]
    // and a stored "deutsch.lng" select row 1; no match selects row 0.
    for (qsizetype i = 0; i < FLanguageFiles.size() && language < 0; ++i)
        if (FLanguageFiles[i].compare(g.DefaultLanguage, Qt::CaseInsensitive) == 0)
            language = i;
    cbbLanguage->setCurrentIndex(language >= 0 ? int(language) : (FLanguageFiles.isEmpty() ? -1 : 0));

    // A portable copy leaves the computer's desktop alone.
    for (QWidget* widget : std::initializer_list<QWidget*>{chkAssociateWithPWDs, chkAssociateWithTMPLs,
                                                           chkStartWithWindows, chkDoNotRememberLastAutoLoginAccount})
        if (FSetup.Portable || (!FSetup.Desktop && widget != chkDoNotRememberLastAutoLoginAccount))
            widget->setEnabled(false);
    UpdateControls();
}

// Called on each toggle of the start and auto-logon boxes, and once at the end of loading.
void TfrmGlobalOptions::UpdateControls() {
    const bool starts = chkStartWithWindows->isChecked();
    chkMinimizeWhenStartWithWindows->setEnabled(starts);
    // Disabling the group disables its children as well. The lines below still set each child's
    // own enabled state, so they are right again when the group is re-enabled.
    grpAutoLogin->setEnabled(starts);
    // Without user identifiers there is no automatic log-on.
    chkAutoLogin->setEnabled(starts && FSetup.HasUserIdentifiers);
    if (!FSetup.HasUserIdentifiers)
        chkAutoLogin->setChecked(false);
    cbbAccounts->setEnabled(starts && chkAutoLogin->isChecked());
    btnTest->setEnabled(starts && chkAutoLogin->isChecked() && cbbAccounts->currentIndex() >= 0);
}

void TfrmGlobalOptions::TestClicked() {
    const int index = cbbAccounts->currentIndex();
    // Guards against an empty selection and against an index with no matching file.
    if (index < 0 || index >= FSetup.AccountFiles.size())
        return;
    // The identity is fetched only at test time, and it is nullopt when the setup has no
    // UserIdentity callback.
    const std::optional<QByteArray> identity = FSetup.UserIdentity ? FSetup.UserIdentity() : std::nullopt;
    const TAutoLogonTestResult test =
        TestAutoLogonAccount(*FSetup.Plugins, FSetup.AccountFiles[index], FSetup.Open, identity);
    switch (test.Result) {
    case TAutoLogonTest::atLocked:
        QXDialogs::Error(Text("msgAccountLocked"), this);
        break;
    case TAutoLogonTest::atNotAutoLogon:
        QXDialogs::Warning(Text("msgAccountNotAutoLogin").arg(cbbAccounts->currentText()), this);
        break;
    case TAutoLogonTest::atPluginMissing:
        // The message gets the method name and the plugin download address from the "Global" text
        // section.
        QXDialogs::Error(GetText(QStringLiteral("frmLogin"), QStringLiteral("msgEncryptionPluginNotFound"))
                             .arg(test.Method, GetText(QStringLiteral("Global"), QStringLiteral("strPluginsUrl"))),
                         this);
        break;
    case TAutoLogonTest::atNotForThisUser:
        QXDialogs::Warning(Text("msgAccountNotValidForCurrentUser"), this);
        break;
    case TAutoLogonTest::atOk:
        QXDialogs::Information(Text("msgTestSuccessful"), this);
        break;
    }
}

// option is a reference to the TGlobalOptions field, so switching it off here changes the stored
// value too.
void TfrmGlobalOptions::ApplyAssociation(bool& option, const QString& extension, const QString& question) {
    TDesktopIntegration* desktop = FSetup.Desktop;
    // A portable copy or a desktop without integration leaves associations untouched, whatever the
    // option says.
    if (!desktop || FSetup.Portable)
        return;
    const TFileType type = FileTypeOfExtension(extension);
    if (!option) {
        // An option that is off always removes the association, whoever currently owns it.
        desktop->RemoveAssociation(type.Extension);
        return;
    }
    switch (desktop->AssociationState(type.Extension)) {
    // Already ours: nothing to register.
    case asThisProgram:
        return;
    case asOtherProgram:
        if (!QXDialogs::Question(GetText(QStringLiteral("Global"), question), this)) {
            // The user keeps the other program: the option goes off and is stored so.
            option = false;
            // Saved right away so the declined state is kept; OkClicked saves the whole options
            // again afterwards.
            FSetup.Global->Save(FSetup.Global->Folders().GlobalSettingsFile());
            return;
        }
        // Agreeing to take over the association continues into the registration below.
        [[fallthrough]];
    case asNone:
    case asOtherCopy:
        desktop->RegisterAssociation(type.Extension, type.TypeName, type.Description);
        return;
    }
}

void TfrmGlobalOptions::OkClicked() {
    TGlobalOptions& g = *FSetup.Global;
    if (!FSetup.Portable) {
        // Portable copies keep these three stored values, since their boxes are disabled and may
        // not show the truth.
        g.AssociateWithPWDs = chkAssociateWithPWDs->isChecked();
        g.AssociateWithTMPLs = chkAssociateWithTMPLs->isChecked();
        g.DoNotRememberLastAutoLoginAccount = chkDoNotRememberLastAutoLoginAccount->isChecked();
    }
    g.MinimizeWhenStartWithWindows = chkMinimizeWhenStartWithWindows->isChecked();
    g.ShowIconInSystrayWhenNotLoggingOn = chkShowIconInSystrayWhenNotLoggingOn->isChecked();
    g.ShowLargeDPIWarning = chkShowLargeDPIWarning->isChecked();
    g.UseFingerprintService = chkUseFingerprintService->isChecked();
    // Surrounding spaces are trimmed, so a text made only of spaces is stored empty, which
    // switches the shortcut off.
    g.AutoLogonShortcutPassword = edtAutoLogonShortcutPassword->text().trimmed();
    // The fields above are written before the associations are applied, because ApplyAssociation
    // reads and may clear them.
    ApplyAssociation(g.AssociateWithPWDs, AccountFileType().Extension,
                     QStringLiteral("msgChangePWDAssociationRequest"));
    ApplyAssociation(g.AssociateWithTMPLs, TemplateFileType().Extension,
                     QStringLiteral("msgChangeTMPLAssociationRequest"));

    g.AutoLogonEnabled = chkAutoLogin->isChecked();
    if (g.AutoLogonEnabled)
        g.AutoLogonAccountName = cbbAccounts->currentText();
    if (cbbLanguage->currentIndex() >= 0)
        g.DefaultLanguage = FLanguageFiles.value(cbbLanguage->currentIndex(), g.DefaultLanguage);

    // The start entry is written again from scratch, with the account of the automatic log-on.
    if (FSetup.Desktop && !FSetup.Portable) {
        FSetup.Desktop->RemoveAutostartEntry();
        if (chkStartWithWindows->isChecked()) {
            // The entry carries the auto-logon account name, or an empty name when auto-logon is
            // off.
            FSetup.Desktop->WriteAutostartEntry(g.AutoLogonEnabled ? cbbAccounts->currentText() : QString());
        }
    }
    // Everything is saved once to the global settings file, and then the dialog closes as
    // accepted.
    g.Save(g.Folders().GlobalSettingsFile());
    accept();
}

// Runs the dialog modally inside this call, so the folders reference and platform pointer captured
// by the callbacks stay valid for the dialog's whole life.
bool ShowGlobalOptionsDialog(TGlobalOptions& global, const TFolders& folders, TPluginHost& plugins, TPlatform* platform,
                             TOpenAccount* open, QWidget* parent) {
    TIniFile settings;
    // Reads the settings file only to build the list of known accounts.
    settings.Load(folders.GlobalSettingsFile());
    const TLogonAccountList accounts = FillAccountList(folders, settings, QString());
    TGlobalOptionsSetup setup;
    setup.Global = &global;
    setup.Plugins = &plugins;
    setup.Open = open;
    setup.Desktop = platform ? platform->Desktop() : nullptr;
    setup.Portable = folders.Portable;
    setup.HasUserIdentifiers = platform && platform->HasUserIdentifiers();
    setup.UserIdentity = [platform]() -> std::optional<QByteArray> {
        // Checks HasUserIdentifiers again on every call before asking the platform for the
        // identity.
        return platform && platform->HasUserIdentifiers() ? platform->UserIdentity() : std::nullopt;
    };
    // Without a platform there is no ShowHelp callback, so the help button is not requested.
    if (platform)
        setup.ShowHelp = [&folders, platform](int topic) { ShowHelp(folders, *platform, topic); };
    setup.AccountNames = accounts.Names;
    setup.AccountFiles = accounts.Paths;
    TfrmGlobalOptions dialog(setup, parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace kv
