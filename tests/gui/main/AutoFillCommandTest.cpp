// The main window's auto-fill over the fake desktop: the AutoFill command and record action 4
// type into the window in front, smart auto-fill finds the record of the window, and the icon
// bar hands its files to the outside add-on and runs when the add-on's message comes.
#include "gui/main/MainWindowFixture.h"

#include "gui/autofill/AutoFillCommands.h"
#include "gui/autofill/AutoFillWhyDialog.h"
#include "gui/autofill/IconBarAutoFill.h"
#include "gui/main/IconBarPage.h"
#include "gui/main/MainActions.h"
#include "gui/main/RecordActions.h"

#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QPushButton>

namespace kv {
namespace {

// Every test starts with the window open and a fake front window that the sample Bank record
// matches.
class AutoFillCommandTest : public kvtest::TMainWindowFixture {
protected:
    void SetUp() override {
        // A delay of zero lets auto-fill type without waiting first.
        FOptions.BeforeAutoFillDelay = 0;
        OpenWindow();
        // The fake front window has id 5, caption "Bank log on", process "zenity" and pid 0.
        FPlatform.FakeWindows.Front = {5, QStringLiteral("Bank log on"), QStringLiteral("zenity"), 0, {}};
    }
    // The fake keyboard's log: "text:" entries for typed text and "key:" entries for single keys.
    QStringList& Sent() { return FPlatform.FakeKeys.Sent; }
};

TEST_F(AutoFillCommandTest, TheCommandAndTheDoubleClickTypeTheFocusedRecord) {
    // The Bank record's sequence: login, Tab, password, Enter.
    const QStringList bank = {"text:joe", "key:Tab", "text:p4ss word", "key:Enter"};
    Focus(N.Bank);
    // The actions are updated first, so the enabled state reflects the record just focused.
    FWindow->UpdateActions();
    QAction* autoFill = FWindow->Actions().Action(mcAutoFill);
    ASSERT_TRUE(autoFill->isEnabled());
    autoFill->trigger();
    // The typing arrives later. qWaitFor keeps the event loop running for up to 3 seconds until
    // something is sent.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Sent().isEmpty(); }, 3000));
    EXPECT_EQ(Sent(), bank);

    Sent().clear();
    // Record action 4 gives the same typing as the command.
    FWindow->RecordActions().PerformRecordAction(N.Bank, 4);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Sent().isEmpty(); }, 3000));
    EXPECT_EQ(Sent(), bank);

    // A record without a script says so and sends nothing.
    Sent().clear();
    // In scripted mode, message boxes are recorded instead of shown, so TakeShown can return them.
    QXDialogs::SetScripted(true);
    FWindow->AutoFill().RunRecord(N.OtherRec);
    const QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Text, GetText(QStringLiteral("frmMain"), QStringLiteral("msgAutoFillFieldSeqEmpty")));
    EXPECT_TRUE(Sent().isEmpty());
}

TEST_F(AutoFillCommandTest, SmartAutoFillFindsTheRecordOfTheWindowInFront) {
    QXDialogs::SetScripted(true);
    FWindow->SmartAutoFill();
    // This is checked straight after the call with no wait, since the fixture set the delay to
    // zero.
    EXPECT_EQ(Sent(), (QStringList{"text:joe", "key:Tab", "text:p4ss word", "key:Enter"}));
    EXPECT_TRUE(QXDialogs::TakeShown().isEmpty());

    Sent().clear();
    // With the new caption, no record matches.
    FPlatform.FakeWindows.Front.Caption = QStringLiteral("Something else");
    FWindow->SmartAutoFill();
    const QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Text, GetText(QStringLiteral("frmMain"), QStringLiteral("msgNoRecordForAutoFill")));
    EXPECT_TRUE(Sent().isEmpty());
    // Window 5 is activated again after the no-record message.
    EXPECT_EQ(FPlatform.FakeWindows.Activated, QList<quint64>{5}) << "the focus goes back to the window";
}

