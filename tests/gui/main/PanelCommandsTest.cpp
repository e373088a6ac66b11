// The main window's floating panel: shown with the option, hidden while locked, freed when the
// session is left, toggled from the View menu, and the panel's commands and menus carried out.
#include "gui/main/MainWindowFixture.h"

#include "KorvanePanelPlugin.h"
#include "PanelRecorder.h"
#include "core/plugins/FloatingPanelHost.h"
#include "gui/main/MainActions.h"
#include "gui/main/PanelCommands.h"
#include "gui/main/RecordActions.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>

#include <sstream>

namespace kv {
namespace {

using QXDialogs::TDialogKind;

// Fixture that puts a recording panel library where the window looks for panels, and reads back
// the calls the window makes on it. InstallPanel must run before TakeCalls or Send, because both
// use FRecorder, which is null until then.
class PanelCommandsTest : public kvtest::TMainWindowFixture {
protected:
    // Scripted dialogs are what the tests inspect: TakeShown returns the dialogs the window
    // raised, and ScriptAnswer sets the reply the next one gets.
    PanelCommandsTest() { QXDialogs::SetScripted(true); }

    // The window finds panels by name in this folder under the plug-in folder, so a panel that was
    // never copied here is reported as missing.
    QString PanelFolder() const { return FFolders.Plugins + QStringLiteral("Plugins/FloatingPanels/"); }

    // Copies the recording panel into the program's panel folder and opens it for the test.
    void InstallPanel() {
        // Creates the folder and any missing parents first, because QFile::copy fails when the
        // target folder does not exist.
        QDir().mkpath(PanelFolder());
        // QFile::copy does not overwrite an existing file, so InstallPanel can succeed only once
        // per fixture.
        ASSERT_TRUE(QFile::copy(QStringLiteral(KORVANE_TEST_PANEL_DIR "/TestPanel.so"),
                                PanelFolder() + QStringLiteral("TestPanel.so")));
        // Opens the same copied file the window loads, so Log shows the window's calls and Send
        // reaches the window as the panel would.
        FRecorder = std::make_unique<kvtest::TPanelRecorder>(PanelFolder() + QStringLiteral("TestPanel.so"));
        ASSERT_TRUE(FRecorder->Opened());
        // The name has no suffix; the window looks up the file under the panel folder from it.
        FOptions.PanelName = QStringLiteral("TestPanel");
    }

    // The calls of the log without the node lines, and the log cleared.
    std::string TakeCalls() {
        std::istringstream lines(FRecorder->Log());
        FRecorder->Clear();
        std::string calls;
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("R ", 0) != 0 && line.rfind("B ", 0) != 0)
                calls += line + "\n";
        return calls;
    }

    // This is the first call on a newly loaded panel. It is built from the fixture's settings
    // file, so it matches whatever folder the fixture uses. It appears only on a fresh load, not
    // when a hidden panel is shown again.
    std::string InitializeLine() const {
        return "Initialize " + FAccount.SettingsFile().toStdString() + "|Auto-fill\n";
    }

    // Commands name records by their pre-order index in the tree. An index the window never handed
    // to the panel, such as one in the trash or one past the end, is ignored.
    qint64 IdOf(TNodeId node) { return FWindow->Tree().PreOrderIndex(node); }

    // Sends a command as the panel does and lets the window carry it out.
    void Send(qint64 command, qint64 id = -1, qint64 field = -1) {
        // Message 0 is the plain command message, which is answered 0. processEvents then lets the
        // window's queued work run, so the checks after Send see its effect.
        EXPECT_EQ(FRecorder->Send(0, command, id, field), 0);
        QCoreApplication::processEvents();
    }

