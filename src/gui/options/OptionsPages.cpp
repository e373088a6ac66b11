// The fourteen pages of "Your options": their controls and layout. What the controls mean and
// how they depend on each other is in OptionsDialog.cpp.

#include "gui/options/OptionsDialog.h"

#include "core/settings/OptionsRules.h"
#include "gui/widgets/NamedWidgets.h"
#include "gui/options/PanelsPage.h"
#include "gui/widgets/PluginChooser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv {
namespace {

// The name passed to each helper is the control's key in the language file's "frmOptions" section,
// as the header states; these wrappers only shorten the builders' calls.
QCheckBox* Check(QWidget* parent, const char* name, const char* text) {
    return NamedCheck(parent, name, text);
}

QRadioButton* Radio(QWidget* parent, const char* name, const char* text) {
    return NamedRadio(parent, name, text);
}

QLabel* Label(QWidget* parent, const char* name, const char* text) {
    // Labels wrap by default so long texts fit the page width; callers that need one line, such as
    // a unit after a spin box or the backup depth caption, turn wrapping back off afterwards.
    auto* label = Named(new QLabel(QString::fromUtf8(text), parent), name);
    label->setWordWrap(true);
    return label;
}

// The step defaults to 1; the auto-fill pauses pass 50, so from 0 the arrows give 50, 100, 150 ms
// and so on up to kAutoFillDelayMax.
QSpinBox* Spin(QWidget* parent, const char* name, int min, int max, int step = 1) {
    auto* spin = Named(new QSpinBox(parent), name);
    // QSpinBox clamps every later setValue into this range, so a stored value outside it shows,
    // and is read back, as the nearest bound.
    spin->setRange(min, max);
    spin->setSingleStep(step);
    // The minimum width keeps room for the digits when the row's stretch or a long neighbour would
    // squeeze the box.
    spin->setMinimumWidth(80);
    return spin;
}

QGroupBox* Group(QWidget* parent, const char* name, const char* title) {
    return Named(new QGroupBox(QString::fromUtf8(title), parent), name);
}

// A check box with a spin edit and a unit after it on one line.
QHBoxLayout* CheckWithSpin(QCheckBox* check, QSpinBox* spin, QLabel* unit) {
    // The row is created without a parent; it is owned by the layout it is later added to with
    // addLayout.
    auto* row = new QHBoxLayout;
    // The unit comes from Label with wrapping on; switching it off keeps "seconds of inactivity"
    // whole beside the spin box instead of breaking it onto several lines.
    unit->setWordWrap(false);
    row->addWidget(check);
    row->addWidget(spin);
    row->addWidget(unit);
    // The trailing stretch holds check box, spin box and unit at their natural widths on the left.
    row->addStretch(1);
    return row;
}

// A page: a vertical layout whose rest is empty space.
QVBoxLayout* PageLayout(QWidget* page) {
    // Passing the page installs the layout on it. Every builder either ends with addStretch(1) or
    // gives one child a stretch factor, so the controls stay at the top of the page.
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    return layout;
}

// A short note shown on a page whose features come with a later version.
QLabel* Note(QWidget* parent, const char* name, const char* text) {
    QLabel* label = Label(parent, name, text);
    // palette(mid) takes the colour from the current palette, so the dimmed text follows the
    // active theme.
    label->setStyleSheet(QStringLiteral("color: palette(mid);"));
    return label;
}

} // namespace

