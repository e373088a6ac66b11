#pragma once

#include "core/storage/AccountHeader.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimer;

namespace kv {

class TPluginChooser;

class TGlobalOptions;
class TPlatform;
class TPluginHost;
class TStealthEdit;
struct TFolders;

// What the wizard works with. The callers (log-on dialog, main window) fill it in.
struct TWizardContext {
    TPluginHost& Plugins;
    TGlobalOptions& Global; // its folders are the program's folders
    // The user identity (auto-logon), the shell (download page) and the desktop's autostart
    // entry ("Set as default AutoLogin account"); may be null.
    TPlatform* Platform = nullptr;
    // The biometric manager's registration: the password it supplies, nothing when the user
    // cancelled. Empty while no biometric manager is installed.
    std::function<std::optional<QByteArray>(QWidget* parent)> RegisterBiometricUser;
};

// What the wizard made. The caller wipes Password (WipeBytes) when done with it.
struct TWizardResult {
    bool Accepted = false; // the account file was written
    QString Folder;        // without trailing "/"
    QString Name;
    QString FileName;
    QByteArray Password;
    QString Method;
    TAccountType Type = atStandard;
    bool LogOn = false; // "Logon to my account": log on to it now with Password
};

// Runs the new-account wizard modally and creates the account on "Finish".
TWizardResult RunAddAccountWizard(TWizardContext& context, QWidget* parent = nullptr);

// The wizard's pages in order.
enum TWizardPage : int {
    wpWelcome = 0,
    wpAccountType,
    wpNameAndFolder,
    wpEncryption,
    wpPassword,
    wpFinish,
};

// The new-account wizard: welcome, account type, name and folder, encryption, password,
// finish. "Next >" checks the page before it moves on; every rule is decided in the core
// (core/settings/NewAccount.h). Control names are the language keys of "frmAddAccountWizard".
class TfrmAddAccountWizard : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAddAccountWizard(TWizardContext& context, QWidget* parent = nullptr);
    ~TfrmAddAccountWizard() override;

    int CurrentPage() const;
    // "Next >": true when the page's checks passed and the next page is shown.
    bool Next();
    void Back();
    // "Finish": writes the account; true when it was written (the dialog is then accepted).
    bool Finish();

    // After Finish: what was made (the password stays until the caller takes it).
    TWizardResult TakeResult();

    // The delay between the last change in the plug-in folder and the reload of the list.
    void SetPluginReloadDelay(int ms);
    // The method names the list shows now.
    QStringList ListedMethods() const;

private:
    void BuildControls();
    QWidget* BuildWelcomePage();
    QWidget* BuildTypePage();
    QWidget* BuildNamePage();
    QWidget* BuildEncryptionPage();
    QWidget* BuildPasswordPage();
    QWidget* BuildFinishPage();
    void Translate();
    void ShowPage(int page);
    void UpdateControls();
    bool CheckPage(int page);
    bool CheckTypePage();
    bool CheckNamePage();
    bool CheckEncryptionPage();
    bool CheckPasswordPage();
    void Refuse(const QString& key, QWidget* focus = nullptr);
    TAccountType ChosenType() const;
    QString ChosenFolder() const;
    QString ChosenMethod() const;
    void BrowseClicked();
    void CopyPasswordClicked();
    void RegisterBiometricClicked();
    void WipeSecrets();

    TWizardContext& FContext;
    TWizardResult FResult;
    QByteArray FDerivedPassword;   // auto-logon
    QByteArray FBiometricPassword; // biometric

    QStackedWidget* FPages = nullptr;
    QLabel* FTitle = nullptr;
    QPushButton* FBack = nullptr;
    QPushButton* FNext = nullptr;
    QPushButton* FFinish = nullptr;
    QPushButton* FCancel = nullptr;

    QRadioButton* FStandard = nullptr;
    QRadioButton* FAutoLogon = nullptr;
    QRadioButton* FBiometric = nullptr;

    QLineEdit* FName = nullptr;
    QRadioButton* FDocumentsFolder = nullptr;
    QRadioButton* FDataFolder = nullptr;
    QRadioButton* FOwnFolder = nullptr;
    QLineEdit* FFolder = nullptr;
    QPushButton* FBrowse = nullptr;

    QRadioButton* FNoEncryption = nullptr;
    QRadioButton* FPlugin = nullptr;
    QLabel* FNoEncryptionWarning = nullptr;
    TPluginChooser* FPlugins = nullptr;

    QStackedWidget* FPasswordKinds = nullptr;
    TStealthEdit* FPassword = nullptr;
    TStealthEdit* FConfirmation = nullptr;
    QLineEdit* FHint = nullptr;
    QLineEdit* FDerived = nullptr;
    QPushButton* FCopy = nullptr;
    QPushButton* FRegisterBiometric = nullptr;
    QLabel* FBiometricState = nullptr;

    QCheckBox* FLogOn = nullptr;
    QCheckBox* FDefaultAutoLogon = nullptr;
};

} // namespace kv
