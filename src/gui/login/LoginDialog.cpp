/*
 * Shows the log-on and lock dialog. After construction, SetupLogon or SetupLock decides the
 * account list, whether the account box is fixed and whether the tray icon shows. ApplyList fills
 * the box and ends in SelectionChanged, which may switch the language and then retranslates.
 * OkClicked passes the request to RunLogonChecks and keeps the accepted outcome. ShowLogonDialog
 * then reads the outcome, ChosenPath and the backup view to open the account. Minimising can hide
 * the dialog into the tray, and RunModal's own loop keeps it running meanwhile. FContext.LockMode
 * is the shared switch: SetupLock sets it, and construction and destruction clear it.
 */
#include "gui/login/LoginDialog.h"

#include "gui/skins/SkinLoader.h"
#include "gui/widgets/QXFileDialogs.h"
#include "core/login/RestoreHold.h"
#include "core/settings/AccountRegistry.h"
#include "core/settings/Folders.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/IniFile.h"
#include "core/settings/Language.h"
#include "core/settings/OpenAccountSetup.h"
#include "core/settings/StorageSettings.h"
#include "core/storage/AccountFile.h"
#include "core/storage/BackupRestore.h"
#include "core/storage/FileLock.h"
#include "core/settings/HelpLinks.h"
#include "core/settings/Options.h"
#include "core/storage/OpenAccount.h"
#include "core/util/SecureMemory.h"
#include "gui/dialogs/BiometricLogon.h"
#include "gui/dialogs/RestoreBackupDialog.h"
#include "gui/main/HelpCommands.h"
#include "gui/options/GlobalOptionsDialog.h"
#include "gui/widgets/QXDialogs.h"
#include "core/util/Trace.h"
#include "gui/widgets/StealthEdit.h"
#include "gui/widgets/TranslateForm.h"
#include "gui/widgets/VirtualKeyboard.h"
#include "gui/wizards/AddAccountWizard.h"
#include "gui/wizards/InstallOnRemovableDeviceWizard.h"
#include "gui/wizards/SearchDirectories.h"
#include "platform/Platform.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPoint>
#include <QPushButton>
#include <QRect>
#include <QScreen>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <utility>

namespace kv {
namespace {

// The section serves both the dialog's object name and its text lookups.
const QString kSection = QStringLiteral("frmLogin");

// The drop-down and the password take at most this many characters.
constexpr int kMaxInput = 255;

// A dialog started minimised waits this far below the screen, this long.
constexpr int kOffScreenDistance = 10000;
// While started minimised, the dialog sits 10000 px below the screen's height. This delay runs
// between its first show and MinimizeAfterStart.
constexpr int kLogonMinimizeDelayMs = 120;

QString LoginText(const QString& key) {
    return GetText(kSection, key);
}

template <typename T>
T* Named(T* object, const char* name) {
    object->setObjectName(QLatin1String(name));
    return object;
}

// Runs the dialog modally in its own loop, so that hiding it in the tray does not end it as
// QDialog::exec() would.
int RunModal(QDialog& dialog) {
    // ApplicationModal blocks the other windows while the loop runs. The loop quits on finished
    // (accept, reject or done), and result() holds the code set then.
    dialog.setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    dialog.show();
    loop.exec();
    return dialog.result();
}

} // namespace

TfrmLogin::TfrmLogin(TLogonContext& context, TPlatform* platform, QWidget* parent)
    : QDialog(parent), FContext(context), FPlatform(platform) {
    setObjectName(kSection);
    setWindowTitle(QStringLiteral("Log on to Korvane"));
    BuildControls();
    BuildMoreMenu();
    BuildTray();
    // The single-shot timer is started only from showEvent, on the first show of a dialog that
    // starts minimised.
    FMinimizeTimer = new QTimer(this);
    FMinimizeTimer->setObjectName(QStringLiteral("LogonMinimizeTimer"));
    FMinimizeTimer->setSingleShot(true);
    FMinimizeTimer->setInterval(kLogonMinimizeDelayMs);
    connect(FMinimizeTimer, &QTimer::timeout, this, &TfrmLogin::MinimizeAfterStart);
    // LockMode is false whenever no dialog has been set up for a lock. The destructor clears it
    // again after a lock dialog.
    FContext.LockMode = false;
}

TfrmLogin::~TfrmLogin() {
    FContext.LockMode = false;
}

void TfrmLogin::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->setSpacing(8);