QWidget* TfrmOptions::BuildGeneralPage() {
    // The page has no parent here; like every page below, it is owned only once the caller places
    // it, and all controls created with page as parent go with it.
    auto* page = Named(new QWidget, "tsGeneral");
    QVBoxLayout* layout = PageLayout(page);
    // The public control pointers have no initializers in the header, so they hold nothing usable
    // until their page's builder has run; any code that reads them must come after the builders.
    chkMinimizeOnLogin = Check(page, "chkMinimizeOnLogin", "&Minimize the program after log-on");
    chkLockAccountFiles =
        Check(page, "chkLockAccountFiles", "Lock the account file &exclusively (no other program may read it)");
    chkAutoLockAccount = Check(page, "chkAutoLockAccount", "&Lock account after");
    // Auto-lock and clipboard clearing share the kIntervalMin..kIntervalMax bounds, in seconds, as
    // the unit labels say.
    spnAutoLockInterval = Spin(page, "spnAutoLockInterval", kIntervalMin, kIntervalMax);
    chkClearClipboard = Check(page, "chkClearClipboard", "Clear clip&board after");
    spnClipboardInterval = Spin(page, "spnClipboardInterval", kIntervalMin, kIntervalMax);
    layout->addWidget(chkMinimizeOnLogin);
    layout->addWidget(chkLockAccountFiles);
    layout->addLayout(CheckWithSpin(chkAutoLockAccount, spnAutoLockInterval,
                                    Label(page, "lblAutoLockSeconds", "seconds of inactivity")));
    layout->addLayout(
        CheckWithSpin(chkClearClipboard, spnClipboardInterval, Label(page, "lblClipboardSeconds", "seconds")));
    layout->addStretch(1);
    return page;
}

QWidget* TfrmOptions::BuildAccountPage() {
    auto* page = Named(new QWidget, "tsAccount");
    QVBoxLayout* layout = PageLayout(page);
    // Radio buttons are exclusive per parent widget, so the three account types form one set
    // inside this group box and the crypto choices below form a separate one.
    QGroupBox* type = Group(page, "grpAccountType", "Account type");
    auto* typeLayout = new QVBoxLayout(type);
    rbStandard = Radio(type, "rbStandard", "Standard: the master password is typed at log-on");
    rbAutoLogon = Radio(type, "rbAutoLogon", "Automatic log-on: the password is derived from this user");
    rbBiometric = Radio(type, "rbBiometric", "Biometric log-on");
    typeLayout->addWidget(rbStandard);
    typeLayout->addWidget(rbAutoLogon);
    typeLayout->addWidget(rbBiometric);

    QGroupBox* encryption = Group(page, "grpEncryption", "Encryption");
    auto* encryptionLayout = new QVBoxLayout(encryption);
    rbUseCryptoPlugin = Radio(encryption, "rbUseCryptoPlugin", "Use crypto plugin");
    rbDontUseCryptoPlugin =
        Radio(encryption, "rbDontUseCryptoPlugin",
              "Don't use crypto plugin (obfuscation only: anybody who gets the file can read it with little effort)");
    // The button is created here but placed last, in its own right-aligned row under the plug-in
    // panel.
    btnGetMorePlugins = Named(new QPushButton(QStringLiteral("Get more plugins"), encryption), "btnGetMorePlugins");
    encryptionLayout->addWidget(rbUseCryptoPlugin);
    // The plug-in list is read the first time the page is shown (AccountPageShown).
    encryptionLayout->addWidget(Named(new QWidget(encryption), "pnlPlugins"), 1);
    encryptionLayout->addWidget(rbDontUseCryptoPlugin);
    auto* more = new QHBoxLayout;
    more->addStretch(1);
    more->addWidget(btnGetMorePlugins);
    encryptionLayout->addLayout(more);
    layout->addWidget(type);
    // Stretch 1 gives the encryption group, and inside it the plug-in panel, all spare height,
    // which is why this page needs no trailing stretch.
    layout->addWidget(encryption, 1);
    return page;
}