    std::unique_ptr<kvtest::TPanelRecorder> FRecorder;
};

// Installing before OpenWindow matters here: InstallPanel sets PanelName, and the window loads the
// named panel at start only when ShowPanel is on and the name is already set.
TEST_F(PanelCommandsTest, ShownWithTheOptionHiddenWhileLockedRefreshedAndFreedWhenLeft) {
    InstallPanel();
    FOptions.ShowPanel = true;
    OpenWindow();
    // Ten nodes outside the trashes, one bookmark (Shop).
    EXPECT_EQ(TakeCalls(), InitializeLine() + "State 1803 0\nData 10 1\nShow\n");

    // Locking sends only Hide, with no Free, so the panel stays loaded while the session is
    // locked.
    FWindow->SetSessionLocked(true);
    EXPECT_EQ(TakeCalls(), "Hide\n");
    FWindow->SetSessionLocked(false);
    EXPECT_EQ(TakeCalls(), "State 1803 0\nData 10 1\nShow\n"); // the same panel, not loaded again

    // A refresh after a save sends new Data only: no State and no Show, because the panel is still
    // shown.
    FWindow->ShowImportedTree(); // a save
    EXPECT_EQ(TakeCalls(), "Data 10 1\n");

    FWindow->UnloadTree(); // log off, new account
    // Leaving hides the panel before freeing it. Afterwards the host holds nothing, so the next
    // account starts with a fresh load and a new Initialize call.
    EXPECT_EQ(TakeCalls(), "Hide\nFree\n");
    EXPECT_FALSE(FWindow->Panels().Host().IsLoaded());
}

TEST_F(PanelCommandsTest, AMissingPanelIsReportedAndTheOptionTurnedOff) {
    FOptions.ShowPanel = true;
    FOptions.PanelName = QStringLiteral("NoSuchPanel");
    OpenWindow();
    const QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Kind, TDialogKind::dkError);
    EXPECT_EQ(shown[0].Text, GetText(QStringLiteral("frmMain"), QStringLiteral("msgUnableToInitializePanel"))
                                 .arg(QStringLiteral("NoSuchPanel")));
    // The failure turns the option off both in memory and in the account's stored settings.
    EXPECT_FALSE(FOptions.ShowPanel);
    TOptions stored(FFolders);
    // Set to true before Load, so the false checked afterwards must come from the file rather than
    // from a default.
    stored.ShowPanel = true;
    ASSERT_TRUE(stored.Load(FAccount.SettingsFile()));
    EXPECT_FALSE(stored.ShowPanel);
}

TEST_F(PanelCommandsTest, TheViewCommandWarnsWithoutPanelsAndElseTogglesAndStores) {
    OpenWindow();
    QAction* toggle = FWindow->Actions().Action(mcShowFloatingPanel);
    // The command stays enabled with no panel installed; triggering it then only warns, and leaves
    // the option and the check mark off.
    ASSERT_TRUE(toggle->isEnabled());
    toggle->trigger();
    QCoreApplication::processEvents();
    QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Kind, TDialogKind::dkWarning);
    EXPECT_EQ(shown[0].Text, GetText(QStringLiteral("frmMain"), QStringLiteral("msgNoPanelsInstalled")));
    EXPECT_FALSE(FOptions.ShowPanel);
    EXPECT_FALSE(toggle->isChecked());

    InstallPanel();
    toggle->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(FOptions.ShowPanel);
    EXPECT_TRUE(toggle->isChecked());
    // This is the first load, so the Initialize line comes first, unlike the re-show after an
    // unlock.
    EXPECT_EQ(TakeCalls(), InitializeLine() + "State 1803 0\nData 10 1\nShow\n");

    // With the settings question on, a wrong password changes nothing.
    FWindow->Tree().SetAmpFlags({false, true, false, false, false, false, false});
    // The question is answered with the wrong password, so the toggle is refused: the option stays
    // on and nothing reaches the panel.
    QXDialogs::ScriptAnswer(true, QStringLiteral("wrong"));
    toggle->trigger();
    QCoreApplication::processEvents();
    EXPECT_TRUE(FOptions.ShowPanel);
    EXPECT_EQ(TakeCalls(), "");
    QXDialogs::ScriptAnswer(true, QStringLiteral("master"));
    // With the right password the toggle goes through, and turning off both hides and frees the
    // panel.
    toggle->trigger();
    QCoreApplication::processEvents();
    EXPECT_FALSE(FOptions.ShowPanel);
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(TakeCalls(), "Hide\nFree\n");
    TOptions stored(FFolders);
    ASSERT_TRUE(stored.Load(FAccount.SettingsFile()));
    EXPECT_FALSE(stored.ShowPanel);
    // Turning the panel off changes only ShowPanel in the stored settings; the chosen PanelName is
    // kept.
    EXPECT_EQ(stored.PanelName, QStringLiteral("TestPanel"));
}