    FImage = Named(new QLabel(this), "imgLogo");
    FImage->setAlignment(Qt::AlignCenter);
    // A missing logo gives a null pixmap: a white band 90 px high. Otherwise the band is the
    // logo's height plus 16, so a 74-px logo gives 90.
    const QPixmap logo(QDir(FContext.Folders.Resources).filePath(QStringLiteral("Images/Logo.jpg")));
    // The band around the picture takes the picture's own edge colour, so it reads as one banner.
    FImage->setAutoFillBackground(true);
    QPalette imagePalette = FImage->palette();
    // The band colour is the logo's top-left pixel.
    imagePalette.setColor(QPalette::Window, logo.isNull() ? QColor(Qt::white) : QColor(logo.toImage().pixel(0, 0)));
    FImage->setPalette(imagePalette);
    FImage->setPixmap(logo);
    FImage->setFixedHeight(logo.isNull() ? 90 : logo.height() + 16);
    layout->addWidget(FImage);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(10, 0, 10, 0);
    layout->addLayout(body);
    FGroup = Named(new QGroupBox(QStringLiteral("Log on"), this), "grpLogon");
    body->addWidget(FGroup);
    auto* grid = new QGridLayout(FGroup);
    auto* accountLabel = Named(new QLabel(QStringLiteral("&Account:"), FGroup), "lblAccount");
    FAccountBox = Named(new QComboBox(FGroup), "cbbAccount");
    FAccountBox->setMinimumWidth(220);
    FAccountBox->setMaxVisibleItems(12);
    accountLabel->setBuddy(FAccountBox);
    FHintButton = Named(new QToolButton(FGroup), "spdbtnHint");
    FHintButton->setText(QStringLiteral("?"));
    FHintButton->setIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    FHintButton->setIconSize(QSize(18, 18));
    FHintButton->setAutoRaise(true);
    auto* passwordLabel = Named(new QLabel(QStringLiteral("&Password:"), FGroup), "lblPassword");
    FPassword = Named(new TStealthEdit(FGroup), "edt_Password");
    // Typed passwords are capped at 255 characters.
    FPassword->SetMaxLength(kMaxInput);
    passwordLabel->setBuddy(FPassword);
    FKeyboardButton = Named(new QToolButton(FGroup), "btnShowVirtualKB");
    FKeyboardButton->setText(QStringLiteral("\u2328"));
    FKeyboardButton->setAutoRaise(true);
    SetSkinPicture(FKeyboardButton, QStringLiteral("frmLogin_VirtualKeyboard"));
    grid->addWidget(accountLabel, 0, 0);
    grid->addWidget(FAccountBox, 0, 1);
    grid->addWidget(FHintButton, 0, 2);
    grid->addWidget(passwordLabel, 1, 0);
    grid->addWidget(FPassword, 1, 1);
    grid->addWidget(FKeyboardButton, 1, 2);
    FBiometricButton = Named(new QToolButton(FGroup), "btnBiometric");
    FBiometricButton->setText(QStringLiteral("\u261D"));
    FBiometricButton->setAutoRaise(true);
    SetSkinPicture(FBiometricButton, QStringLiteral("frmLogin_Biometric"));
    grid->addWidget(FBiometricButton, 1, 3);
    // Only the account and password column stretches. The biometric button sits alone in column 3
    // of the password row.
    grid->setColumnStretch(1, 1);

