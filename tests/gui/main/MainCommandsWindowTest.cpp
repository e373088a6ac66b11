/*
 * Drives the main window's command actions on the shared fixture's sample account. It checks
 * enabled, visible and checked states after UpdateActions for each kind of focused node and in
 * read-only mode. It also covers view toggles that change the window and are written to the
 * account's settings file, switching between the tree page and the icon-bar page, configured local
 * hot keys and the language menu, and the Ctrl+Alt+letter key that opens quick search. Each
 * triggered command is followed by RunPending before its effect is checked. UpdateActions is
 * called after focus or option changes before action states are read.
 */
#include "gui/main/MainWindow.h"

#include "core/settings/IniFile.h"
#include "core/settings/Language.h"
#include "gui/main/FieldList.h"
#include "gui/main/IconBarPage.h"
#include "gui/main/MainActions.h"
#include "gui/main/MainToolbar.h"
#include "gui/main/MainWindowFixture.h"
#include "gui/search/QuickSearchBox.h"
#include "gui/tree/TreeView.h"
#include "gui/widgets/QXDialogs.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTest>

namespace kv {
namespace {

using kvtest::TMainWindowFixture;

class MainCommandsWindowTest : public TMainWindowFixture {
protected:
    // Returns the QAction that the window's action set holds for the given command.
    QAction* Action(TMainCommand command) { return FWindow->Actions().Action(command); }
    // Runs the commands that wait for their menu to close.
    static void RunPending() { QTest::qWait(20); }
    QString StoredOption(const QString& section, const QString& key) {
        TIniFile ini;
        ini.Load(FAccount.SettingsFile());
        return ini.ReadString(section, key, QStringLiteral("<none>"));
    }
};

TEST_F(MainCommandsWindowTest, ActionsFollowTheFocusedItemAndReadOnlyMode) {
    OpenWindow();
    struct TCase {
        const char* What;
        TNodeId Node;
        bool Edit, Restore, ClearTrash, Comment;
    };
    // Only a folder shows the comment command. The trash shows Clear Trash and disables Edit. A
    // record inside the trash shows Restore and also has Edit disabled.
    const TCase cases[] = {
        {"group", N.Web, true, false, false, false},         {"folder", N.Shops, true, false, false, true},
        {"record", N.Bank, true, false, false, false},       {"trash", N.WebTrash, false, false, true, false},
        {"in the trash", N.Gone, false, true, false, false},
    };
    for (const TCase& c : cases) {
        Focus(c.Node);
        FWindow->UpdateActions();
        EXPECT_EQ(Action(mcEdit)->isEnabled(), c.Edit) << c.What;
        EXPECT_EQ(Action(mcRestore)->isVisible(), c.Restore) << c.What;
        EXPECT_EQ(Action(mcClearTrush)->isVisible(), c.ClearTrash) << c.What;
        EXPECT_EQ(Action(mcEditFolderComment)->isVisible(), c.Comment) << c.What;
    }
    Focus(N.Shops);
    FWindow->UpdateActions();
    // On a folder, the Edit action carries the Rename text of the current language.
    EXPECT_EQ(Action(mcEdit)->text(), GetText(QStringLiteral("frmMain"), QStringLiteral("strRename")));
    EXPECT_TRUE(Action(mcGetStat)->isEnabled()) << "the statistics report works on any open account";
    EXPECT_TRUE(Action(mcGetStat)->isVisible());
    EXPECT_TRUE(Action(mcInstallOnRemovableDevice)->isEnabled());
    EXPECT_TRUE(Action(mcInstallOnRemovableDevice)->isVisible());

    // The read-only command: changing commands go, copying, search and export stay.
    Focus(N.Bank);
    Action(mcReadOnly)->trigger();
    RunPending();
    // The toggle takes effect only after RunPending. The assertion stops the test here if ReadOnly
    // did not change, because every later check depends on it.
    ASSERT_TRUE(FOptions.ReadOnly);
    FWindow->UpdateActions();
    EXPECT_TRUE(Action(mcReadOnly)->isChecked());
    for (TMainCommand changing : {mcAddRecord, mcEdit, mcDelete, mcCopyRecord, mcSortAll, mcChangePasswordHint})
        EXPECT_FALSE(Action(changing)->isEnabled()) << CommandInfo(changing).Name;
    for (TMainCommand still : {mcCopyFields, mcCopyLogin, mcSearch, mcAdvancedSearch, mcPasswordAnalyzer})
        EXPECT_TRUE(Action(still)->isEnabled()) << CommandInfo(still).Name;

    // An account opened from the backup viewer stays read-only: the toggle is disabled but remains
    // checked.
    FWindow->SetFromBackupViewer(true);
    EXPECT_FALSE(Action(mcReadOnly)->isEnabled());
    EXPECT_TRUE(Action(mcReadOnly)->isChecked());
}

TEST_F(MainCommandsWindowTest, ViewTogglesApplyAndStoreTheirOptions) {
    OpenWindow();
    TMainToolbar& toolbar = FWindow->Toolbar();
    // Turning captions off is expected to set the option to 2, show icons only on the toolbar, and
    // write the same value under View.
    Action(mcToolbarDoNotShowCaptions)->trigger();
    RunPending();
    EXPECT_EQ(FOptions.ToolbarCaptionsStyle, 2);
    EXPECT_EQ(toolbar.toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(StoredOption(QStringLiteral("View"), QStringLiteral("ToolbarCaptionsStyle")), QStringLiteral("2"));
    Action(mcToolbarCaptionsRight)->trigger();
    RunPending();
    EXPECT_EQ(toolbar.toolButtonStyle(), Qt::ToolButtonTextBesideIcon);

    // The status bar check compares against the starting value, so it does not depend on the
    // default option.
    const bool bar = FOptions.ShowStatusBar;
    Action(mcShowStatusBar)->trigger();
    RunPending();
    EXPECT_NE(FOptions.ShowStatusBar, bar);
    EXPECT_EQ(FWindow->statusBar()->isVisible(), FOptions.ShowStatusBar);

    // Without the toolbar its appearance commands are disabled but keep their marks.
    Action(mcToolbarEnabled)->trigger();
    RunPending();
    EXPECT_FALSE(FOptions.ToolbarEnabled);
    EXPECT_FALSE(toolbar.isVisible());
    FWindow->UpdateActions();
    EXPECT_FALSE(Action(mcToolbarCaptionsRight)->isEnabled());
    EXPECT_TRUE(Action(mcToolbarCaptionsRight)->isChecked());

    // The settings question comes first when the options ask for it; a wrong answer changes nothing.
    TAmpFlags flags{};
    // Only ampChangeSettings is set. The scripted answer accepts the password dialog with a wrong
    // password, so the web style toggle must leave WebStyle as it was.
    flags[ampChangeSettings] = true;
    FWindow->Tree().SetAmpFlags(flags);
    QXDialogs::ScriptAnswer(true, QStringLiteral("wrong"));
    const bool web = FOptions.WebStyle;
    Action(mcWebStyle)->trigger();
    RunPending();
    EXPECT_EQ(FOptions.WebStyle, web);
    // Collects the recorded dialogs so that they are not counted by later checks.
    QXDialogs::TakeShown();
}

TEST_F(MainCommandsWindowTest, IconBarModeSwapsThePageAndRestoresTheToolbarOnlyWhenEnabled) {
    OpenWindow();
    // pgcMain is expected to show the tree page at index 0 and the icon bar at index 1.
    auto* pages = FWindow->findChild<QStackedWidget*>(QStringLiteral("pgcMain"));
    ASSERT_NE(pages, nullptr);
    // Runs with the toolbar on and off. Entering icon-bar mode always hides the toolbar, and
    // leaving it brings the toolbar back only when ToolbarEnabled is set.
    for (const bool toolbarEnabled : {true, false}) {
        FOptions.ToolbarEnabled = toolbarEnabled;
        Action(mcSwitchToDummyMode)->trigger();
        RunPending();
        EXPECT_EQ(FOptions.DummyMode, 1);
        EXPECT_EQ(pages->currentIndex(), 1);
        EXPECT_FALSE(FWindow->Toolbar().isVisible());
        EXPECT_EQ(StoredOption(QStringLiteral("Common"), QStringLiteral("DummyMode")), QStringLiteral("1"));
        FWindow->UpdateActions();
        EXPECT_FALSE(Action(mcAddRecord)->isVisible());
        EXPECT_EQ(Action(mcDelete)->isEnabled(), FWindow->IconBar().ListHasFocusAndSelection())
            << "delete follows the icon list's selection";
        Action(mcSwitchToDummyMode)->trigger();
        RunPending();
        EXPECT_EQ(pages->currentIndex(), 0);
        EXPECT_EQ(FWindow->Toolbar().isVisible(), toolbarEnabled);
    }
    // With web style the icons show the hand cursor.
    for (const bool web : {true, false}) {
        // WebStyle is changed directly in the options, and ApplyViewOptions pushes it to the icon
        // list.
        FOptions.WebStyle = web;
        FWindow->ApplyViewOptions();
        EXPECT_EQ(FWindow->IconBar().lvwDummy->viewport()->cursor().shape(),
                  web ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
}

TEST_F(MainCommandsWindowTest, LocalHotKeysAndTheLanguageMenu) {
    // The lock hot key is placed in the options before OpenWindow, so the window is built with it.
    FOptions.LocalHotKeys[lhkLock] = *TShortCut::FromText(QStringLiteral("Ctrl+K"));
    OpenWindow();
    EXPECT_EQ(Action(mcLock)->shortcut(), QKeySequence(QStringLiteral("Ctrl+K")));
    EXPECT_EQ(Action(mcAddRecord)->shortcuts().value(1), QKeySequence(QStringLiteral("Ctrl+N")))
        << "fixed shortcuts follow the account's own";

    QMenu* menu = FWindow->Actions().LanguageMenu();
    // Emitting aboutToShow on the Options menu makes the window prepare its submenus as opening
    // the menu would. The test does this before it reads the language items.
    Q_EMIT FWindow->Actions().OptionsMenu()->aboutToShow();
    QAction* german = nullptr;
    for (QAction* item : menu->actions()) {
        if (item->text() == QStringLiteral("Deutsch"))
            german = item;
        if (item->text() == QStringLiteral("English")) {
            EXPECT_TRUE(item->isChecked());
        }
    }
    ASSERT_NE(german, nullptr);
    // Choosing Deutsch renames the menus and actions at once and stores deu.lng under Common.
    // ChooseLanguage then switches back directly, without the menu.
    german->trigger();
    RunPending();
    EXPECT_EQ(FOptions.Language, QStringLiteral("deu.lng"));
    EXPECT_EQ(FWindow->Actions().FileMenu()->title(), QStringLiteral("&Datei"));
    EXPECT_EQ(Action(mcLock)->text(), QStringLiteral("&Sperren"));
    EXPECT_EQ(StoredOption(QStringLiteral("Common"), QStringLiteral("Language")), QStringLiteral("deu.lng"));
    FWindow->ChooseLanguage(QStringLiteral("eng.lng"));
    EXPECT_EQ(Action(mcLock)->text(), QStringLiteral("&Lock"));
}

TEST_F(MainCommandsWindowTest, CtrlAltWithALetterOpensTheQuickSearch) {
    OpenWindow();
    Focus(N.Web);
    FWindow->TreeView().setFocus();
    // Ctrl+Alt+M on the tree should open the quick search box and move focus from Web to Mail, the
    // node whose name starts with that letter.
    QTest::keyClick(&FWindow->TreeView(), Qt::Key_M, Qt::ControlModifier | Qt::AltModifier);
    auto* box = FWindow->findChild<TfrmQuickSearch*>();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(FWindow->TreeView().FocusedNode(), N.Mail);
}

} // namespace
} // namespace kv
