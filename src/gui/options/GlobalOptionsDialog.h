#pragma once

#include <QByteArray>
#include <QDialog>
#include <QStringList>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QWidget;

class QLabel;

namespace kv {

class TDesktopIntegration;
class TGlobalOptions;
class TOpenAccount;
class TPluginHost;

// What "Global options" works on.
struct TGlobalOptionsSetup {
    TGlobalOptions* Global = nullptr;
    TPluginHost* Plugins = nullptr;
    // The open account, whose lock "Test" lets go for a moment; null before a log-on.
    TOpenAccount* Open = nullptr;
    // File associations and the start-with-session entry; null where the desktop has none.
    TDesktopIntegration* Desktop = nullptr;
    bool Portable = false;
    bool HasUserIdentifiers = false;
    std::function<std::optional<QByteArray>()> UserIdentity;
    // Opens the help at a topic (the Help button and F1).
    std::function<void(int topic)> ShowHelp;
    // The known accounts, by name, with their files in the same order.
    QStringList AccountNames;
    QStringList AccountFiles;
};

// "Global options": the options of this installation, the file associations, the entry that
// starts the program with the desktop session and its automatic log-on with "Test". OK stores
// and applies them all.
class TfrmGlobalOptions : public QDialog {
    Q_OBJECT
public:
    explicit TfrmGlobalOptions(const TGlobalOptionsSetup& setup, QWidget* parent = nullptr);

    static constexpr int kHelpTopic = 812;

    QCheckBox *chkAssociateWithPWDs, *chkAssociateWithTMPLs, *chkStartWithWindows, *chkMinimizeWhenStartWithWindows,
        *chkShowIconInSystrayWhenNotLoggingOn, *chkAutoLogin, *chkDoNotRememberLastAutoLoginAccount,
        *chkShowLargeDPIWarning, *chkUseFingerprintService;
    // Why the fingerprint module cannot work here; hidden when it can.
    QLabel* lblFingerprintServiceState;
    QWidget* grpAutoLogin;
    QComboBox *cbbAccounts, *cbbLanguage;
    QLineEdit* edtAutoLogonShortcutPassword;
    QPushButton *btnTest, *btnOK, *btnCancel, *btnHelp;

private:
    void LoadControls();
    void UpdateControls();
    void TestClicked();
    void OkClicked();
    // Registers or drops one association as its option says; the option may be switched off
    // when the user keeps another program's handler.
    void ApplyAssociation(bool& option, const QString& extension, const QString& question);

    TGlobalOptionsSetup FSetup;
    QStringList FLanguageFiles;
};

// The dialog for the installation's options with the known accounts of `folders`; true after OK.
class TPlatform;
struct TFolders;
bool ShowGlobalOptionsDialog(TGlobalOptions& global, const TFolders& folders, TPluginHost& plugins, TPlatform* platform,
                             TOpenAccount* open, QWidget* parent);

} // namespace kv