QWidget* TfrmOptions::BuildViewPage() {
    auto* page = Named(new QWidget, "tsView");
    QVBoxLayout* layout = PageLayout(page);
    chkWebStyle = Check(page, "chkWebStyle", "Web style (items underlined under the mouse)");
    chkHidePasswordsInMainWindow =
        Check(page, "chkHidePasswordsInMainWindow", "Replace passwords by asterisks in Main Window");
    chkRandomAsterisksCount = Check(page, "chkRandomAsterisksCount", "Randomize asterisks count");
    // A left margin of 20 pixels indents this box under the main-window asterisk option it
    // follows.
    chkRandomAsterisksCount->setContentsMargins(20, 0, 0, 0);
    chkHidePasswordsInEditor =
        Check(page, "chkHidePasswordsInEditor", "Replace passwords by asterisks in the record editor");
    chkShowHintsToRecFields = Check(page, "chkShowHintsToRecFields", "Show hints on the fields and the comment");
    chkShowStatusBar = Check(page, "chkShowStatusBar", "Show status bar");
    chkStayOnTop = Check(page, "chkStayOnTop", "Main window stays on top of other windows");
    chkFlatButtonsinPassGen = Check(page, "chkFlatButtonsinPassGen", "Flat buttons in the password generator");
    // The three caption radios share the toolbar group as parent, so they are exclusive among
    // themselves and independent of radios on other pages.
    QGroupBox* toolbar = Group(page, "grpToolbar", "Toolbar");
    auto* toolbarLayout = new QVBoxLayout(toolbar);
    chkToolbarEnabled = Check(toolbar, "chkToolbarEnabled", "Toolbar enabled");
    chkFlatToolbarButtons = Check(toolbar, "chkFlatToolbarButtons", "Flat buttons");
    rbCaptionsBottom = Radio(toolbar, "rbCaptionsBottom", "Captions below the icons");
    rbCaptionsRight = Radio(toolbar, "rbCaptionsRight", "Captions beside the icons");
    rbCaptionsNone = Radio(toolbar, "rbCaptionsNone", "No captions");
    for (QWidget* widget : std::initializer_list<QWidget*>{chkToolbarEnabled, chkFlatToolbarButtons, rbCaptionsBottom,
                                                           rbCaptionsRight, rbCaptionsNone})
        toolbarLayout->addWidget(widget);
    // The list order is the top-to-bottom order on the page; the toolbar group goes last.
    for (QWidget* widget : std::initializer_list<QWidget*>{
             chkWebStyle, chkHidePasswordsInMainWindow, chkRandomAsterisksCount, chkHidePasswordsInEditor,
             chkShowHintsToRecFields, chkShowStatusBar, chkStayOnTop, chkFlatButtonsinPassGen, toolbar})
        layout->addWidget(widget);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmOptions::BuildFontsPage() {
    auto* page = Named(new QWidget, "tsFonts");
    QVBoxLayout* layout = PageLayout(page);
    QGroupBox* common = Group(page, "grpCommonFont", "Common font");
    auto* commonLayout = new QVBoxLayout(common);
    chkUseSystemCommonFont = Check(common, "chkUseSystemCommonFont", "Use system default font");
    btnChangeFont = Named(new QPushButton(QStringLiteral("Change font..."), common), "btnChangeFont");
    // The font name label starts empty; its text is set outside this builder.
    lblFontName = Named(new QLabel(common), "lblFontName");
    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(btnChangeFont);
    fontRow->addWidget(lblFontName, 1);
    commonLayout->addWidget(chkUseSystemCommonFont);
    commonLayout->addLayout(fontRow);
    // Menu and status bar each get their own group box so that choosing one font source does not
    // uncheck the other pair's choice.
    QGroupBox* menu = Group(page, "grpMenuFont", "Main menu font");
    auto* menuLayout = new QVBoxLayout(menu);
    rbMenuFontSystem = Radio(menu, "rbMenuFontSystem", "System font");
    rbMenuFontCommon = Radio(menu, "rbMenuFontCommon", "Common font");
    menuLayout->addWidget(rbMenuFontSystem);
    menuLayout->addWidget(rbMenuFontCommon);
    QGroupBox* status = Group(page, "grpStatusBarFont", "Status bar font");
    auto* statusLayout = new QVBoxLayout(status);
    rbStatusFontSystem = Radio(status, "rbStatusFontSystem", "System font");
    rbStatusFontCommon = Radio(status, "rbStatusFontCommon", "Common font");
    statusLayout->addWidget(rbStatusFontSystem);
    statusLayout->addWidget(rbStatusFontCommon);
    layout->addWidget(common);
    layout->addWidget(menu);
    layout->addWidget(status);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmOptions::BuildNavigationPage() {
    auto* page = Named(new QWidget, "tsNavigation");
    QVBoxLayout* layout = PageLayout(page);
    // The label and combo of the action row sit in a row indented 20 pixels, so they read as
    // belonging to "Execute action".
    QGroupBox* doubleClick = Group(page, "grpDoubleClick", "Double click on a record");
    auto* doubleClickLayout = new QVBoxLayout(doubleClick);
    rbDoubleClickEdit = Radio(doubleClick, "rbDoubleClickEdit", "Open the record in the editor");
    rbDoubleClickExecute = Radio(doubleClick, "rbDoubleClickExecute", "Execute action");
    lblDoubleClickAction = Label(doubleClick, "lblDoubleClickAction", "Action:");
    // The combo box is created empty; this builder adds no actions to it.
    cbbDoubleClickAction = Named(new QComboBox(doubleClick), "cbbDoubleClickAction");
    // The buddy ties the label to the combo box it names, as on the auto-fill and bookmarks pages.
    lblDoubleClickAction->setBuddy(cbbDoubleClickAction);
    auto* actionRow = new QHBoxLayout;
    actionRow->setContentsMargins(20, 0, 0, 0);
    actionRow->addWidget(lblDoubleClickAction);
    actionRow->addWidget(cbbDoubleClickAction, 1);
    doubleClickLayout->addWidget(rbDoubleClickEdit);
    doubleClickLayout->addWidget(rbDoubleClickExecute);
    doubleClickLayout->addLayout(actionRow);
    chkAutoExpandTreeView = Check(page, "chkAutoExpandTreeView", "Expand the selected item by itself");
    chkAutoExpandGroup = Check(page, "chkAutoExpandGroup", "Collapse the groups not in use");
    layout->addWidget(doubleClick);
    layout->addWidget(chkAutoExpandTreeView);
    layout->addWidget(chkAutoExpandGroup);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmOptions::BuildAutoFillPage() {
    auto* page = Named(new QWidget, "tsAutoFill");
    QVBoxLayout* layout = PageLayout(page);
    chkUseSecureAutoFill = Check(page, "chkUseSecureAutoFill",
                                 "Secure auto-fill: set fields through the accessibility bus where a window allows it");
    // Both pauses run from 0 to kAutoFillDelayMax in steps of 50 ms; 0 is an allowed value.
    spnBeforeAutoFillDelay = Spin(page, "spnBeforeAutoFillDelay", 0, kAutoFillDelayMax, 50);
    spnDelay = Spin(page, "spnDelay", 0, kAutoFillDelayMax, 50);
    // The form layout puts each caption and its spin box in two aligned columns.
    auto* form = new QFormLayout;
    QLabel* before = Label(page, "lblBeforeAutoFillDelay", "Pause before auto-fill (ms):");
    QLabel* between = Label(page, "lblDelay", "Pause between fields (ms):");
    before->setBuddy(spnBeforeAutoFillDelay);
    between->setBuddy(spnDelay);
    form->addRow(before, spnBeforeAutoFillDelay);
    form->addRow(between, spnDelay);
    layout->addWidget(chkUseSecureAutoFill);
    layout->addLayout(form);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmOptions::BuildBackupPage() {
    auto* page = Named(new QWidget, "tsBackup");
    QVBoxLayout* layout = PageLayout(page);
    chkBackupEnabled = Check(page, "chkBackupEnabled", "Enable backup");
    QGroupBox* folder = Group(page, "grpBackupFolder", "Backup folder");
    // The folder and ignore groups are kept in members so the dialog's rules can reach each group
    // as one widget rather than control by control.
    grpBackupFolder = folder;
    auto* folderLayout = new QVBoxLayout(folder);
    edtBackupDir = Named(new QLineEdit(folder), "edtBackupDir");
    btnBrowseBackupDir = Named(new QPushButton(QStringLiteral("Browse..."), folder), "btnBrowseBackupDir");
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(edtBackupDir, 1);
    pathRow->addWidget(btnBrowseBackupDir);
    folderLayout->addLayout(pathRow);
    // The note uses the dimmed style of Note so it reads as help, not as an option.
    folderLayout->addWidget(Note(folder, "lblBackupDirNote", "%KVRoot% stands for the program's folder."));
    // The depth runs from 0 to kBackupDepthMax; the caption beside it states that 0 means
    // disabled.
    spnBackupDeep = Spin(folder, "spnBackupDeep", 0, kBackupDepthMax);
    auto* depthRow = new QHBoxLayout;
    QLabel* depth = Label(folder, "lblBackupDeep", "Backups kept per account:");
    // Label turns wrapping on; it is switched off again so the caption stays on one line before
    // the spin box.
    depth->setWordWrap(false);
    depth->setBuddy(spnBackupDeep);
    depthRow->addWidget(depth);
    depthRow->addWidget(spnBackupDeep);
    depthRow->addWidget(Label(folder, "lblBackupDeepNote", "0 - disabled"));
    depthRow->addStretch(1);
    folderLayout->addLayout(depthRow);
    QGroupBox* ignore = Group(page, "grpBackupIgnore", "Save without a backup when");
    grpBackupIgnore = ignore;
    auto* ignoreLayout = new QVBoxLayout(ignore);
    chkIgnoreGroupCreate = Check(ignore, "chkIgnoreGroupCreate", "a group is created");
    chkIgnoreGroupChange = Check(ignore, "chkIgnoreGroupChange", "a group is changed");
    chkIgnoreFolderCreate = Check(ignore, "chkIgnoreFolderCreate", "a folder is created");
    chkIgnoreFolderRename = Check(ignore, "chkIgnoreFolderRename", "a folder gets a new name");
    chkIgnoreRemoveItem = Check(ignore, "chkIgnoreRemoveItem", "an item is removed");
    // The order here is the order shown in the group; the five boxes have no other link to each
    // other in this builder.
    for (QCheckBox* check : {chkIgnoreGroupCreate, chkIgnoreGroupChange, chkIgnoreFolderCreate, chkIgnoreFolderRename,
                             chkIgnoreRemoveItem})
        ignoreLayout->addWidget(check);
    layout->addWidget(chkBackupEnabled);
    layout->addWidget(folder);
    layout->addWidget(ignore);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmOptions::BuildTrayPage() {
    auto* page = Named(new QWidget, "tsTray");
    QVBoxLayout* layout = PageLayout(page);
    chkTrayIconVisible = Check(page, "chkTrayIconVisible", "Show icon in system tray");
    chkShowBookmarksMenu = Check(page, "chkShowBookmarksMenu", "Show bookmarks menu in tray");
    chkMinimizeToTray = Check(page, "chkMinimizeToTray", "Minimize to tray");
    chkMinimizeToTrayAfter = Check(page, "chkMinimizeToTrayAfter", "Minimize program to tray after");
    // Unlike the General page's intervals, this one moves by kTrayIntervalStep per arrow click,
    // within the same kIntervalMin..kIntervalMax bounds.
    spnMinimizeToTrayInterval = Spin(page, "spnMinimizeToTrayInterval", kIntervalMin, kIntervalMax, kTrayIntervalStep);
    chkLockWhenMinimizeToTray = Check(page, "chkLockWhenMinimizeToTray", "Lock program when it restores from tray");
    chkMinimizeInsteadOfClosing = Check(page, "chkMinimizeInsteadOfClosing", "Minimize instead of closing");
    chkMinimizeByEscape = Check(page, "chkMinimizeByEscape", "Minimize with the Escape key");
    // A left margin of 20 pixels indents these three under the option above each of them.
    for (QWidget* indented :
         std::initializer_list<QWidget*>{chkShowBookmarksMenu, chkMinimizeToTrayAfter, chkLockWhenMinimizeToTray})
        indented->setContentsMargins(20, 0, 0, 0);
    layout->addWidget(chkTrayIconVisible);
    layout->addWidget(chkShowBookmarksMenu);
    layout->addWidget(chkMinimizeToTray);
    layout->addLayout(CheckWithSpin(chkMinimizeToTrayAfter, spnMinimizeToTrayInterval,
                                    Label(page, "lblTraySeconds", "seconds of inactivity")));
    layout->addWidget(chkLockWhenMinimizeToTray);
    layout->addWidget(chkMinimizeInsteadOfClosing);
    layout->addWidget(chkMinimizeByEscape);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmOptions::BuildSecurityPage() {
    auto* page = Named(new QWidget, "tsSecurity");
    QVBoxLayout* layout = PageLayout(page);
    QGroupBox* ask = Group(page, "grpAskMasterPassword", "Ask for the master password before");
    auto* askLayout = new QVBoxLayout(ask);
    // Each entry's index is its index in chkAmp, which the header says follows the stored order of
    // the master-password questions; reordering entries changes which stored question each box
    // shows.
    const std::array<std::pair<const char*, const char*>, 7> flags = {{
        {"chkAMPEditDeleteItems", "editing or deleting groups, folders and records"},
        {"chkAMPChangeSettings", "changing these options"},
        {"chkAMPResetReadOnly", "leaving read-only mode"},
        {"chkAMPShowEPW", "exporting and printing"},
        {"chkAMPChangeHint", "changing the password hint"},
        {"chkAMPCopyFieldsExtractFiles", "copying fields and extracting attached files"},
        {"chkAMPAutoFill", "auto-fill"},
    }};
    // flags.size() is 7, the same as chkAmp's size, so every index is in range and every slot of
    // chkAmp is filled.
    for (std::size_t i = 0; i < flags.size(); ++i) {
        chkAmp[i] = Check(ask, flags[i].first, flags[i].second);
        askLayout->addWidget(chkAmp[i]);
    }
    layout->addWidget(ask);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmOptions::BuildFloatingPanelsPage() {
    auto* page = Named(new QWidget, "tsFloatingPanels");
    QVBoxLayout* layout = PageLayout(page);
    chkShowPanel = Check(page, "chkShowPanel", "Enable Floating Panel");
    lvwPanels = Named(new QListWidget(page), "lvwPanels");
    btnConfigurePanel = Named(new QPushButton(QStringLiteral("Configure"), page), "btnConfigurePanel");
    btnAboutPanel = Named(new QPushButton(QStringLiteral("About"), page), "btnAboutPanel");
    btnGetMorePanels = Named(new QPushButton(QStringLiteral("Get more panels!"), page), "btnGetMorePanels");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnConfigurePanel);
    buttons->addWidget(btnAboutPanel);
    buttons->addStretch(1);
    buttons->addWidget(btnGetMorePanels);
    layout->addWidget(chkShowPanel);
    // The list takes the page's spare height, so no trailing stretch is added.
    layout->addWidget(lvwPanels, 1);
    layout->addLayout(buttons);
    // The panels page receives the five controls just made together with the host, settings file
    // and URL opener from FSetup, so FSetup must already hold the setup when this builder runs.
    // The pointer is kept in FPanelsPage and returned by PanelsPage().
    FPanelsPage = new TPanelsPage({chkShowPanel, lvwPanels, btnConfigurePanel, btnAboutPanel, btnGetMorePanels},
                                  FSetup.Panels, FSetup.SettingsFile, FSetup.OpenUrl, this);
    return page;
}

QWidget* TfrmOptions::BuildBookMarksPage() {
    auto* page = Named(new QWidget, "tsBookMarks");
    QVBoxLayout* layout = PageLayout(page);
    // Both combo boxes are created empty; this builder adds no items to them.
    cbbMainMenuClickAction = Named(new QComboBox(page), "cbbMainMenuClickAction");
    cbbTrayClickAction = Named(new QComboBox(page), "cbbTrayClickAction");
    QLabel* mainMenu = Label(page, "lblMainMenuClickAction", "A bookmark chosen in the main menu:");
    QLabel* tray = Label(page, "lblTrayClickAction", "A bookmark chosen in the tray menu:");
    mainMenu->setBuddy(cbbMainMenuClickAction);
    tray->setBuddy(cbbTrayClickAction);
    layout->addWidget(mainMenu);
    layout->addWidget(cbbMainMenuClickAction);
    layout->addWidget(tray);
    layout->addWidget(cbbTrayClickAction);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmOptions::BuildMiscPage() {
    auto* page = Named(new QWidget, "tsMisc");
    QVBoxLayout* layout = PageLayout(page);
    chkSaveFormPosition = Check(page, "chkSaveFormPosition", "Remember the positions of the windows");
    chkRememberTreeViewState = Check(page, "chkRememberTreeViewState", "Remember which items of the tree are open");
    chkShowExpireRecordsWarning = Check(page, "chkShowExpireRecordsWarning", "Warn about expired records");
    layout->addWidget(chkSaveFormPosition);
    layout->addWidget(chkRememberTreeViewState);
    layout->addWidget(chkShowExpireRecordsWarning);
    layout->addStretch(1);
    return page;
}

QWidget* TfrmOptions::BuildHotkeysPage() {
    auto* page = Named(new QWidget, "tsHotkeys");
    QVBoxLayout* layout = PageLayout(page);
    lvwHotKeys = Named(new QTreeWidget(page), "lvwHotKeys");
    // Without root decoration the tree shows no expand indicators and reads as a flat two-column
    // list.
    lvwHotKeys->setRootIsDecorated(false);
    lvwHotKeys->setHeaderLabels({QStringLiteral("Command"), QStringLiteral("Shortcut")});
    // Only the command column stretches, so the shortcut column keeps its own width when the
    // dialog is resized.
    lvwHotKeys->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    btnChangeHotKey = Named(new QPushButton(QStringLiteral("Change..."), page), "btnChangeHotKey");
    btnDefaultHotKey = Named(new QPushButton(QStringLiteral("Set to default"), page), "btnDefaultHotKey");
    btnAllDefaultHotKeys = Named(new QPushButton(QStringLiteral("Set all to default"), page), "btnAllDefaultHotKeys");
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnChangeHotKey);
    buttons->addWidget(btnDefaultHotKey);
    buttons->addWidget(btnAllDefaultHotKeys);
    buttons->addStretch(1);
    // The list takes stretch 1 and therefore all spare height, with the buttons held below it.
    layout->addWidget(lvwHotKeys, 1);
    layout->addLayout(buttons);
    return page;
}

QWidget* TfrmOptions::BuildDummyModePage() {
    auto* page = Named(new QWidget, "tsDummyMode");
    QVBoxLayout* layout = PageLayout(page);
    chkDummyMode = Check(page, "chkDummyMode", "Work in icon-bar mode");
    layout->addWidget(chkDummyMode);
    // The note label wraps, using Label's default, so the long text fits the page width.
    layout->addWidget(Label(page, "lblDummyModeNote",
                            "The main window shows the records as large icons with a few big buttons, for small "
                            "screens and touch use. The button at the bottom switches back."));
    layout->addStretch(1);
    return page;
}

} // namespace kv
