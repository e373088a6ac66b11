/*
 * Edits one account's options in a dialog of pages: a tree of page names on the left, and a stack
 * of pages built by member builders in the order of the pg constants. LoadControls copies the
 * TOptions, account type, method and hot keys into the widgets. ConnectRules and UpdateControls
 * keep dependent widgets in step, and the plugin chooser on the account page is built only when
 * that page is first shown. OkClicked checks the backup folder and the plugin choice, may change
 * the account type through password prompts, and fills FResult with a copy of the options updated
 * by StoreControls. The destructor passes any new password in FResult to WipeBytes.
 */
#include "gui/options/OptionsDialog.h"

#include "core/settings/Language.h"
#include "core/settings/OptionsRules.h"
#include "core/storage/PluginHost.h"
#include "core/storage/StrongMethod.h"
#include "core/util/SecureMemory.h"
#include "gui/autofill/ChangeHotKeyDialog.h"
#include "gui/widgets/NamedWidgets.h"
#include "gui/options/PanelsPage.h"
#include "gui/widgets/PluginChooser.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/QXFileDialogs.h"
#include "gui/widgets/TranslateForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace kv {
namespace {

QString Text(const char* key) {
    return GetText(QStringLiteral("frmOptions"), QLatin1String(key));
}

// Indexed by the pg page constants, in the same order as the builders in the constructor. The tree
// row, the stacked page index and the help topic offset all use that shared index.
constexpr std::array<const char*, TfrmOptions::pgCount> kPageNames = {
    "strGeneral", "strAccount",  "strView",           "strFonts",     "strNavigation", "strAutoFill", "strBackup",
    "strTray",    "strSecurity", "strFloatingPanels", "strBookMarks", "strMisc",       "strHotkeys",  "strDummyMode"};

// Row i holds record action i, so currentIndex is stored as the action number, with 0 being the
// action that does nothing.
void FillRecordActions(QComboBox* box) {
    for (int i = 0; i < kRecordActionCount; ++i) {
        const TTextKey key = RecordActionTextKey(i);
        box->addItem(GetText(key.Section, key.Key));
    }
}

// Check state and shown value come from IntervalControl, given the stored value, the value to show
// when off and the spin box's range. StoredInterval in StoreControls turns them back into a stored
// value.
void SetInterval(QCheckBox* check, QSpinBox* spin, int stored, int shownWhenOff) {
    const TIntervalControl control = IntervalControl(stored, shownWhenOff, spin->minimum(), spin->maximum());
    check->setChecked(control.Checked);
    spin->setValue(control.Shown);
}

} // namespace

