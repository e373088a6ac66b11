#pragma once

#include "core/settings/Options.h"
#include "core/storage/AccountHeader.h"
#include "core/tree/Tree.h"

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTreeWidget;
class QUrl;

namespace kv {

class TFloatingPanelHost;
class TPanelsPage;
class TPluginChooser;
class TPluginHost;

// What "Your options" starts from and may ask.
struct TOptionsDialogSetup {
    const TOptions* Options = nullptr; // the account's options; the dialog works on a copy
    TAmpFlags Amp{};
    TAccountType Type = atStandard;
    QString Method;
    TPluginHost* Plugins = nullptr;
    // The floating panels ("Configure" loads one for the call) and the file a panel stores into.
    TFloatingPanelHost* Panels = nullptr;
    QString SettingsFile;
    bool HasUserIdentifiers = false;
    // The change-password dialog: the new master password, nothing when cancelled.
    std::function<std::optional<QByteArray>()> AskNewMasterPassword;
    // Whether a typed text is the master password (the shortcut text included).
    std::function<bool(const QByteArray& typed)> IsMasterPassword;
    // The auto-logon password of this user; nothing without user identifiers.
    std::function<std::optional<QByteArray>()> DeriveAutoLogonPassword;
    // The master password a fingerprint gives; empty when none came (the reason was shown).
    std::function<QByteArray(QWidget* parent)> IdentifyBiometric;
    // A new registration with the biometric manager: its password, nothing when cancelled or
    // refused.
    std::function<std::optional<QByteArray>(QWidget* parent)> EnrolBiometric;
    // Whether a combination could be taken as a system-wide hot key now.
    std::function<bool(const TGlobalHotKey&)> TestHotKey;
    // Opens an address in the browser ("Get more plugins").
    std::function<void(const QUrl&)> OpenUrl;
    // Opens the help at a topic (the Help button and F1).
    std::function<void(int topic)> ShowHelp;
    // The font dialog: the chosen font, nothing when cancelled.
    std::function<std::optional<TFontOption>(const TFontOption& current)> ChooseFont;
};

// What OK decided. The options and flags are stored by the caller; a new type, password or
// method is written to the account in one step by the caller too.
struct TOptionsDialogResult {
    std::optional<TOptions> Options;
    TAmpFlags Amp{};
    TAccountType Type = atStandard;
    std::optional<QByteArray> NewPassword; // a new master password (type change)
    QString Method;                        // the method the account is to have
    bool MethodChanged = false;
    bool SecretChanged() const { return NewPassword.has_value() || MethodChanged; }
};

// "Your options": the account's options on 14 pages, with their rules and the checks of OK.
class TfrmOptions : public QDialog {
    Q_OBJECT
public:
    enum TPage {
        pgGeneral,
        pgAccount,
        pgView,
        pgFonts,
        pgNavigation,
        pgAutoFill,
        pgBackup,
        pgTray,
        pgSecurity,
        pgFloatingPanels,
        pgBookMarks,
        pgMisc,
        pgHotkeys,
        pgDummyMode,
        pgCount
    };

    explicit TfrmOptions(const TOptionsDialogSetup& setup, QWidget* parent = nullptr);
    ~TfrmOptions() override;

    // After OK.
    TOptionsDialogResult& Result() { return FResult; }

    void ShowPage(int page);
    int CurrentPage() const;
    // The help topic of the page shown.
    int HelpTopic() const;