TEST_F(AutoFillCommandTest, BrowsersAreMatchedByTheAddressOfTheirOwnWindow) {
    QXDialogs::SetScripted(true);
    // Accessibility is expected to be enabled exactly once, because the account has address items.
    EXPECT_TRUE(QTest::qWaitFor([&] { return FPlatform.FakeAccessibility.Enables == 1; }, 2000))
        << "the account has address items";
    FPlatform.FakeWindows.Front = {8, QStringLiteral("Bank - Mozilla Firefox"), QStringLiteral("firefox"), 0, {}};
    // Window 8 is a browser whose address reads as "bank.example/login".
    FPlatform.FakeAccessibility.Addresses[8] = {TBrowserAddress::brRead, QStringLiteral("bank.example/login")};
    FPlatform.FakeAccessibility.Settable = {8};
    FWindow->SmartAutoFill();
    // Window 8 is settable, yet the browser only gets typed keys, and nothing is set.
    EXPECT_EQ(Sent(), (QStringList{"text:joe", "key:Enter"})) << "pages get typed text, never a set one";
    EXPECT_TRUE(FPlatform.FakeAccessibility.Set.isEmpty());

    // An address that cannot be read matches nothing, and the reason is said once per log-on.
    Sent().clear();
    FPlatform.FakeAccessibility.Addresses[8] = {TBrowserAddress::brNoAddressBar, QString()};
    FWindow->SmartAutoFill();
    // Two calls give two boxes in all: the reason naming "firefox" first, then one no-record
    // message.
    FWindow->SmartAutoFill();
    const QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(
        shown[0].Text,
        GetText(QStringLiteral("frmMain"), QStringLiteral("msgBrowserAddressNoBar")).arg(QStringLiteral("firefox")));
    EXPECT_EQ(shown[1].Text, GetText(QStringLiteral("frmMain"), QStringLiteral("msgNoRecordForAutoFill")));
    EXPECT_TRUE(Sent().isEmpty());
}

TEST_F(AutoFillCommandTest, OtherWindowsGetTheirFieldSetAndAddUrlReadsTheBrowserUsedLast) {
    // With window 5 settable, login and password are set through accessibility, while Tab and
    // Enter are still typed.
    FPlatform.FakeAccessibility.Settable = {5};
    QXDialogs::SetScripted(true);
    FWindow->SmartAutoFill();
    EXPECT_EQ(FPlatform.FakeAccessibility.Set, (QStringList{"set:joe", "set:p4ss word"}));
    EXPECT_EQ(Sent(), (QStringList{"key:Tab", "key:Enter"}));

    // The browser in front before the program was: its address fills "Add URL...".
    FPlatform.FakeWindows.Front = {8, QStringLiteral("Bank - Mozilla Firefox"), QStringLiteral("firefox"), 4242, {}};
    FPlatform.FakeAccessibility.Addresses[8] = {TBrowserAddress::brRead, QStringLiteral("https://bank.example/")};
    // TrackForeground notes the front window. Here that is a browser with pid 4242 and a readable
    // address.
    FWindow->AutoFill().TrackForeground();
    FPlatform.FakeWindows.Front = {
        1, QStringLiteral("Korvane - Home"), QStringLiteral("korvex"), QCoreApplication::applicationPid(), {}};
    // The front window now carries this program's own pid, and the last browser's address is kept
    // through it.
    FWindow->AutoFill().TrackForeground();
    EXPECT_EQ(FWindow->AutoFill().LastBrowserUrl(), QStringLiteral("https://bank.example/"));
    FPlatform.FakeWindows.Front = {5, QStringLiteral("Bank log on"), QStringLiteral("zenity"), 4343, {}};
    // A window with another pid that is no browser clears the address.
    FWindow->AutoFill().TrackForeground();
    EXPECT_EQ(FWindow->AutoFill().LastBrowserUrl(), QString()) << "the window used last is no browser";
}