    // OK, Exit, More... from the left; in lock mode "More..." is hidden and the other two move
    // one place to the right.
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(10, 0, 10, 0);
    buttons->addStretch(1);
    FOk = Named(new QPushButton(QStringLiteral("OK"), this), "btnOK");
    FOk->setDefault(true);
    FExit = Named(new QPushButton(QStringLiteral("Exit"), this), "btnCancel");
    FMore = Named(new QPushButton(QStringLiteral("More..."), this), "btnMore");
    // All three buttons share the 88-px minimum, so hiding "More..." does not resize the others.
    for (QPushButton* button : {FOk, FExit, FMore}) {
        button->setMinimumWidth(88);
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    // A fixed-size constraint makes the dialog follow its size hint, so hiding the image or a
    // button shrinks the window.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Choosing another account may change the language and controls. Editing the text only
    // refreshes the enabled states.
    connect(FAccountBox, &QComboBox::currentIndexChanged, this, &TfrmLogin::SelectionChanged);
    connect(FAccountBox, &QComboBox::editTextChanged, this, &TfrmLogin::UpdateControls);
    connect(FPassword, &TStealthEdit::PassChanged, this, &TfrmLogin::UpdateControls);
    connect(FOk, &QPushButton::clicked, this, &TfrmLogin::OkClicked);
    connect(FExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(FHintButton, &QToolButton::clicked, this, &TfrmLogin::HintClicked);
    connect(FKeyboardButton, &QToolButton::clicked, this, &TfrmLogin::KeyboardClicked);
    connect(FBiometricButton, &QToolButton::clicked, this, &TfrmLogin::BiometricClicked);
}

void TfrmLogin::BuildMoreMenu() {
    FMoreMenu = Named(new QMenu(this), "mnuMore");
    const auto add = [this](const char* name, const char* text, bool enabled) {
        QAction* action = Named(new QAction(QLatin1String(text), this), name);
        action->setEnabled(enabled);
        FMoreMenu->addAction(action);
        return action;
    };
    // In portable mode the commands for adding, deleting, installing and managing directories are
    // hidden. "Create new account" shows only while the data folder is writable.
    const bool portable = FContext.Folders.Portable;
    FCreateAccount = add("itmCreateNewAccount", "Create new account...", true);
    FCreateAccount->setVisible(QFileInfo(FContext.Folders.Data).isWritable());
    QAction* addExisting = add("itmAddExistingAccount", "Add existing account...", true);
    addExisting->setVisible(!portable);
    FDeleteAccount = add("itmDeleteAccountFromList", "Delete selected account from list", true);
    FDeleteAccount->setVisible(!portable);
    QAction* restore = add("itmRestoreFromBackUp", "Restore from backup...", true);
    QAction* install = add("itmInstallOnRemovableDevice", "Install on Removable Device...", true);
    install->setVisible(!portable);
    FMoreMenu->addSeparator();
    QAction* globalOptions = add("itmGlobalOptions", "Global options...", true);
    QAction* directories = add("itmManageDirectories", "Manage directories...", true);
    directories->setVisible(!portable);
    FMoreMenu->addSeparator();
    FShowImage = add("itmShowImage", "Show Image", true);
    FShowImage->setCheckable(true);
    FShowImage->setChecked(FContext.Global.ShowImageOnLoginScreen);
    // The banner's visibility follows the saved option from the start.
    FImage->setVisible(FShowImage->isChecked());
    QAction* help = add("itmHelp", "Help", true);

    connect(FCreateAccount, &QAction::triggered, this, &TfrmLogin::CreateAccountClicked);
    // The list is refilled only when the directories dialog reports a change.
    connect(directories, &QAction::triggered, this, [this] {
        if (ShowSearchDirectories(FContext.Folders, this))
            FillList();
    });
    connect(addExisting, &QAction::triggered, this, &TfrmLogin::AddExistingAccountClicked);
    connect(FDeleteAccount, &QAction::triggered, this, &TfrmLogin::DeleteAccountClicked);
    connect(restore, &QAction::triggered, this, &TfrmLogin::RestoreFromBackupClicked);
    connect(install, &QAction::triggered, this, [this] {
        TIniFile settings; // as it is now: the "More..." commands change it
        settings.Load(FContext.Folders.GlobalSettingsFile());
        TPortableWizardContext context;
        context.Accounts = AllAccounts(FContext.Folders, settings);
        context.Sources = RunningSources(FContext.Folders.Resources, FContext.Folders.Plugins, FContext.Folders.Data);
        // Example: with 5 accounts and index 2 selected, a refill that still has 5 entries
        // restores index 2. With 4 entries, FillList's own choice stays.
        const int selected = FAccountBox->currentIndex();
        const int count = FAccountBox->count();
        const bool shutdown = RunInstallOnRemovableDeviceWizard(std::move(context), this);
        // Moved accounts leave the list; the selection stays when the list kept its size.
        FillList();
        if (FAccountBox->count() == count)
            FAccountBox->setCurrentIndex(selected);
        // A shutdown answer ends the dialog by rejection, after the list has been refreshed.
        if (shutdown)
            reject();
    });
    connect(globalOptions, &QAction::triggered, this, [this] {
        // A cancelled options dialog changes nothing here.
        if (!ShowGlobalOptionsDialog(FContext.Global, FContext.Folders, FContext.Plugins, FPlatform, nullptr, this))
            return;
        // The language and the tray icon follow the new options at once.
        FTray->setVisible(FContext.Global.ShowIconInSystrayWhenNotLoggingOn && FPlatform &&
                          FPlatform->IsTrayAvailable());
        FillList();
    });
    connect(FShowImage, &QAction::toggled, this, &TfrmLogin::ShowImageToggled);
    connect(help, &QAction::triggered, this, &TfrmLogin::HelpClicked);
    connect(FMore, &QPushButton::clicked, this, [this] {
        // Below the button, a little lower than its bottom edge.
        FMoreMenu->popup(FMore->mapToGlobal(QPoint(0, FMore->height() + 4)));
    });
}

void TfrmLogin::BuildTray() {
    FTrayMenu = Named(new QMenu(this), "mnuTray");
    // UpdateTrayMenu switches this item between the minimise and restore texts each time the menu
    // opens.
    FTrayFirst = Named(new QAction(LoginText(QStringLiteral("strMinimize")), this), "itmTrayRestore");
    QAction* help = Named(new QAction(QStringLiteral("Show help"), this), "itmTrayShowHelp");
    QAction* exit = Named(new QAction(QStringLiteral("Exit"), this), "itmTrayExit");
    FTrayMenu->addAction(FTrayFirst);
    FTrayMenu->addSeparator();
    FTrayMenu->addAction(help);
    FTrayMenu->addAction(exit);
    connect(FTrayMenu, &QMenu::aboutToShow, this, &TfrmLogin::UpdateTrayMenu);
    connect(FTrayFirst, &QAction::triggered, this, &TfrmLogin::TrayFirstItemClicked);
    connect(help, &QAction::triggered, this, &TfrmLogin::HelpClicked);
    // The icon is hidden first, then the dialog is rejected just as Exit does.
    connect(exit, &QAction::triggered, this, [this] {
        if (FTray)
            FTray->hide();
        reject();
    });

    // Without an application icon the tray shows the key of the banner (its left square).
    QIcon icon = QApplication::windowIcon();
    // The fallback icon is a square the banner's height wide, taken from its left edge: a 300×74
    // banner gives a 74×74 icon.
    if (icon.isNull() && FImage->pixmap().height() > 0) {
        const QPixmap banner = FImage->pixmap();
        icon = QIcon(banner.copy(0, 0, banner.height(), banner.height()));
    }
    FTray = new QSystemTrayIcon(icon, this);
    FTray->setToolTip(QStringLiteral("Korvane"));
    FTray->setContextMenu(FTrayMenu);
    connect(FTray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a click or a double-click restores; other activations, such as the context click,
        // do nothing here.
        if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
            TrayClicked();
    });
}

bool TfrmLogin::TrayIconVisible() const {
    return FTray && FTray->isVisible();
}

bool TfrmLogin::ImageShown() const {
    return FShowImage->isChecked();
}

void TfrmLogin::SetupLogon(const QString& fixedFile) {
    FContext.LockMode = false;
    // A non-empty fixed file disables the account box and "More...", and the list comes from that
    // file alone.
    FFixed = !fixedFile.isEmpty();
    FMore->setVisible(true);
    FAccountBox->setEnabled(!FFixed);
    FMore->setEnabled(!FFixed);
    // The tray icon needs both the global option and a tray host. A null platform means no tray.
    const bool tray = FContext.Global.ShowIconInSystrayWhenNotLoggingOn && FPlatform && FPlatform->IsTrayAvailable();
    FTray->setVisible(tray);
    if (FFixed)
        ApplyList(FixedAccountList(fixedFile, FContext.Folders));
    else
        FillList();
    FPassword->Clear();
    // A start with the desktop session: the dialog waits off screen until the timer minimises
    // it (the window system has mapped it by then).
    if (FContext.StartMinimized) {
        // The start-minimised request is consumed once: the context flag is cleared, and showEvent
        // picks up FStartMinimized.
        FContext.StartMinimized = false;
        FStartMinimized = true;
        adjustSize();
        const QRect screenArea = screen()->geometry();
        // Only y moves, to below the screen, so the first show happens out of sight.
        move(x(), screenArea.height() + kOffScreenDistance);
    }
}

void TfrmLogin::MinimizeAfterStart() {
    // The minimised dialog goes to the tray when the options and a tray host allow it
    // (changeEvent), else it stays in the taskbar.
    showMinimized();
    const QRect area = screen()->availableGeometry();
    // For an available area of QRect(0,0,1920,1040) the centre is (959,519); a 400×300 dialog
    // moves to (759,369).
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void TfrmLogin::SetupLock(const QString& accountName, const QString& accountFile) {
    // In lock mode the box holds only the locked account, "More..." is hidden, and the tray
    // follows the account's own option, not the global one.
    FContext.LockMode = true;
    FFixed = true;
    FAccountBox->setEnabled(false);
    FMore->setVisible(false);
    FTray->setVisible(FContext.Options.TrayIconVisible && FPlatform && FPlatform->IsTrayAvailable());
    ApplyList(LockAccountList(accountName, accountFile));
    FPassword->Clear();
}

void TfrmLogin::FillList() {
    // The global settings file as it is now: the "More..." commands and other copies change it.
    TIniFile settings;
    // Settings are read from disk on each refill, not taken from memory.
    settings.Load(FContext.Folders.GlobalSettingsFile());
    TGlobalOptions global(FContext.Folders);
    global.Load(FContext.Folders.GlobalSettingsFile());
    // The last account name saved on disk wins; when it is empty, the in-memory global option's
    // name is used.
    const QString last = global.LastAccountName.isEmpty() ? FContext.Global.LastAccountName : global.LastAccountName;
    ApplyList(FillAccountList(FContext.Folders, settings, last));
}

void TfrmLogin::ApplyList(const TLogonAccountList& list) {
    // FUpdatingList silences SelectionChanged during clear, addItem and setCurrentIndex. It is
    // then called once, by hand, with the final index.
    FUpdatingList = true;
    FAccounts = list;
    FAccountBox->clear();
    for (const QString& name : list.Names)
        FAccountBox->addItem(name);
    FAccountBox->setCurrentIndex(list.Selected);
    FUpdatingList = false;
    SelectionChanged(FAccountBox->currentIndex());
}

void TfrmLogin::SelectionChanged(int index) {
    if (FUpdatingList)
        return;
    FAccounts.Selected = index;
    // An empty list gives index -1, and the biometric button stays hidden.
    FBiometricAccount = index >= 0 && ReadAccountType(FAccounts.SelectedPath()) == atBiometric;
    // Outside lock mode the language follows the selected account's log-on language, with the
    // global default as the fallback.
    if (!FContext.LockMode && index >= 0)
        Language()->SetCurrentLanguage(LogonLanguageFor(FAccounts.SelectedPath(), FContext.Global.DefaultLanguage));
    Translate();
    UpdateControls();
}

void TfrmLogin::Translate() {
    // TranslateForm sets the captions first; in lock mode the window title and group title are
    // then replaced.
    TranslateForm(this);
    if (FContext.LockMode) {
        setWindowTitle(LoginText(QStringLiteral("strLockFormCaption")));
        FGroup->setTitle(LoginText(QStringLiteral("strPleaseEnterPasswordForSelectedAccount")));
    }
    FHintButton->setToolTip(LoginText(QStringLiteral("strspdbtnHint")));
    FKeyboardButton->setToolTip(GetText(QStringLiteral("Global"), QStringLiteral("strbtnShowVirtualKBHint")));
    FBiometricButton->setToolTip(LoginText(QStringLiteral("strbtnBiometricHint")));
    UpdateTrayMenu();
}

void TfrmLogin::UpdateControls() {
    // OK follows LogonOkEnabled on the typed account text and password. The hint and delete
    // commands need a selected entry.
    FOk->setEnabled(LogonOkEnabled(FAccountBox->currentText(), FPassword->Pass()));
    FHintButton->setVisible(FAccountBox->currentIndex() >= 0);
    FBiometricButton->setVisible(FBiometricAccount);
    FDeleteAccount->setEnabled(FAccountBox->currentIndex() >= 0);
}

void TfrmLogin::RestoreFromBackupClicked() {
    TfrmRestoreBackUp::TSetup setup;
    setup.Names = FAccounts.Names;
    setup.Files = FAccounts.Paths;
    setup.Preselected = FAccountBox->currentText();
    // Restore and View write restoredFile, restoredPassword, view and viewMethod by reference;
    // these are read after Run returns.
    setup.BackupFolder = [this](const QString& file) { return BackupFolderOf(file, FContext.Folders); };
    setup.Keyboard = [this] {
        return FContext.LockMode ? TKeyboardSetup::ForAccount(FContext.Options, FContext.Account.SettingsFile())
                                 : TKeyboardSetup::ForGlobal(FContext.Global);
    };
    setup.Identify = [this](QWidget* parent) {
        return OfferBiometricManager(FContext.Global, FPlatform, parent)
                   ? IdentifyBiometricPassword(FContext.Global, parent)
                   : QByteArray();
    };
    QString restoredFile;
    QByteArray restoredPassword;
    setup.Restore = [&](const QString& file, const QString& backup, const QByteArray& password) {
        // No session holds the account here: the restore holds it, or refuses while another
        // copy works on it.
        TFileLock hold;
        // The restore holds the account's lock for as long as this lambda runs. When another copy
        // holds the account, it refuses with the account's base name in the message.
        if (!HoldAccountForRestore(file, hold)) {
            QXDialogs::Error(GetText(QStringLiteral("frmRestoreBackUp"), QStringLiteral("msgAccountInUse"))
                                 .arg(QFileInfo(file).completeBaseName()),
                             this);
            return false;
        }
        // The password that opens the backup is derived from the typed one, the auto-logon
        // shortcut option and the platform identity when one exists. TWipeOnExit wipes it when the
        // lambda returns; restoredPassword keeps its own copy.
        QByteArray opening = TypedPasswordFor(
            FContext.Plugins, backup, password, FContext.Global.AutoLogonShortcutPassword,
            [this]() -> std::optional<QByteArray> {
                return FPlatform && FPlatform->HasUserIdentifiers() ? FPlatform->UserIdentity() : std::nullopt;
            });
        TWipeOnExit wipeOpening(opening);
        const TRestoreOutcome outcome =
            RestoreBackup(FContext.Plugins, file, backup, opening, QDateTime::currentDateTime(), [this] {
                return QXDialogs::WarningQuestion(LoginText(QStringLiteral("msgAccountCreatedInNewVersion")), this);
            });
        // A failed check shows its text only when there is one, and the restore stops.
        if (outcome.Check.Result != TOpenCheck::ocOk) {
            if (!OpenCheckText(outcome.Check).isEmpty())
                QXDialogs::Error(OpenCheckText(outcome.Check), this);
            return false;
        }
        if (!outcome.Restored) {
            QString text = GetText(QStringLiteral("frmRestoreBackUp"), QStringLiteral("msgBackFileNotExists"));
            // Any core error text goes after a "\r" below the standard message.
            if (!outcome.Error.isEmpty())
                text += QStringLiteral("\r") + outcome.Error;
            QXDialogs::Error(text, this);
            return false;
        }
        restoredFile = file;
        restoredPassword = opening;
        return true;
    };
    std::unique_ptr<TBackupViewCopy> view;
    QString viewMethod;
    setup.View = [&](const QString& file, const QString& backup, const QByteArray& password) {
        QString error;
        const QFileInfo account(file);
        // The view copy reads the settings file beside the account: "/d/acc.pwd" gives
        // "/d/acc.ini".
        view = TBackupViewCopy::Make(
            FPlatform ? FPlatform->PrivateFolder() : QString(), backup,
            account.absolutePath() + QLatin1Char('/') + account.completeBaseName() + QStringLiteral(".ini"), &error);
        if (!view) {
            QXDialogs::Error(
                GetText(QStringLiteral("frmRestoreBackUp"), QStringLiteral("msgCannotCopyForView")).arg(error), this);
            return false;
        }
        QByteArray opening = TypedPasswordFor(
            FContext.Plugins, view->AccountFile(), password, FContext.Global.AutoLogonShortcutPassword,
            [this]() -> std::optional<QByteArray> {
                return FPlatform && FPlatform->HasUserIdentifiers() ? FPlatform->UserIdentity() : std::nullopt;
            });
        TWipeOnExit wipeOpening(opening);
        const TOpenCheckResult check = CheckAccountBeforeOpen(FContext.Plugins, view->AccountFile(), opening, [this] {
            return QXDialogs::WarningQuestion(LoginText(QStringLiteral("msgAccountCreatedInNewVersion")), this);
        });
        if (check.Result != TOpenCheck::ocOk) {
            if (!OpenCheckText(check).isEmpty())
                QXDialogs::Error(OpenCheckText(check), this);
            // A refused check drops the copy, so no read-only view is taken up afterwards.
            view.reset();
            return false;
        }
        restoredPassword = opening;
        viewMethod = check.Method;
        return true;
    };
    // Nothing changes when the restore dialog is cancelled or fails.
    if (!TfrmRestoreBackUp::Run(setup, this))
        return;
    // A view wins over a restore and ends the log-on at once with the copy, read-only.
    if (view) {
        // The log-on ends with the backup's copy, read-only; the session keeps the copy until
        // it leaves the account.
        TLogonOutcome outcome;
        outcome.Accepted = true;
        outcome.Password = restoredPassword;
        outcome.Method = viewMethod;
        outcome.ReadOnly = true;
        // The outcome now holds its own copy of the password, so the local one is wiped.
        WipeBytes(restoredPassword);
        FBackupView = std::move(view);
        FOutcome = std::move(outcome);
        accept();
        return;
    }
    // The log-on goes on with the restored account and the backup's password.
    const qsizetype index = FAccounts.Paths.indexOf(restoredFile);
    if (index >= 0)
        FAccountBox->setCurrentIndex(int(index));
    FPassword->SetPass(QString::fromUtf8(restoredPassword));
    WipeBytes(restoredPassword);
    OkClicked();
}

QString TfrmLogin::ChosenPath() const {
    // While viewing a backup, the chosen path is the copy's account file, not the list entry.
    return FBackupView ? FBackupView->AccountFile() : FAccounts.SelectedPath();
}

void TfrmLogin::OkClicked() {
    // OkClicked is also called directly after a restore, account creation or the keyboard, so the
    // enabled state is checked here too.
    if (!FOk->isEnabled())
        return;
    TLogonRequest request;
    request.Accounts = FAccounts;
    // The selection comes from the box, and the text as typed is sent too.
    request.Accounts.Selected = FAccountBox->currentIndex();
    request.AccountText = FAccountBox->currentText();
    request.Password = FPassword->Pass().toUtf8();
    TLogonCallbacks callbacks;
    callbacks.AskOpenNewer = [this](const QString& text) { return QXDialogs::WarningQuestion(text, this); };
    callbacks.UserIdentity = [this]() -> std::optional<QByteArray> {
        return FPlatform && FPlatform->HasUserIdentifiers() ? FPlatform->UserIdentity() : std::nullopt;
    };
    // RunLogonChecks decides acceptance. On refusal its flags tell whether to hide the tray, show
    // an error and clear the password.
    TLogonOutcome outcome = RunLogonChecks(FContext, request, callbacks);
    if (!outcome.Accepted) {
        if (outcome.HideTray)
            FTray->hide();
        if (!outcome.Error.isEmpty())
            QXDialogs::Error(outcome.Error, this);
        if (outcome.ClearPassword)
            FPassword->Clear();
        FPassword->setFocus();
        return;
    }
    if (!outcome.Warning.isEmpty())
        QXDialogs::Warning(outcome.Warning, this);
    // ShowLogonDialog sets ReadOnly again from the outcome after the account's options are loaded.
    if (outcome.ReadOnly)
        FContext.Options.ReadOnly = true;
    // The field takes the outcome's password, which may differ from the typed one.
    FPassword->SetPass(QString::fromUtf8(outcome.Password));
    FOutcome = std::move(outcome);
    accept();
}

void TfrmLogin::HintClicked() {
    const TLogonMessage message = AccountHintMessage(FContext, FAccounts.SelectedPath(), FAccountBox->currentText());
    if (message.Error)
        QXDialogs::Error(message.Text, this);
    else
        QXDialogs::Information(message.Text, this);
}

void TfrmLogin::KeyboardClicked() {
    const QString layouts = QDir(FContext.Folders.Resources).filePath(QStringLiteral("Layouts"));
    // Outside lock mode the keyboard layout is read from and saved to the global options; in lock
    // mode, the account's options.
    const bool global = !FContext.LockMode;
    TVirtualKeyboard keyboard(
        this, global, layouts,
        global ? FContext.Global.VirtualKeyboardLayoutFileName : FContext.Options.VirtualKeyboardLayoutFileName,
        global ? TVirtualKeyboard::StoreInGlobalOptions(FContext.Global)
               : TVirtualKeyboard::StoreInOptions(FContext.Options, FContext.Account.SettingsFile()));
    // Accepting the keyboard presses OK, which still passes the enabled check.
    if (keyboard.Execute(FPassword) == QDialog::Accepted)
        FOk->click();
}

void TfrmLogin::BiometricClicked() {
    if (!OfferBiometricManager(FContext.Global, FPlatform, this))
        return;
    QByteArray password = IdentifyBiometricPassword(FContext.Global, this);
    // The password is wiped on every return path, including the empty one.
    TWipeOnExit wipe(password);
    if (password.isEmpty())
        return;
    FPassword->SetPass(QString::fromUtf8(password));
    // The cursor moves to the end of the filled-in password.
    FPassword->end(false);
    FOk->click();
}

void TfrmLogin::ShowImageToggled(bool shown) {
    // The dialog moves by half the banner's height, so its middle stays roughly in place while the
    // fixed size grows or shrinks. Example: a 106-px banner moves it down 53 px on hide and up 53
    // px on show.
    const int shift = FImage->height() / 2;
    FImage->setVisible(shown);
    if (isVisible())
        move(x(), y() + (shown ? -shift : shift));
    // The choice is saved to the global settings file at once.
    FContext.Global.ShowImageOnLoginScreen = shown;
    SaveGlobalOptions();
}

void TfrmLogin::CreateAccountClicked() {
    TWizardContext wizard{FContext.Plugins, FContext.Global, FPlatform, BiometricRegistration(FContext.Global)};
    TWizardResult result = RunAddAccountWizard(wizard, this);
    if (!result.Accepted)
        return;
    FillList();
    // When the new file is not in the list, indexOf gives -1 and the box is left with no
    // selection.
    FAccountBox->setCurrentIndex(static_cast<int>(FAccounts.Paths.indexOf(result.FileName)));
    // "Logon to my account": the log-on goes on with the new account and its password.
    if (result.LogOn) {
        FPassword->SetPass(QString::fromUtf8(result.Password));
        OkClicked();
    }
    // The wizard's password is wiped whether or not the log-on went on.
    WipeBytes(result.Password);
}

void TfrmLogin::AddExistingAccountClicked() {
    const QString filter = LoginText(QStringLiteral("strPWDDescription")) + QStringLiteral(" (*.pwd)");
    const QString file = QXFileDialogs::OpenFile(this, QString(), QString(), filter);
    if (file.isEmpty())
        return;
    TIniFile settings;
    settings.Load(FContext.Folders.GlobalSettingsFile());
    // The refusal is a language key in the log-on section; an empty one means the account was
    // added.
    const QString refusal = AddExistingAccount(settings, FContext.Folders, FContext.Global, file);
    if (!refusal.isEmpty()) {
        QXDialogs::Warning(LoginText(refusal), this);
        return;
    }
    // Both files are saved before FillList, which reads them back from disk.
    settings.Save(FContext.Folders.GlobalSettingsFile());
    SaveGlobalOptions();
    FillList();
}

void TfrmLogin::DeleteAccountClicked() {
    const QString path = FAccounts.SelectedPath();
    if (path.isEmpty())
        return;
    TIniFile settings;
    settings.Load(FContext.Folders.GlobalSettingsFile());
    // Accounts inside the account folder cannot be removed from the list.
    if (IsInAccountFolder(path, FContext.Folders, settings)) {
        QXDialogs::Warning(LoginText(QStringLiteral("msgCanotDeleteAccountFromList")), this);
        return;
    }
    if (!QXDialogs::Question(LoginText(QStringLiteral("msgDeleteAccountFromListConfirmation")), this))
        return;
    // The settings file is written only when something was removed.
    if (RemoveAdditionalAccount(settings, path))
        settings.Save(FContext.Folders.GlobalSettingsFile());
    FillList();
}

void TfrmLogin::HelpClicked() {
    if (FPlatform)
        ShowHelp(FContext.Folders, *FPlatform, kHelpTopicLogon);
}

void TfrmLogin::SaveGlobalOptions() {
    FContext.Global.Save(FContext.Folders.GlobalSettingsFile());
}

void TfrmLogin::TrayClicked() {
    // While the dialog waits in the tray before it was ever shown, the first click only marks it.
    if (!FShown) {
        FShown = true;
        return;
    }
    showNormal();
    raise();
    activateWindow();
}

void TfrmLogin::UpdateTrayMenu() {
    // A hidden or minimised dialog offers "Restore"; a shown one offers "Minimize".
    const bool visible = isVisible() && !isMinimized();
    FTrayFirst->setText(LoginText(visible ? QStringLiteral("strMinimize") : QStringLiteral("strRestore")));
    // The item is disabled whenever the dialog itself is disabled.
    FTrayFirst->setEnabled(isEnabled());
}

void TfrmLogin::TrayFirstItemClicked() {
    if (isVisible() && !isMinimized()) {
        showMinimized();
    } else {
        // FShown is set first, so TrayClicked restores the dialog instead of only marking it.
        FShown = true;
        TrayClicked();
    }
}

void TfrmLogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    TraceEvent("logon-dialog-shown");
    // The native window id goes to the callback only outside lock mode.
    if (!FContext.LockMode && FContext.LogonDialogShown)
        FContext.LogonDialogShown(quint64(winId()));
    FShown = true;
    // std::exchange reads the flag and clears it, so the off-screen start is handled on the first
    // show only.
    if (std::exchange(FStartMinimized, false)) {
        FMinimizeTimer->start();
        return;
    }
    raise();
    activateWindow();
    FPassword->setFocus();
    // A first start has nothing to log on to: the wizard comes up over the dialog, once, after
    // the dialog itself is on screen.
    if (!FWizardOffered && !FContext.LockMode && !FFixed && FAccounts.Names.isEmpty() && FCreateAccount->isVisible()) {
        FWizardOffered = true;
        QTimer::singleShot(0, this, &TfrmLogin::CreateAccountClicked);
    }
}

void TfrmLogin::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Only a state change that leaves the dialog minimised goes on.
    if (event->type() != QEvent::WindowStateChange || !isMinimized())
        return;
    // Minimising goes to the tray while a tray host runs and the options ask for it;
    // otherwise the dialog stays minimised in the taskbar and remains reachable.
    const bool toTray = FContext.LockMode ? FContext.Options.MinimizeToTray && FContext.Options.TrayIconVisible
                                          : FContext.Global.ShowIconInSystrayWhenNotLoggingOn;
    if (toTray && FPlatform && FPlatform->IsTrayAvailable()) {
        FTray->show();
        // The hide is queued to the next event-loop turn, after the state change has been handled.
        QTimer::singleShot(0, this, [this] { hide(); });
    }
}