TfrmOptions::TfrmOptions(const TOptionsDialogSetup& setup, QWidget* parent)
    : QDialog(parent), FSetup(setup), FOptions(*setup.Options), FResult() {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Account options"));

    tvPages = new QTreeWidget(this);
    tvPages->setObjectName(QStringLiteral("tvPages"));
    tvPages->setHeaderHidden(true);
    tvPages->setRootIsDecorated(false);
    tvPages->setMinimumWidth(150);
    pcPages = new QStackedWidget(this);
    pcPages->setObjectName(QStringLiteral("pcPages"));
    using TBuild = QWidget* (TfrmOptions::*)();
    const std::array<TBuild, pgCount> builders = {
        &TfrmOptions::BuildGeneralPage,        &TfrmOptions::BuildAccountPage,    &TfrmOptions::BuildViewPage,
        &TfrmOptions::BuildFontsPage,          &TfrmOptions::BuildNavigationPage, &TfrmOptions::BuildAutoFillPage,
        &TfrmOptions::BuildBackupPage,         &TfrmOptions::BuildTrayPage,       &TfrmOptions::BuildSecurityPage,
        &TfrmOptions::BuildFloatingPanelsPage, &TfrmOptions::BuildBookMarksPage,  &TfrmOptions::BuildMiscPage,
        &TfrmOptions::BuildHotkeysPage,        &TfrmOptions::BuildDummyModePage};
    // Pages are added in builder order, so stack index equals the pg constant. Builders also set
    // the widget pointers that later code relies on, such as lvwHotKeys and the combo boxes.
    for (TBuild build : builders)
        pcPages->addWidget((this->*build)());

    const TDialogButtons dialogButtons = MakeDialogButtons(this, static_cast<bool>(setup.ShowHelp));
    btnOK = dialogButtons.Ok;
    btnCancel = dialogButtons.Cancel;
    btnHelp = dialogButtons.Help;
    QHBoxLayout* buttons = dialogButtons.Row;
    auto* body = new QHBoxLayout;
    body->addWidget(tvPages);
    body->addWidget(pcPages, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);

    // Translation runs before the tree rows and combo items are added, and those take their texts
    // directly through Text and GetText.
    TranslateForm(this);
    for (const char* name : kPageNames)
        new QTreeWidgetItem(tvPages, {Text(name)});
    // Wide enough for the longest page name of the language.
    int widest = 0;
    for (int i = 0; i < tvPages->topLevelItemCount(); ++i)
        widest = std::max(widest, tvPages->fontMetrics().horizontalAdvance(tvPages->topLevelItem(i)->text(0)));
    // Keeps the 150-pixel minimum. For example, a widest name of 130 pixels with a frame of 1
    // gives 130 + 2 + 24 = 156.
    tvPages->setFixedWidth(std::max(150, widest + 2 * tvPages->frameWidth() + 24));
    lvwHotKeys->setHeaderLabels(
        {Text("strColCommand").isEmpty() ? QStringLiteral("Command") : Text("strColCommand"),
         Text("strColShortcut").isEmpty() ? QStringLiteral("Shortcut") : Text("strColShortcut")});
    for (QComboBox* box : {cbbDoubleClickAction, cbbMainMenuClickAction, cbbTrayClickAction})
        FillRecordActions(box);
    // The dialog's tree follows the web-style option, as the main window's does.
    if (FOptions.WebStyle) {
        tvPages->setMouseTracking(true);
        tvPages->setStyleSheet(QStringLiteral("QTreeWidget::item:hover { text-decoration: underline; }"));
    }

    connect(tvPages, &QTreeWidget::currentItemChanged, this,
            [this] { ShowPage(tvPages->indexOfTopLevelItem(tvPages->currentItem())); });
    connect(btnOK, &QPushButton::clicked, this, &TfrmOptions::OkClicked);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnHelp, &QPushButton::clicked, this, [this] {
        if (FSetup.ShowHelp)
            FSetup.ShowHelp(HelpTopic());
    });
    // The rules are connected before LoadControls. That is why LoadControls loads each master box
    // before the boxes that depend on it: otherwise unchecking the master would clear values that
    // were already loaded.
    ConnectRules();
    LoadControls();
    // Opens on the general page, so the account page and its plugin chooser are not built unless
    // the user visits that page.
    ShowPage(pgGeneral);
    resize(780, 540);
}

TfrmOptions::~TfrmOptions() {
    // OkClicked may have placed a new master or auto-logon password in FResult; it is passed to
    // WipeBytes when the dialog is destroyed.
    if (FResult.NewPassword)
        WipeBytes(*FResult.NewPassword);
}

void TfrmOptions::ShowPage(int page) {
    if (page < 0 || page >= pgCount)
        return;
    pcPages->setCurrentIndex(page);
    // setCurrentItem emits currentItemChanged, which calls ShowPage again. The second call finds
    // the item already current and stops there.
    if (tvPages->currentItem() != tvPages->topLevelItem(page))
        tvPages->setCurrentItem(tvPages->topLevelItem(page));
    // The first visit to the account page builds the plugin chooser once. FAccountPageShown then
    // stays true.
    if (page == pgAccount && !FAccountPageShown)
        AccountPageShown();
}

int TfrmOptions::CurrentPage() const {
    return pcPages->currentIndex();
}

int TfrmOptions::HelpTopic() const {
    // The hot keys page has its own topic. Every other page uses base plus page index; for
    // example, the view page, index 2, gives kOptionsHelpTopicBase + 2.
    return CurrentPage() == pgHotkeys ? kHotKeysHelpTopic : kOptionsHelpTopicBase + CurrentPage();
}

