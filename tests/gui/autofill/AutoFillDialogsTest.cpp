// The change-hot-key dialog's capture and checks, and the window catcher over the fake desktop.
#include "gui/GuiFixture.h"

#include "gui/autofill/ChangeHotKeyDialog.h"
#include "gui/autofill/WindowCatcher.h"
#include "platform/fake/FakeDesktopPorts.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace kv {
namespace {

// Looks up a text in the frmChangeHotKey section of the loaded English texts, so expectations
// follow the language file.
QString HotKeyText(const char* key) {
    return GetText(QStringLiteral("frmChangeHotKey"), QLatin1String(key));
}

class ChangeHotKeyDialogTest : public ::testing::Test {
protected:
    kvtest::TEnglishTexts FTexts;
    TFakeWindows FakeWindows;
    // F3 belongs to "FindNext"; another program holds Win+Z.
    TChangeHotKeySetup MakeSetup(bool global) {
        TChangeHotKeySetup setup;
        setup.CommandName = QStringLiteral("Search");
        // The starting key is Ctrl+F without Win, which the edit shows as "Ctrl+F".
        setup.Current = {TShortCut::Of('F', TShortCut::scCtrl), false};
        setup.Global = global;
        // Only Win+Z is refused by the system check. Every other combination counts as free.
        setup.TestHotKey = [](const TGlobalHotKey& key) { return !(key == TGlobalHotKey{TShortCut::Of('Z'), true}); };
        // Compares the whole ShortCut, modifiers included, so Shift with the same key counts as a
        // different combination and passes.
        setup.HeldByOtherCommand = [](const TGlobalHotKey& key) { return key.ShortCut == TShortCut::Of(0x72); };
        return setup;
    }
};

TEST_F(ChangeHotKeyDialogTest, CapturesCombinationsAndLeavesEnterAndEscapeToTheDialog) {
    TfrmChangeHotKey dialog(MakeSetup(false));
    dialog.show();
    EXPECT_EQ(dialog.hkHotKey->text(), QStringLiteral("Ctrl+F"));
    // The Win checkbox is off here because this setup is not global.
    EXPECT_FALSE(dialog.chkWin->isEnabled()) << "only the system-wide hot keys take the Win key";
    QTest::keyClick(dialog.hkHotKey, Qt::Key_F11, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(dialog.hkHotKey->text(), QStringLiteral("Shift+Ctrl+F11"));
    // A Ctrl+Alt combination is ignored, so the text captured before stays.
    QTest::keyClick(dialog.hkHotKey, Qt::Key_X, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(dialog.hkHotKey->text(), QStringLiteral("Shift+Ctrl+F11")) << "Ctrl+Alt is not taken";
    // Backspace clears the captured key.
    QTest::keyClick(dialog.hkHotKey, Qt::Key_Backspace);
    EXPECT_TRUE(dialog.HotKey().IsEmpty());
    // Alt+Insert is captured. The following Return is not captured but accepts the dialog, which
    // hands back 0x2D with scAlt.
    QTest::keyClick(dialog.hkHotKey, Qt::Key_Insert, Qt::AltModifier);
    QTest::keyClick(dialog.hkHotKey, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.HotKey(), (TGlobalHotKey{TShortCut::Of(0x2D, TShortCut::scAlt), false}));
}

TEST_F(ChangeHotKeyDialogTest, ChecksInTheirOrder) {
    // Each row sets a key and the Win flag and presses OK. A row with a refusal expects exactly
    // that one message and no acceptance. A row without one expects no message, acceptance and the
    // same key back.
    const struct {
        bool Global;
        TGlobalHotKey Key;
        const char* Refusal; // nullptr: taken
    } cases[] = {
        {true, {TShortCut::Of('Z'), true}, "msgHotKeyNotAvailable"},
        {false, {TShortCut::Of('A'), false}, "msgInvalidHotkey"},
        {true, {TShortCut::Of('A'), true}, nullptr},
        {false, {TShortCut::Of(0x72), false}, "msgHotKeyIsAllreadyExist"},
        {false, {}, nullptr},
        {false, {TShortCut::Of(0x72, TShortCut::scShift), false}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key.ToText().toStdString());
        TfrmChangeHotKey dialog(MakeSetup(c.Global));
        dialog.hkHotKey->SetShortCut(c.Key.ShortCut);
        dialog.chkWin->setChecked(c.Key.Win);
        // Scripted mode records message boxes instead of showing them; TakeShown collects them.
        QXDialogs::SetScripted(true);
        dialog.btnOK->click();
        const QList<QXDialogs::TShownDialog> shown = QXDialogs::TakeShown();
        if (c.Refusal) {
            ASSERT_EQ(shown.size(), 1);
            QString expected = HotKeyText(c.Refusal);
            // msgInvalidHotkey has a placeholder filled with the key's text, here "A".
            if (QLatin1String(c.Refusal) == QLatin1String("msgInvalidHotkey"))
                expected = expected.arg(QStringLiteral("A"));
            EXPECT_EQ(shown[0].Text, expected);
            EXPECT_NE(dialog.result(), QDialog::Accepted);
        } else {
            EXPECT_TRUE(shown.isEmpty());
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.HotKey(), c.Key);
        }
    }
}

class WindowCatcherTest : public ::testing::Test {
protected:
    kvtest::TEnglishTexts FTexts;
    TFakeWindows FWindows;
};

TEST_F(WindowCatcherTest, FollowsTheForegroundWindowAndStepsTheProgramAside) {
    QWidget main;
    main.setGeometry(100, 100, 300, 200);
    main.show();
    const QPoint place = main.pos();
    QString caption;
    // The user brings a log-on window to the front, then the catcher itself, then presses OK.
    QTimer::singleShot(0, [&] {
        auto* catcher = qobject_cast<TfrmActiveWindowCatcher*>(QApplication::activeModalWidget());
        ASSERT_NE(catcher, nullptr);
        EXPECT_TRUE(catcher->testAttribute(Qt::WA_WState_Visible));
        EXPECT_TRUE(catcher->windowFlags() & Qt::WindowStaysOnTopHint);
        // While the catcher is open, the program's own window has been moved away from its place.
        EXPECT_NE(main.pos(), place) << "the program's windows are out of the way";
        EXPECT_EQ(catcher->Caption(), QStringLiteral("Please make active required window"));
        FWindows.Front = {3, QStringLiteral("Bank - Sign in"), QString(), 0, {}};
        catcher->Poll();
        // The catcher's own window coming to the front does not replace the caption caught from
        // the window before it.
        FWindows.Front = {4, catcher->windowTitle(), QString(), 0, {}};
        catcher->Poll();
        EXPECT_EQ(catcher->Caption(), QStringLiteral("Bank - Sign in"));
        catcher->accept();
    });
    // On accept, Catch returns true, fills caption and puts the program's windows back where they
    // were.
    ASSERT_TRUE(TfrmActiveWindowCatcher::Catch(&FWindows, {&main}, nullptr, caption));
    EXPECT_EQ(caption, QStringLiteral("Bank - Sign in"));
    EXPECT_EQ(main.pos(), place);

    // Closing the catcher without accepting makes Catch return false.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    EXPECT_FALSE(TfrmActiveWindowCatcher::Catch(&FWindows, {&main}, nullptr, caption));
}

// Run by hand with --gtest_also_run_disabled_tests to look at the two dialogs.
TEST_F(ChangeHotKeyDialogTest, DISABLED_SaveScreenshot) {
    TfrmChangeHotKey dialog(MakeSetup(true));
    dialog.show();
    QTest::keyClick(dialog.hkHotKey, Qt::Key_F11, Qt::ShiftModifier | Qt::ControlModifier);
    QApplication::processEvents();
    const QString folder = qEnvironmentVariable("KV_SCREENSHOT", QStringLiteral("/tmp"));
    EXPECT_TRUE(dialog.grab().save(folder + QStringLiteral("/korvane-change-hot-key.png")));
    // The catcher is built straight on the fake desktop without Catch; one Poll fills its caption
    // before the picture is taken.
    TfrmActiveWindowCatcher catcher(&FakeWindows);
    FakeWindows.Front = {3, QStringLiteral("Bank - Sign in - Mozilla Firefox"), QString(), 0, {}};
    catcher.Poll();
    catcher.show();
    QApplication::processEvents();
    EXPECT_TRUE(catcher.grab().save(folder + QStringLiteral("/korvane-window-catcher.png")));
}

} // namespace
} // namespace kv