TEST_F(AutoFillCommandTest, WhyExplainsTheItemsAndAddsOneForTheWindow) {
    FPlatform.FakeWindows.Front = {9, QStringLiteral("Mail - Sign in"), QStringLiteral("zenity"), 0, {}};
    Focus(N.Inbox);
    QXDialogs::ScriptAnswer(true); // "Why?" in the no-record message
    QStringList results;
    // Smart auto-fill waits a moment first: the window is looked for until it is there.
    const auto poll = kvtest::WhileModal<TfrmAutoFillWhy>([&](TfrmAutoFillWhy* why) {
        // Each row is recorded as column 0, "=", then column 3: the record's path and the reason
        // given for its item.
        kvtest::SaveScreenshot(why, QStringLiteral("korvane-why"));
        for (int i = 0; i < why->lvwItems->topLevelItemCount(); ++i)
            results << why->lvwItems->topLevelItem(i)->text(0) + QLatin1Char('=') +
                           why->lvwItems->topLevelItem(i)->text(3);
        // The mail record takes an item for this window.
        why->lvwItems->setCurrentItem(
            why->lvwItems->findItems(QStringLiteral("Mail/Inbox"), Qt::MatchExactly).value(0));
        // "Add item" gives the selected Mail/Inbox record an item for the front window.
        why->btnAddItem->click();
        return true;
    });
    FWindow->SmartAutoFill();
    for (const char* row : {"Web/Bank=does not match", "Web/Bank=a web-page item is used only in a browser",
                            "Web/Shops/Shop=icon-bar and disabled items are never matched"})
        EXPECT_TRUE(results.contains(QLatin1String(row))) << row;
    // The new item is appended last. It matches by caption, targets "Mail - Sign in", and uses the
    // login, Tab, password, Enter script.
    const QList<TAutoFillItem> items = UnpackAutoFillItems(FWindow->Tree().AutoFill(N.Inbox));
    ASSERT_FALSE(items.isEmpty());
    EXPECT_EQ(items.last().AutoFillType, aftWindowCaption);
    EXPECT_EQ(items.last().Target, "Mail - Sign in");
    EXPECT_EQ(items.last().Script, "%Login%{Tab}%Password%{Enter}");
    // The window is now known: the next hot key fills it.
    Sent().clear();
    FWindow->SmartAutoFill();
    // The Inbox record's login and password are typed.
    EXPECT_EQ(Sent(), (QStringList{"text:mailuser", "key:Tab", "text:mail-pw", "key:Enter"}));
}

TEST_F(AutoFillCommandTest, IconBarHandsItsFilesToTheAddOnAndRunsOnItsMessage) {
    // The private folder is created first so the add-on's files can be written into it.
    QDir().mkpath(FPlatform.PrivateFolder());
    FOptions.DummyMode = 1;
    // Icon-bar mode shows only the Shop record.
    FWindow->ApplyWorkingMode();
    QListWidget* icons = FWindow->IconBar().lvwDummy;
    ASSERT_EQ(icons->count(), 1);
    EXPECT_EQ(icons->item(0)->text(), QStringLiteral("Shop"));

    // Auto-fill from the icon bar writes a label file and a request file, then opens the page.
    FWindow->IconBar().OnAutoFill(FWindow->IconBar().Selected());
    const QString folder = FPlatform.PrivateFolder() + QLatin1Char('/');
    QFile label(folder + TIconBarAutoFill::kLabelFile), page(folder + TIconBarAutoFill::kRequestFile);
    ASSERT_TRUE(label.open(QIODevice::ReadOnly));
    EXPECT_EQ(label.readAll(), "Shop");
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    // The request file holds the page's address, then the fields to type.
    EXPECT_EQ(page.readAll(), "shop.example/login\n\ruser=ann\n");
    // Neither group nor others may read the request file.
    EXPECT_EQ(page.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    EXPECT_EQ(FPlatform.OpenedUrls, QList<QUrl>{QUrl(QStringLiteral("http://shop.example/login"))});

    // The add-on's message types the pending login and removes both files.
    FWindow->DummyAutoFillMessage();
    EXPECT_EQ(Sent(), QStringList{"text:ann"});
    EXPECT_FALSE(QFile::exists(label.fileName())) << "the files go once used";
    EXPECT_FALSE(QFile::exists(page.fileName()));
    // A second message finds nothing pending.
    Sent().clear();
    // With the files gone, a second message types nothing.
    FWindow->DummyAutoFillMessage();
    EXPECT_TRUE(Sent().isEmpty());
}

} // namespace
} // namespace kv