void TfrmOptions::ConnectRules() {
    for (QAbstractButton* button : std::initializer_list<QAbstractButton*>{
             chkAutoLockAccount, chkClearClipboard, chkMinimizeToTray, chkMinimizeToTrayAfter, chkTrayIconVisible,
             chkHidePasswordsInMainWindow, rbDoubleClickExecute, rbDoubleClickEdit, chkToolbarEnabled, chkBackupEnabled,
             chkUseSystemCommonFont, rbUseCryptoPlugin, rbDontUseCryptoPlugin})
        connect(button, &QAbstractButton::toggled, this, &TfrmOptions::UpdateControls);
    // Unchecking a box also unchecks the boxes that depend on it.
    connect(chkMinimizeToTray, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) {
            chkMinimizeToTrayAfter->setChecked(false);
            chkLockWhenMinimizeToTray->setChecked(false);
        }
    });
    connect(chkTrayIconVisible, &QCheckBox::toggled, this, [this](bool on) {
        if (!on)
            chkShowBookmarksMenu->setChecked(false);
    });
    connect(rbUseCryptoPlugin, &QRadioButton::toggled, this, &TfrmOptions::UseCryptoToggled);
    connect(btnGetMorePlugins, &QPushButton::clicked, this, [this] {
        if (FSetup.OpenUrl)
            FSetup.OpenUrl(QUrl(GetText(QStringLiteral("Global"), QStringLiteral("strPluginsUrl"))));
    });
    connect(btnChangeFont, &QPushButton::clicked, this, [this] {
        // A ChooseFont callback from the setup takes precedence over the standard Qt font dialog.
        std::optional<TFontOption> chosen;
        if (FSetup.ChooseFont) {
            chosen = FSetup.ChooseFont(FFont);
        } else {
            bool ok = false;
            QFont start = font();
            // The dialog starts from the current choice, with the dialog's own font covering an
            // empty name or a size of zero or less.
            if (!FFont.Name.isEmpty())
                start.setFamily(FFont.Name);
            if (FFont.Size > 0)
                start.setPointSize(FFont.Size);
            const QFont font = QFontDialog::getFont(&ok, start, this);
            if (ok)
                chosen = TFontOption{FFont.Charset, font.family(), font.pointSize()};
        }
        if (!chosen)
            return;
        FFont = *chosen;
        // Sizes above kFontSizeMax are cut to it, whichever way the font was chosen.
        FFont.Size = std::min(FFont.Size, kFontSizeMax);
        ShowFont();
    });
    connect(btnBrowseBackupDir, &QPushButton::clicked, this, [this] {
        const QString folder = QXFileDialogs::ChooseFolder(this, Text("strChooseBackupFolder"), edtBackupDir->text());
        if (!folder.isEmpty())
            edtBackupDir->setText(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
    });
    connect(lvwHotKeys, &QTreeWidget::itemDoubleClicked, this, &TfrmOptions::ChangeHotKey);
    connect(btnChangeHotKey, &QPushButton::clicked, this, &TfrmOptions::ChangeHotKey);
    connect(btnDefaultHotKey, &QPushButton::clicked, this, [this] {
        const int row = SelectedHotKey();
        if (row < 0)
            return;
        // Rows before ghkCount are global hot keys and the rest are local. For example, row
        // ghkCount + 1 resets local key 1.
        if (row < ghkCount)
            FGlobalKeys[std::size_t(row)] = DefaultGlobalHotKey(TGlobalHotKeyId(row));
        else
            FLocalKeys[std::size_t(row - ghkCount)] = DefaultLocalHotKey(TLocalHotKey(row - ghkCount));
        // The list is rebuilt from FGlobalKeys and FLocalKeys, keeping the selected row.
        FillHotKeys();
    });
    connect(btnAllDefaultHotKeys, &QPushButton::clicked, this, [this] {
        for (int i = 0; i < ghkCount; ++i)
            FGlobalKeys[std::size_t(i)] = DefaultGlobalHotKey(TGlobalHotKeyId(i));
        for (int i = 0; i < lhkCount; ++i)
            FLocalKeys[std::size_t(i)] = DefaultLocalHotKey(TLocalHotKey(i));
        FillHotKeys();
    });
}