TfrmLogin* OpenLogonDialog() {
    // The active modal dialog is preferred. A dialog hidden in the tray is found among the
    // top-level widgets.
    if (auto* modal = qobject_cast<TfrmLogin*>(QApplication::activeModalWidget()))
        return modal;
    // A dialog hidden in the tray has left the modal stack but still runs its loop.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<TfrmLogin*>(widget))
            return dialog;
    return nullptr;
}

bool ShowLogonDialog(TLogonContext& context, TPlatform* platform, const QString& fixedFile, QWidget* parent) {
    // Read-only and any earlier backup view are cleared before each log-on.
    context.Options.ReadOnly = false;
    context.BackupView.reset();
    TfrmLogin dialog(context, platform, parent);
    dialog.SetupLogon(fixedFile);
    if (RunModal(dialog) != QDialog::Accepted)
        return false;
    TraceEvent("logon-accepted");
    // The outcome is a reference into the dialog, which lives until this function returns.
    const TLogonOutcome& outcome = dialog.Outcome();
    // Loading the account's options must not undo what the log-on decided.
    const QString chosen = dialog.ChosenPath();
    // The backup view moves into the context before SetOpenAccount, which is told whether a view
    // is in use.
    context.BackupView = dialog.TakeBackupView();
    SetOpenAccount(context.Account, context.Global, context.Options, chosen, outcome.Password, outcome.Method,
                   static_cast<bool>(context.BackupView));
    // This is set after SetOpenAccount so loaded options cannot undo the log-on's read-only
    // decision.
    context.Options.ReadOnly = outcome.ReadOnly;
    return true;
}

bool ShowLockDialog(TLogonContext& context, TPlatform* platform, QWidget* mainWindow, QWidget* parent) {
    TfrmLogin dialog(context, platform, parent);
    dialog.SetupLock(context.Account.Name(), context.Account.AccountFile());
    // A lock while the program sits in the tray leaves it there: the dialog appears once the
    // main window is shown again or the tray icon is clicked.
    while (mainWindow && !mainWindow->isVisible() && !dialog.WasShown()) {
        QEventLoop wait;
        QTimer::singleShot(kLockWaitStepMs, &wait, &QEventLoop::quit);
        wait.exec();
    }
    // The main window is hidden while the lock dialog runs.
    if (mainWindow)
        mainWindow->hide();
    // ReadOnly is saved and restored around the lock, so unlocking never changes it, whatever
    // OkClicked set.
    const bool readOnly = context.Options.ReadOnly;
    const bool unlocked = RunModal(dialog) == QDialog::Accepted;
    context.Options.ReadOnly = readOnly;
    return unlocked;
}

} // namespace kv