TEST_F(PanelCommandsTest, CommandsActOnTheFieldTheyNameOnlyWhenItsTypeFits) {
    InstallPanel();
    FOptions.ShowPanel = true;
    OpenWindow();
    QStringList started;
    // Starting a process is replaced by a recorder of "program args", with the arguments joined by
    // commas. Returning true reports the start as successful.
    FWindow->RecordActions().StartProcess = [&](const QString& program, const QStringList& arguments) {
        started << program + QLatin1Char(' ') + arguments.join(QLatin1Char(','));
        return true;
    };
    int shownProgram = 0;
    FWindow->SetShowProgramRequest([&] { ++shownProgram; });
    // The clipboard is cleared so that the first copy shows up as a change.
    QGuiApplication::clipboard()->clear();

    // Bank's field 0 holds the login, so the copy puts its value on the clipboard.
    Send(KV_PANEL_COPY_FIELD, IdOf(N.Bank), 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("joe"));
    Send(KV_PANEL_COPY_FIELD, IdOf(N.Gone), 0); // in the trash: the panel never had it
    Send(KV_PANEL_COPY_FIELD, 999999, 0);
    // Still the Bank login: neither the trashed record nor the unknown index changed the
    // clipboard.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("joe"));

    Send(KV_PANEL_OPEN_URL, IdOf(N.Bank), 0); // the login is no URL
    // The open and mail commands check the field's type. Field 0 is a login and field 2 is a URL,
    // so both sends are refused and no URL is opened.
    Send(KV_PANEL_SEND_MAIL, IdOf(N.Bank), 2);
    EXPECT_TRUE(FPlatform.OpenedUrls.isEmpty());
    Send(KV_PANEL_OPEN_URL, IdOf(N.Bank), 2);
    ASSERT_EQ(FPlatform.OpenedUrls.size(), 1);
    EXPECT_EQ(FPlatform.OpenedUrls[0].host(), QStringLiteral("bank.example"));
    // Field 4 is the e-mail field, so it opens as a mailto URL through the same platform call as
    // web addresses.
    Send(KV_PANEL_SEND_MAIL, IdOf(N.Bank), 4);
    ASSERT_EQ(FPlatform.OpenedUrls.size(), 2);
    EXPECT_EQ(FPlatform.OpenedUrls[1].scheme(), QStringLiteral("mailto"));
    Send(KV_PANEL_RUN_COMMAND, IdOf(N.Bank), 3);
    // Field 3 runs as program plus arguments; the argument that contains a space stays one
    // argument.
    EXPECT_EQ(started, QStringList({QStringLiteral("/bin/echo joe,p4ss word")}));

    Send(KV_PANEL_SHOW_PROGRAM);
    EXPECT_EQ(shownProgram, 1);
    Send(42, IdOf(N.Inbox)); // any other command: focus the record and auto-fill it
    EXPECT_EQ(FWindow->TreeView().FocusedNode(), N.Inbox);

    // Nothing is carried out while the window is disabled (locked).
    FWindow->setEnabled(false);
    Send(KV_PANEL_COPY_FIELD, IdOf(N.Inbox), 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("joe"));
    FWindow->setEnabled(true);
}

TEST_F(PanelCommandsTest, MenusOfTheTreeAndTheBookmarksOpenAtThePanelsPosition) {
    InstallPanel();
    FOptions.ShowPanel = true;
    OpenWindow();
    // KV_PANEL_MENU_MESSAGE returns its answer directly, and its last two arguments are the
    // position where the menu opens.
    EXPECT_EQ(FRecorder->Send(KV_PANEL_MENU_MESSAGE, 5, 1, 1), 1); // unknown menus are answered 1
    EXPECT_EQ(FRecorder->Send(KV_PANEL_MENU_MESSAGE, KV_PANEL_MENU_TREE, 30, 40), 0);
    // The menu is built from the event loop, so LastMenu is read only after processEvents.
    QCoreApplication::processEvents();
    QMenu* menu = FWindow->Panels().LastMenu();
    ASSERT_NE(menu, nullptr);
    QStringList titles;
    for (QAction* item : menu->actions())
        titles << item->text();
    // The top level holds only the root groups; the trash is not among them.
    EXPECT_EQ(titles, QStringList({QStringLiteral("Web"), QStringLiteral("Mail"), QStringLiteral("Other")}));
    // A record's submenu: its fields with values, a separator, and the item that focuses it.
    QMenu* web = menu->actions()[0]->menu();
    // Submenus fill their items only when aboutToShow fires, so the signal is emitted by hand
    // before their actions are read.
    Q_EMIT web->aboutToShow();
    QMenu* bank = nullptr;
    for (QAction* item : web->actions())
        if (item->text() == QStringLiteral("Bank"))
            bank = item->menu();
    ASSERT_NE(bank, nullptr);
    Q_EMIT bank->aboutToShow();
    QStringList fields;
    for (QAction* item : bank->actions())
        fields << (item->isSeparator() ? QStringLiteral("-") : item->text());
    EXPECT_EQ(fields, QStringList({"Login", "Password", "URL", "Run", "E-mail", "File", "Note", "-", "Auto-fill"}));
    QGuiApplication::clipboard()->clear();
    // The first item copies the record's first field, the login; the last item, after the
    // separator, focuses the record in the tree.
    bank->actions()[0]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("joe"));
    bank->actions().last()->trigger();
    EXPECT_EQ(FWindow->TreeView().FocusedNode(), N.Bank);
    menu->close();

    EXPECT_EQ(FRecorder->Send(KV_PANEL_MENU_MESSAGE, KV_PANEL_MENU_BOOKMARKS, 30, 40), 0);
    QCoreApplication::processEvents();
    menu = FWindow->Panels().LastMenu();
    ASSERT_NE(menu, nullptr);
    // The bookmarks menu lists the bookmarked records themselves: one item for the single
    // bookmark.
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Shop"));
    menu->close();
}

} // namespace
} // namespace kv