void TfrmOptions::LoadControls() {
    const TOptions& o = FOptions;
    // Values go into the widgets only; the options themselves change only in OkClicked.
    chkMinimizeOnLogin->setChecked(o.MinimizeOnLogin);
    chkLockAccountFiles->setChecked(o.LockAccountFiles);
    SetInterval(chkAutoLockAccount, spnAutoLockInterval, o.AutoLockInterval, kAutoLockShownWhenOff);
    SetInterval(chkClearClipboard, spnClipboardInterval, o.ClipBoardClearInterval, kClipboardShownWhenOff);

    (FSetup.Type == atAutoLogon   ? rbAutoLogon
     : FSetup.Type == atBiometric ? rbBiometric
                                  : rbStandard)
        ->setChecked(true);
    (IsDefaultNoneMethod(FSetup.Method) ? rbDontUseCryptoPlugin : rbUseCryptoPlugin)->setChecked(true);

    chkWebStyle->setChecked(o.WebStyle);
    chkHidePasswordsInMainWindow->setChecked(o.HidePasswordsInMainWindow);
    chkRandomAsterisksCount->setChecked(o.RandomAsterisksCount);
    chkHidePasswordsInEditor->setChecked(o.HidePasswordsInEditor);
    chkShowHintsToRecFields->setChecked(o.ShowHintsToRecFields);
    chkShowStatusBar->setChecked(o.ShowStatusBar);
    chkStayOnTop->setChecked(o.StayOnTop);
    chkFlatButtonsinPassGen->setChecked(o.FlatButtonsinPassGen);
    chkToolbarEnabled->setChecked(o.ToolbarEnabled);
    chkFlatToolbarButtons->setChecked(o.FlatToolbarButtons);
    (o.ToolbarCaptionsStyle == 1   ? rbCaptionsRight
     : o.ToolbarCaptionsStyle == 2 ? rbCaptionsNone
                                   : rbCaptionsBottom)
        ->setChecked(true);

    FFont = o.Font;
    chkUseSystemCommonFont->setChecked(o.UseSystemCommonFont);
    (o.ToolbarFontType == 1 ? rbMenuFontCommon : rbMenuFontSystem)->setChecked(true);
    (o.StatusBarFontType == 1 ? rbStatusFontCommon : rbStatusFontSystem)->setChecked(true);
    ShowFont();

    (o.DoubleClickTreeAction == 1 ? rbDoubleClickEdit : rbDoubleClickExecute)->setChecked(true);
    // The stored action number is used directly as the combo row, following the fill order of
    // FillRecordActions.
    cbbDoubleClickAction->setCurrentIndex(o.DoubleClickTreeAddAction);
    chkAutoExpandTreeView->setChecked(o.AutoExpandTreeView);
    chkAutoExpandGroup->setChecked(o.AutoExpandGroup);

    chkUseSecureAutoFill->setChecked(o.UseSecureAutoFill);
    spnBeforeAutoFillDelay->setValue(o.BeforeAutoFillDelay);
    spnDelay->setValue(o.Delay);

    chkBackupEnabled->setChecked(o.BackupEnabled);
    edtBackupDir->setText(o.BackupDir);
    spnBackupDeep->setValue(o.BackupDeep);
    chkIgnoreGroupCreate->setChecked(o.IgnoreGroupCreate);
    chkIgnoreGroupChange->setChecked(o.IgnoreGroupChange);
    chkIgnoreFolderCreate->setChecked(o.IgnoreFolderCreate);
    chkIgnoreFolderRename->setChecked(o.IgnoreFolderRename);
    chkIgnoreRemoveItem->setChecked(o.IgnoreRemoveItem);

    // The tray icon box is loaded before the bookmarks menu box, and the minimize-to-tray box
    // before its two dependents. The unchecking rules fire as each master loads, so the dependents
    // must be set afterwards.
    chkTrayIconVisible->setChecked(o.TrayIconVisible);
    chkShowBookmarksMenu->setChecked(o.ShowBookmarksMenu);
    chkMinimizeToTray->setChecked(o.MinimizeToTray);
    SetInterval(chkMinimizeToTrayAfter, spnMinimizeToTrayInterval, o.MinimizeToTrayInterval, kTrayShownWhenOff);
    chkLockWhenMinimizeToTray->setChecked(o.LockWhenMinimizeToTray);
    chkMinimizeInsteadOfClosing->setChecked(o.MinimizeInsteadOfClosing);
    chkMinimizeByEscape->setChecked(o.MinimizeByEscape);

    for (std::size_t i = 0; i < chkAmp.size(); ++i)
        chkAmp[i]->setChecked(FSetup.Amp[i]);

    FPanelsPage->Load(o);

    cbbMainMenuClickAction->setCurrentIndex(o.DefaultMainMenuClickAction);
    cbbTrayClickAction->setCurrentIndex(o.DefaultTrayClickAction);

    chkSaveFormPosition->setChecked(o.SaveFormPosition);
    chkRememberTreeViewState->setChecked(o.RememberTreeViewState);
    chkShowExpireRecordsWarning->setChecked(o.ShowExpireRecordsWarning);

    // Hot keys are edited in these working copies. Defaults and changes reach the options only
    // through StoreControls.
    FGlobalKeys = o.GlobalHotKeys;
    FLocalKeys = o.LocalHotKeys;
    FillHotKeys();

    // Only the value 1 counts as on.
    chkDummyMode->setChecked(o.DummyMode == 1);
    UpdateControls();
}