    // --- controls (named as the language file's keys of section "frmOptions") ---
    QTreeWidget* tvPages;
    QStackedWidget* pcPages;
    // General
    QCheckBox *chkMinimizeOnLogin, *chkLockAccountFiles, *chkAutoLockAccount, *chkClearClipboard;
    QSpinBox *spnAutoLockInterval, *spnClipboardInterval;
    // Account
    QRadioButton *rbStandard, *rbAutoLogon, *rbBiometric, *rbUseCryptoPlugin, *rbDontUseCryptoPlugin;
    TPluginChooser* Plugins = nullptr;
    QPushButton* btnGetMorePlugins;
    // View
    QCheckBox *chkWebStyle, *chkHidePasswordsInMainWindow, *chkRandomAsterisksCount, *chkHidePasswordsInEditor,
        *chkShowHintsToRecFields, *chkShowStatusBar, *chkStayOnTop, *chkFlatButtonsinPassGen, *chkToolbarEnabled,
        *chkFlatToolbarButtons;
    QRadioButton *rbCaptionsBottom, *rbCaptionsRight, *rbCaptionsNone;
    // Fonts
    QCheckBox* chkUseSystemCommonFont;
    QPushButton* btnChangeFont;
    QLabel* lblFontName;
    QRadioButton *rbMenuFontSystem, *rbMenuFontCommon, *rbStatusFontSystem, *rbStatusFontCommon;
    // Navigation
    QRadioButton *rbDoubleClickEdit, *rbDoubleClickExecute;
    QLabel* lblDoubleClickAction;
    QComboBox* cbbDoubleClickAction;
    QCheckBox *chkAutoExpandTreeView, *chkAutoExpandGroup;
    // Auto-fill
    QCheckBox* chkUseSecureAutoFill;
    QSpinBox *spnBeforeAutoFillDelay, *spnDelay;
    // Backup
    QCheckBox* chkBackupEnabled;
    QWidget *grpBackupFolder, *grpBackupIgnore;
    QLineEdit* edtBackupDir;
    QPushButton* btnBrowseBackupDir;
    QSpinBox* spnBackupDeep;
    QCheckBox *chkIgnoreGroupCreate, *chkIgnoreGroupChange, *chkIgnoreFolderCreate, *chkIgnoreFolderRename,
        *chkIgnoreRemoveItem;
    // Tray
    QCheckBox *chkTrayIconVisible, *chkShowBookmarksMenu, *chkMinimizeToTray, *chkMinimizeToTrayAfter,
        *chkLockWhenMinimizeToTray, *chkMinimizeInsteadOfClosing, *chkMinimizeByEscape;
    QSpinBox* spnMinimizeToTrayInterval;
    // Security: the seven master-password questions in their stored order
    std::array<QCheckBox*, 7> chkAmp{};
    // Floating panels
    QCheckBox* chkShowPanel;
    QListWidget* lvwPanels;
    QPushButton *btnConfigurePanel, *btnAboutPanel, *btnGetMorePanels;
    // Bookmarks
    QComboBox *cbbMainMenuClickAction, *cbbTrayClickAction;
    // Misc
    QCheckBox *chkSaveFormPosition, *chkRememberTreeViewState, *chkShowExpireRecordsWarning;
    // Hot keys
    QTreeWidget* lvwHotKeys;
    QPushButton *btnChangeHotKey, *btnDefaultHotKey, *btnAllDefaultHotKeys;
    // Icon bar
    QCheckBox* chkDummyMode;
    QPushButton *btnOK, *btnCancel, *btnHelp;

private:
    QWidget* BuildGeneralPage();
    QWidget* BuildAccountPage();
    QWidget* BuildViewPage();
    QWidget* BuildFontsPage();
    QWidget* BuildNavigationPage();
    QWidget* BuildAutoFillPage();
    QWidget* BuildBackupPage();
    QWidget* BuildTrayPage();
    QWidget* BuildSecurityPage();
    QWidget* BuildFloatingPanelsPage();
    QWidget* BuildBookMarksPage();
    QWidget* BuildMiscPage();
    QWidget* BuildHotkeysPage();
    QWidget* BuildDummyModePage();
    void ConnectRules();
    void LoadControls();
    void UpdateControls();
    void AccountPageShown();
    void UseCryptoToggled(bool on);
    void ShowFont();
    void FillHotKeys();
    int SelectedHotKey() const;
    void ChangeHotKey();
    void OkClicked();
    // The account-type change OK asks for; false when the dialog stays open.
    bool ChangeAccountType(TAccountType chosen);
    TAccountType ChosenType() const;
    void StoreControls(TOptions& options) const;

    TOptionsDialogSetup FSetup;
    TOptions FOptions;
    TFontOption FFont;
    bool FAccountPageShown = false;
    // The hot keys as the page shows them: the three system-wide ones, then the local ones.
    std::array<TGlobalHotKey, ghkCount> FGlobalKeys{};
    std::array<TShortCut, lhkCount> FLocalKeys{};
    TOptionsDialogResult FResult;
    TPanelsPage* FPanelsPage = nullptr;

public:
    TPanelsPage* PanelsPage() const { return FPanelsPage; }
};

// Help topics of the pages: 800 + page, the hot key page 814.
inline constexpr int kOptionsHelpTopicBase = 800;
inline constexpr int kHotKeysHelpTopic = 814;

} // namespace kv