void TfrmOptions::UpdateControls() {
    spnAutoLockInterval->setEnabled(chkAutoLockAccount->isChecked());
    spnClipboardInterval->setEnabled(chkClearClipboard->isChecked());
    chkMinimizeToTrayAfter->setEnabled(chkMinimizeToTray->isChecked());
    chkLockWhenMinimizeToTray->setEnabled(chkMinimizeToTray->isChecked());
    spnMinimizeToTrayInterval->setEnabled(chkMinimizeToTray->isChecked() && chkMinimizeToTrayAfter->isChecked());
    chkShowBookmarksMenu->setEnabled(chkTrayIconVisible->isChecked());
    chkRandomAsterisksCount->setEnabled(chkHidePasswordsInMainWindow->isChecked());
    cbbDoubleClickAction->setEnabled(rbDoubleClickExecute->isChecked());
    lblDoubleClickAction->setEnabled(rbDoubleClickExecute->isChecked());
    for (QWidget* widget :
         std::initializer_list<QWidget*>{chkFlatToolbarButtons, rbCaptionsBottom, rbCaptionsRight, rbCaptionsNone})
        widget->setEnabled(chkToolbarEnabled->isChecked());
    grpBackupFolder->setEnabled(chkBackupEnabled->isChecked());
    grpBackupIgnore->setEnabled(chkBackupEnabled->isChecked());
    btnChangeFont->setEnabled(!chkUseSystemCommonFont->isChecked());
    lblFontName->setEnabled(!chkUseSystemCommonFont->isChecked());
    // Stays enabled for an account that is already auto-logon, even on a platform without user
    // identifiers.
    rbAutoLogon->setEnabled(FSetup.HasUserIdentifiers || FSetup.Type == atAutoLogon);
    // Plugins is null until the account page has been shown.
    if (Plugins)
        Plugins->setEnabled(rbUseCryptoPlugin->isChecked());
}

void TfrmOptions::AccountPageShown() {
    FAccountPageShown = true;
    // The chooser goes into the pnlPlugins placeholder that the account page builder left,
    // indented 20 pixels.
    auto* holder = pcPages->widget(pgAccount)->findChild<QWidget*>(QStringLiteral("pnlPlugins"));
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(20, 0, 0, 0);
    Plugins = new TPluginChooser(*FSetup.Plugins, QStringLiteral("frmOptions"), holder);
    layout->addWidget(Plugins);
    Plugins->show();
    // Clicking in the chooser also switches the radio to "use a crypto plugin".
    connect(Plugins, &TPluginChooser::Clicked, this, [this] { rbUseCryptoPlugin->setChecked(true); });
    // The account's own method is chosen, so OK alone changes nothing.
    if (!IsDefaultNoneMethod(FSetup.Method) && !Plugins->Select(FSetup.Method) && Plugins->List()->count() > 0)
        Plugins->List()->setCurrentRow(-1);
    if (IsDefaultNoneMethod(FSetup.Method))
        Plugins->Select(QLatin1String(kStrongMethod));
    UpdateControls();
}

void TfrmOptions::UseCryptoToggled(bool on) {
    // Moving away from obfuscation only: the strong method is offered first.
    if (on && Plugins && Plugins->Selected().isEmpty())
        Plugins->Select(QLatin1String(kStrongMethod));
}

void TfrmOptions::ShowFont() {
    const QString name = FFont.Name.isEmpty() ? font().family() : FFont.Name;
    const int size = FFont.Size > 0 ? FFont.Size : font().pointSize();
    // For example, an empty name and size 0 on a dialog font "Sans" of 9 points show "Sans, 9".
    lblFontName->setText(name + QStringLiteral(", ") + QString::number(size));
}

void TfrmOptions::FillHotKeys() {
    // With nothing selected, row 0 is selected again after the rebuild.
    const int selected = std::max(0, SelectedHotKey());
    lvwHotKeys->clear();
    // Global rows come first, then local ones, which matches how SelectedHotKey's row is split by
    // ghkCount.
    for (int i = 0; i < ghkCount; ++i)
        new QTreeWidgetItem(lvwHotKeys,
                            {Text(kGlobalHotKeys[std::size_t(i)].NameTextKey), FGlobalKeys[std::size_t(i)].ToText()});
    for (int i = 0; i < lhkCount; ++i)
        new QTreeWidgetItem(lvwHotKeys,
                            {Text(kLocalHotKeys[std::size_t(i)].NameTextKey), FLocalKeys[std::size_t(i)].ToText()});
    lvwHotKeys->setCurrentItem(lvwHotKeys->topLevelItem(selected));
}

int TfrmOptions::SelectedHotKey() const {
    return lvwHotKeys->currentItem() ? lvwHotKeys->indexOfTopLevelItem(lvwHotKeys->currentItem()) : -1;
}

void TfrmOptions::ChangeHotKey() {
    const int row = SelectedHotKey();
    if (row < 0)
        return;
    const bool global = row < ghkCount;
    TChangeHotKeySetup setup;
    setup.CommandName = lvwHotKeys->topLevelItem(row)->text(0);
    setup.Current =
        global ? FGlobalKeys[std::size_t(row)] : TGlobalHotKey{FLocalKeys[std::size_t(row - ghkCount)], false};
    setup.Global = global;
    setup.TestHotKey = FSetup.TestHotKey;
    // Conflicts are checked against the working copies, not the stored options, and skip the row
    // being edited.
    setup.HeldByOtherCommand = [this, row](const TGlobalHotKey& hotKey) {
        for (int i = 0; i < ghkCount; ++i)
            if (i != row && FGlobalKeys[std::size_t(i)] == hotKey)
                return true;
        for (int i = 0; i < lhkCount; ++i)
            if (i + ghkCount != row && !hotKey.Win && FLocalKeys[std::size_t(i)] == hotKey.ShortCut)
                return true;
        return false;
    };
    TfrmChangeHotKey dialog(setup, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (global)
        FGlobalKeys[std::size_t(row)] = dialog.HotKey();
    else
        FLocalKeys[std::size_t(row - ghkCount)] = dialog.HotKey().ShortCut;
    FillHotKeys();
}

TAccountType TfrmOptions::ChosenType() const {
    if (rbAutoLogon->isChecked())
        return atAutoLogon;
    if (rbBiometric->isChecked())
        return atBiometric;
    return atStandard;
}

// Returns false to keep the dialog open on the account page. Returns true when OK may go on, with
// FResult.Type and possibly FResult.NewPassword set.
bool TfrmOptions::ChangeAccountType(TAccountType chosen) {
    if (!QXDialogs::Question(Text("msgChangeAccountTypeRequest"), this)) {
        // The type stays; the rest of the options are taken.
        FResult.Type = FSetup.Type;
        return true;
    }
    if (chosen == atStandard) {
        // Changing to standard asks for a new master password. With no callback, or when the user
        // cancels, the dialog stays open.
        std::optional<QByteArray> password = FSetup.AskNewMasterPassword ? FSetup.AskNewMasterPassword() : std::nullopt;
        if (!password)
            return false;
        FResult.NewPassword = std::move(password);
        FResult.Type = atStandard;
        return true;
    }
    // To automatic log-on or biometric: the master password first.
    if (chosen == atAutoLogon && !FSetup.HasUserIdentifiers) {
        QXDialogs::Warning(Text("msgAutoLogonAvailableOnlyOnNT"), this);
        return false;
    }
    // The fingerprint option in the prompt is offered only when the account is already biometric
    // and can identify a fingerprint.
    const bool fingerprint = FSetup.Type == atBiometric && FSetup.IdentifyBiometric;
    const QXDialogs::TDialogAnswer answer =
        QXDialogs::PasswordPrompt(Text("strMasterPassword"), Text("strEnterMasterPassword"), this, fingerprint);
    QByteArray typed = answer.Biometric && fingerprint ? FSetup.IdentifyBiometric(this) : answer.Text.toUtf8();
    const TWipeOnExit wipeTyped(typed);
    // A cancelled prompt or an empty password stops the change.
    if (!answer.Accepted || typed.isEmpty())
        return false;
    // Without an IsMasterPassword callback, any password counts as wrong.
    if (!FSetup.IsMasterPassword || !FSetup.IsMasterPassword(typed)) {
        QXDialogs::Error(Text("msgInvalidPassword"), this);
        return false;
    }
    std::optional<QByteArray> password;
    if (chosen == atBiometric) {
        password = FSetup.EnrolBiometric ? FSetup.EnrolBiometric(this) : std::nullopt;
        if (!password)
            return false;
    } else {
        // A failed derivation of the auto-logon password gets the same warning as a missing user
        // identifier.
        password = FSetup.DeriveAutoLogonPassword ? FSetup.DeriveAutoLogonPassword() : std::nullopt;
        if (!password) {
            QXDialogs::Warning(Text("msgAutoLogonAvailableOnlyOnNT"), this);
            return false;
        }
    }
    FResult.NewPassword = std::move(password);
    FResult.Type = chosen;
    return true;
}

void TfrmOptions::OkClicked() {
    // A previous OK may have stored a password and then stopped at a later check; that password is
    // wiped before a new attempt.
    if (FResult.NewPassword)
        WipeBytes(*FResult.NewPassword);
    FResult.NewPassword.reset();
    // Checked first, so a wrong folder is reported before any password prompt.
    if (chkBackupEnabled->isChecked() && !IsValidBackupFolder(edtBackupDir->text(), FOptions.Folders().Program)) {
        ShowPage(pgBackup);
        QXDialogs::Error(Text("msgBackupPathIncrorrect"), this);
        edtBackupDir->setFocus();
        return;
    }
    // Only once the chooser exists; before that the crypto radio cannot be left without a
    // selection.
    if (FAccountPageShown && rbUseCryptoPlugin->isChecked() && Plugins->Selected().isEmpty()) {
        ShowPage(pgAccount);
        QXDialogs::Warning(Text("msgNoCryptoPluginSelected"), this);
        return;
    }
    // Reset on every attempt, so a type set by an earlier, failed attempt does not carry over.
    FResult.Type = FSetup.Type;
    const TAccountType chosen = ChosenType();
    if (chosen != FSetup.Type && !ChangeAccountType(chosen)) {
        ShowPage(pgAccount);
        return;
    }
    FResult.Method = FSetup.Method;
    // If the account page was never shown, the method stays as it was and MethodChanged is not set
    // here.
    if (FAccountPageShown) {
        const QString method =
            rbUseCryptoPlugin->isChecked() ? Plugins->Selected() : QString::fromLatin1(kDefaultNoneMethod);
        // Case differences alone do not count as a change of method.
        FResult.MethodChanged = method.compare(FSetup.Method, Qt::CaseInsensitive) != 0;
        if (FResult.MethodChanged)
            FResult.Method = method;
    }
    // The copy keeps every option this dialog has no widget for. StoreControls then overwrites
    // only the fields it owns.
    TOptions options = FOptions;
    StoreControls(options);
    FResult.Options = options;
    for (std::size_t i = 0; i < chkAmp.size(); ++i)
        FResult.Amp[i] = chkAmp[i]->isChecked();
    accept();
}

// The reverse of LoadControls, field for field. It writes into the given copy and leaves FOptions
// unchanged.
void TfrmOptions::StoreControls(TOptions& o) const {
    o.MinimizeOnLogin = chkMinimizeOnLogin->isChecked();
    o.LockAccountFiles = chkLockAccountFiles->isChecked();
    o.AutoLockInterval = StoredInterval(chkAutoLockAccount->isChecked(), spnAutoLockInterval->value());
    o.ClipBoardClearInterval = StoredInterval(chkClearClipboard->isChecked(), spnClipboardInterval->value());

    o.WebStyle = chkWebStyle->isChecked();
    o.HidePasswordsInMainWindow = chkHidePasswordsInMainWindow->isChecked();
    o.RandomAsterisksCount = chkRandomAsterisksCount->isChecked();
    o.HidePasswordsInEditor = chkHidePasswordsInEditor->isChecked();
    o.ShowHintsToRecFields = chkShowHintsToRecFields->isChecked();
    o.ShowStatusBar = chkShowStatusBar->isChecked();
    o.StayOnTop = chkStayOnTop->isChecked();
    o.FlatButtonsinPassGen = chkFlatButtonsinPassGen->isChecked();
    o.ToolbarEnabled = chkToolbarEnabled->isChecked();
    o.FlatToolbarButtons = chkFlatToolbarButtons->isChecked();
    // Writes 0 for bottom, 1 for right and 2 for none.
    o.ToolbarCaptionsStyle = rbCaptionsRight->isChecked() ? 1 : rbCaptionsNone->isChecked() ? 2 : 0;
    FPanelsPage->Store(o);

    o.Font = FFont;
    o.UseSystemCommonFont = chkUseSystemCommonFont->isChecked();
    o.ToolbarFontType = rbMenuFontCommon->isChecked() ? 1 : 0;
    o.StatusBarFontType = rbStatusFontCommon->isChecked() ? 1 : 0;

    o.DoubleClickTreeAction = rbDoubleClickEdit->isChecked() ? 1 : 0;
    // A combo with no selection reports -1, which is stored as 0.
    o.DoubleClickTreeAddAction = std::max(0, cbbDoubleClickAction->currentIndex());
    o.AutoExpandTreeView = chkAutoExpandTreeView->isChecked();
    o.AutoExpandGroup = chkAutoExpandGroup->isChecked();

    o.UseSecureAutoFill = chkUseSecureAutoFill->isChecked();
    o.BeforeAutoFillDelay = spnBeforeAutoFillDelay->value();
    o.Delay = spnDelay->value();

    o.BackupEnabled = chkBackupEnabled->isChecked();
    o.BackupDir = edtBackupDir->text().trimmed();
    // The same trailing '/' rule as the browse button, applied here to typed text too. An empty
    // folder stays empty.
    if (!o.BackupDir.isEmpty() && !o.BackupDir.endsWith(QLatin1Char('/')))
        o.BackupDir += QLatin1Char('/');
    o.BackupDeep = spnBackupDeep->value();
    o.IgnoreGroupCreate = chkIgnoreGroupCreate->isChecked();
    o.IgnoreGroupChange = chkIgnoreGroupChange->isChecked();
    o.IgnoreFolderCreate = chkIgnoreFolderCreate->isChecked();
    o.IgnoreFolderRename = chkIgnoreFolderRename->isChecked();
    o.IgnoreRemoveItem = chkIgnoreRemoveItem->isChecked();

    o.TrayIconVisible = chkTrayIconVisible->isChecked();
    o.ShowBookmarksMenu = chkShowBookmarksMenu->isChecked();
    o.MinimizeToTray = chkMinimizeToTray->isChecked();
    // Without hiding to the tray neither hiding after inactivity nor locking on the way back apply.
    o.MinimizeToTrayInterval =
        StoredInterval(o.MinimizeToTray && chkMinimizeToTrayAfter->isChecked(), spnMinimizeToTrayInterval->value());
    o.LockWhenMinimizeToTray = o.MinimizeToTray && chkLockWhenMinimizeToTray->isChecked();
    o.MinimizeInsteadOfClosing = chkMinimizeInsteadOfClosing->isChecked();
    o.MinimizeByEscape = chkMinimizeByEscape->isChecked();

    o.DefaultMainMenuClickAction = std::max(0, cbbMainMenuClickAction->currentIndex());
    o.DefaultTrayClickAction = std::max(0, cbbTrayClickAction->currentIndex());

    o.SaveFormPosition = chkSaveFormPosition->isChecked();
    o.RememberTreeViewState = chkRememberTreeViewState->isChecked();
    o.ShowExpireRecordsWarning = chkShowExpireRecordsWarning->isChecked();

    o.GlobalHotKeys = FGlobalKeys;
    o.LocalHotKeys = FLocalKeys;
    o.DummyMode = chkDummyMode->isChecked() ? 1 : 0;
}

} // namespace kv
