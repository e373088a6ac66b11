/*
 * Checks the protected text field from the outside: typed, pasted and input-method text must land
 * only in the secret returned by Pass, while the visible text holds one asterisk per character, or
 * the secret itself after SetShowPass(true). The fixture gives every test a fresh field inside a
 * shown dialog, focuses it and clears the clipboard, so clipboard checks start from a known state.
 * Edits are driven by synthesized key, context-menu and input-method events. One table of edit
 * cases runs twice, hidden and shown, and compares the secret, the visible text and the caret
 * after each key.
 */
#include "gui/widgets/StealthEdit.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDialog>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Non-ASCII text cannot go through QTest::keyClicks in this Qt; it arrives as the text of an
// unknown key, as an input method without composition delivers it.
void TypeText(QWidget* widget, const QString& text) {
    // Qt::Key_unknown with a text payload reaches the field as plain character input, and the
    // whole string comes in one event, so one press can insert several characters.
    QTest::sendKeyEvent(QTest::KeyAction::Press, widget, Qt::Key_unknown, text, Qt::NoModifier);
}

// The UTF-16 length of the first `characters` characters of `text`.
int Units(const QString& text, int characters) {
    // Walks `characters` code points, adding 2 for a high surrogate and 1 otherwise. Example: for
    // "a😀b" and 2 characters, 'a' adds 1 and the emoji's surrogate pair adds 2, giving 3.
    int units = 0;
    // The size check stops at the end of the string, so asking for more characters than exist
    // returns the full length, e.g. Units("ab", 5) is 2.
    for (int n = 0; n < characters && units < text.size(); ++n)
        units += text[units].isHighSurrogate() ? 2 : 1;
    return units;
}

class StealthEditTest : public ::testing::Test {
protected:
    // The field and the layout are children of FForm, so the dialog deletes them. Clearing the
    // clipboard keeps text from an earlier test out of the copy and paste checks.
    void SetUp() override {
        FEdit = new kv::TStealthEdit(&FForm);
        auto* layout = new QVBoxLayout(&FForm);
        layout->addWidget(FEdit);
        FForm.show();
        FEdit->setFocus();
        QApplication::clipboard()->clear();
    }

    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(FEdit, Qt::Key(key), modifiers);
    }
    QString Asterisks(int count) const { return QString(count, QLatin1Char('*')); }
    // Opens the field's context menu and chooses `action`, which must be enabled.
    void ChooseFromMenu(const char* action) {
        // The context menu runs its own event loop inside sendEvent, so the choice is queued on a
        // zero timer and runs once that loop is up; closing the popup afterwards lets sendEvent
        // return.
        QTimer::singleShot(0, [action] {
            QWidget* popup = QApplication::activePopupWidget();
            ASSERT_NE(popup, nullptr);
            // The action is found by object name in the active popup, so the names passed in must
            // match the field's menu actions.
            QAction* chosen = popup->findChild<QAction*>(QLatin1String(action));
            ASSERT_NE(chosen, nullptr) << action;
            EXPECT_TRUE(chosen->isEnabled()) << action;
            chosen->trigger();
            popup->close();
        });
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), FEdit->mapToGlobal(QPoint(2, 2)));
        QApplication::sendEvent(FEdit, &event);
    }

    QDialog FForm;
    // Non-owning: FForm owns the field, and both live exactly as long as one test.
    kv::TStealthEdit* FEdit = nullptr;
};

TEST_F(StealthEditTest, TypedSecretNeverReachesTheText) {
    QTest::keyClicks(FEdit, QStringLiteral("abc"));
    EXPECT_EQ(FEdit->text(), QStringLiteral("***"));
    EXPECT_EQ(FEdit->Pass(), QStringLiteral("abc"));

    // One asterisk per character, also for characters beyond the basic plane.
    TypeText(FEdit, QString::fromUtf8("ü€😀"));
    EXPECT_EQ(FEdit->Pass(), QString::fromUtf8("abcü€😀"));
    EXPECT_EQ(FEdit->text(), Asterisks(6));
    // Hidden, the caret counts characters: six asterisks for six characters, although the secret
    // is seven UTF-16 units long because the emoji is a surrogate pair.
    EXPECT_EQ(FEdit->cursorPosition(), 6);
    EXPECT_EQ(FEdit->displayText(), Asterisks(6));
    // Typing must leave no undo step in the field.
    EXPECT_FALSE(FEdit->isUndoAvailable());
}

// One edit: the secret, the caret or selection before the key, the key, and the secret and
// caret (in characters) after it. Run hidden and shown.
struct TEditCase {
    const char* Name;
    QString Before;
    // Caret and SelectionLength count characters of Before, not UTF-16 units; the loop converts
    // them to positions in the visible text.
    int Caret;
    int SelectionLength; // from Caret
    int Key;
    Qt::KeyboardModifiers Modifiers;
    QString Text; // the key's text, for character keys
    QString After;
    // A negative value means the case expects the selection to stay rather than a caret at a given
    // place.
    int CaretAfter;
};

// GetParam() is true for the run with the secret shown.
class StealthEditKeys : public StealthEditTest, public ::testing::WithParamInterface<bool> {};

TEST_P(StealthEditKeys, EditsTheSecretAtTheCaret) {
    const bool shown = GetParam();
    const QString emoji = QString::fromUtf8("😀");
    // Worked case: in "a😀b" the caret at character 2 sits after the emoji, and Backspace must
    // remove both of its units, leaving "ab" with the caret at character 1. Control characters and
    // Alt shortcuts carry text but must insert nothing.
    const TEditCase cases[] = {
        {"backspace", "abcd", 2, 0, Qt::Key_Backspace, Qt::NoModifier, {}, "acd", 1},
        {"backspace at start", "abcd", 0, 0, Qt::Key_Backspace, Qt::NoModifier, {}, "abcd", 0},
        {"delete", "abcd", 2, 0, Qt::Key_Delete, Qt::NoModifier, {}, "abd", 2},
        {"delete at end", "abcd", 4, 0, Qt::Key_Delete, Qt::NoModifier, {}, "abcd", 4},
        {"typing inserts", "abcd", 1, 0, Qt::Key_Z, Qt::ShiftModifier, "Z", "aZbcd", 2},
        {"backspace selection", "abcd", 1, 2, Qt::Key_Backspace, Qt::NoModifier, {}, "ad", 1},
        {"delete selection", "abcd", 1, 2, Qt::Key_Delete, Qt::NoModifier, {}, "ad", 1},
        {"typing replaces selection", "abcd", 1, 2, Qt::Key_X, Qt::NoModifier, "x", "axd", 2},
        {"delete all", "abcd", 0, 4, Qt::Key_Delete, Qt::NoModifier, {}, "", 0},
        {"ctrl keeps selection", "abcd", 1, 2, Qt::Key_Backspace, Qt::ControlModifier, {}, "abcd", -1},
        {"other key removes selection", "abcd", 1, 2, Qt::Key_Insert, Qt::NoModifier, {}, "ad", 1},
        {"control character", "ab", 2, 0, Qt::Key_B, Qt::ControlModifier, "\x02", "ab", 2},
        {"alt shortcut", "ab", 2, 0, Qt::Key_B, Qt::AltModifier, "b", "ab", 2},
        {"cut does nothing", "abcd", 1, 2, Qt::Key_X, Qt::ControlModifier, "\x18", "abcd", -1},
        {"undo does nothing", "abcd", 4, 0, Qt::Key_Z, Qt::ControlModifier, "\x1a", "abcd", 4},
        {"backspace after pair", "a" + emoji + "b", 2, 0, Qt::Key_Backspace, Qt::NoModifier, {}, "ab", 1},
        {"delete pair", "a" + emoji + "b", 1, 0, Qt::Key_Delete, Qt::NoModifier, {}, "ab", 1},
        {"typing after pair", "a" + emoji + "b", 2, 0, Qt::Key_C, Qt::NoModifier, "c", "a" + emoji + "cb", 3},
    };
    for (const TEditCase& c : cases) {
        // Mode and secret are reset for every case, so each case starts from its own Before text
        // whatever the previous key did.
        FEdit->SetShowPass(shown);
        FEdit->SetPass(c.Before);
        // Positions of the visible text: one per character hidden, one per UTF-16 unit shown.
        auto visible = [&](const QString& secret, int characters) {
            return shown ? Units(secret, characters) : characters;
        };
        // Example: Before "a😀b" with Caret 2 gives 3 when shown (1 + 2 units) and stays 2 when
        // hidden.
        const int start = visible(c.Before, c.Caret);
        if (c.SelectionLength > 0)
            FEdit->setSelection(start, visible(c.Before, c.Caret + c.SelectionLength) - start);
        else
            FEdit->setCursorPosition(start);
        // Keys listed with empty text, such as Backspace and Delete, carry no characters, so only
        // the key code and modifiers decide the edit.
        QTest::sendKeyEvent(QTest::KeyAction::Press, FEdit, Qt::Key(c.Key), c.Text, c.Modifiers);

        EXPECT_EQ(FEdit->Pass(), c.After) << c.Name;
        // toUcs4 counts code points, so "a😀cb" is 5 units but 4 characters and shows as 4
        // asterisks.
        const int characters = int(c.After.toUcs4().size());
        EXPECT_EQ(FEdit->text(), shown ? c.After : Asterisks(characters)) << c.Name;
        if (c.CaretAfter >= 0)
            EXPECT_EQ(FEdit->cursorPosition(), visible(c.After, c.CaretAfter)) << c.Name;
        else
            EXPECT_TRUE(FEdit->hasSelectedText()) << c.Name << ": the selection stays";
        EXPECT_FALSE(FEdit->isUndoAvailable()) << c.Name;
    }
}

// ::testing::Bool() runs the suite with false and true; the name generator turns these into Hidden
// and Shown in the test names.
INSTANTIATE_TEST_SUITE_P(HiddenAndShown, StealthEditKeys, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Shown" : "Hidden"; });

TEST_F(StealthEditTest, ShowPassSwitchesTheVisibleText) {
    // The spy is attached before SetPass, so its one expected emission comes from SetPass; the two
    // mode switches must add none.
    QSignalSpy changed(FEdit, &kv::TStealthEdit::PassChanged);
    FEdit->SetPass(QStringLiteral("secret"));
    EXPECT_EQ(FEdit->text(), Asterisks(6));
    FEdit->setCursorPosition(2);
    FEdit->SetShowPass(true);
    EXPECT_EQ(FEdit->text(), QStringLiteral("secret"));
    EXPECT_EQ(FEdit->cursorPosition(), 2) << "the caret stays on its character";
    FEdit->SetShowPass(false);
    EXPECT_EQ(FEdit->text(), Asterisks(6));
    // The visible text is real asterisk text in Normal echo mode, not a password echo of the
    // secret.
    EXPECT_EQ(FEdit->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(changed.count(), 1) << "only the secret's change is signalled";
    // Clear empties both the secret and the visible text.
    FEdit->Clear();
    EXPECT_TRUE(FEdit->Pass().isEmpty());
    EXPECT_TRUE(FEdit->text().isEmpty());
}

TEST_F(StealthEditTest, CopyingFromAHiddenFieldGivesAsterisks) {
    FEdit->SetPass(QStringLiteral("abc"));
    FEdit->selectAll();
    // Ctrl+C on a hidden field copies what is visible: the three asterisks, never the secret.
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("***"));
    EXPECT_EQ(FEdit->Pass(), QStringLiteral("abc"));

    // Cutting leaves both the field and the clipboard alone.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    FEdit->selectAll();
    Press(Qt::Key_X, Qt::ControlModifier);
    // The clipboard was preset to "before", so finding it unchanged shows cut wrote nothing.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_EQ(FEdit->Pass(), QStringLiteral("abc"));
}

TEST_F(StealthEditTest, AShownSecretIsCopiedOnlyThroughItsCopyHook) {
    const QString secret = QString::fromUtf8("a😀bc");
    FEdit->SetShowPass(true);
    FEdit->SetPass(secret);
    QApplication::clipboard()->setText(QStringLiteral("before"));

    // Without a hook (no clipboard guard) a shown secret is not copied at all.
    FEdit->selectAll();
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));

    // Ctrl+C and the context menu hand the selected part of the secret to the hook, also across
    // a character outside the basic plane; the clipboard itself is not touched here.
    QStringList handed;
    // Each copy appends one entry, so the order in `handed` follows the order of the four copies
    // below.
    FEdit->CopySecret = [&handed](const QString& part) { handed << part; };
    // setSelection(1, 3) on the shown "a😀bc" covers unit 1 to unit 3: both halves of the emoji and
    // 'b', which the hook receives as "😀b".
    FEdit->setSelection(1, 3);
    Press(Qt::Key_C, Qt::ControlModifier);
    // The same selection is set again so the menu copy is checked on the same input as Ctrl+C.
    FEdit->setSelection(1, 3);
    ChooseFromMenu("actCopy");
    // Selections made with the keys still select (the field makes them itself).
    FEdit->end(false);
    // end(false) puts the caret after 'c'; Shift+Left selects "c", and Shift+Home then extends
    // that selection to the start, giving the whole secret.
    Press(Qt::Key_Left, Qt::ShiftModifier);
    Press(Qt::Key_C, Qt::ControlModifier);
    Press(Qt::Key_Home, Qt::ShiftModifier);
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(handed, QStringList({QString::fromUtf8("😀b"), QString::fromUtf8("😀b"), QStringLiteral("c"), secret}));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));
    EXPECT_EQ(FEdit->Pass(), secret);

    // Hidden, the field copies its asterisks as before and the hook stays unused.
    FEdit->SetShowPass(false);
    FEdit->selectAll();
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), Asterisks(4));
    // Still four entries: the hidden copy never reached the hook.
    EXPECT_EQ(handed.size(), 4);
    // Selected text cannot be dragged out.
    EXPECT_FALSE(FEdit->dragEnabled());
}

TEST_F(StealthEditTest, PasteInsertsAtTheCaretWithinMaxLength) {
    FEdit->SetMaxLength(8);
    FEdit->SetPass(QStringLiteral("abc"));
    FEdit->setCursorPosition(1);
    QApplication::clipboard()->setText(QStringLiteral("0123456789"));
    Press(Qt::Key_V, Qt::ControlModifier);
    // A limit of 8 with 3 characters leaves room for 5, so only "01234" of the ten digits goes in
    // at caret 1, giving "a01234bc" with the caret at 1 + 5 = 6.
    EXPECT_EQ(FEdit->Pass(), QStringLiteral("a01234bc"));
    EXPECT_EQ(FEdit->text(), Asterisks(8));
    EXPECT_EQ(FEdit->cursorPosition(), 6) << "after the inserted text";

    // A full field takes no typing; a selection makes room before the paste is cut.
    QTest::keyClicks(FEdit, QStringLiteral("z"));
    EXPECT_EQ(FEdit->Pass(), QStringLiteral("a01234bc"));
    QApplication::clipboard()->setText(QStringLiteral("ABCDEFGHIJ"));
    // The 5 selected characters "01234" free 5 places in the full field, so they are replaced by
    // the first five clipboard letters "ABCDE", giving "aABCDEbc".
    FEdit->setSelection(1, 5);
    // Shift+Insert is the second paste shortcut and must follow the same rules as Ctrl+V.
    Press(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(FEdit->Pass(), QStringLiteral("aABCDEbc"));

    // Only the first line of the clipboard, as in any one-line field.
    FEdit->SetMaxLength(0);
    FEdit->SetPass(QString());
    QApplication::clipboard()->setText(QStringLiteral("line one\r\nline two"));
    Press(Qt::Key_V, Qt::ControlModifier);
    // Only the text before the line break arrives; the rest of the clipboard is dropped.
    EXPECT_EQ(FEdit->Pass(), QStringLiteral("line one"));
}

TEST_F(StealthEditTest, ContextMenuPastesAndDeletesThroughTheSecret) {
    FEdit->SetPass(QStringLiteral("abcd"));
    QApplication::clipboard()->setText(QStringLiteral("XY"));
    const auto choose = [this](const char* action) { ChooseFromMenu(action); };
    FEdit->setSelection(1, 2);
    choose("actPaste");
    // The selected "bc" is replaced by "XY", and the visible text keeps one asterisk per
    // character.
    EXPECT_EQ(FEdit->Pass(), QStringLiteral("aXYd"));
    EXPECT_EQ(FEdit->text(), QStringLiteral("****"));
    FEdit->setSelection(0, 1);
    // actDelete removes only the selected first character; nothing goes to the clipboard path
    // here.
    choose("actDelete");
    EXPECT_EQ(FEdit->Pass(), QStringLiteral("XYd"));
    EXPECT_EQ(FEdit->text(), QStringLiteral("***"));
}

TEST_F(StealthEditTest, ReadOnlyAndBlockedInputKeepTheSecret) {
    FEdit->SetPass(QStringLiteral("abc"));
    // With read-only on, typing, Backspace and Ctrl+V must all leave the secret and its three
    // asterisks unchanged.
    FEdit->setReadOnly(true);
    QApplication::clipboard()->setText(QStringLiteral("xyz"));
    QTest::keyClicks(FEdit, QStringLiteral("d"));
    Press(Qt::Key_Backspace);
    Press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(FEdit->Pass(), QStringLiteral("abc"));
    EXPECT_EQ(FEdit->text(), QStringLiteral("***"));

    FEdit->setReadOnly(false);
    // Read-only is switched off first, so only SetInputAllowed decides what the keys below do.
    FEdit->SetInputAllowed(false);
    QTest::keyClicks(FEdit, QStringLiteral("d"));
    EXPECT_EQ(FEdit->Pass(), QStringLiteral("abc")) << "typed characters are discarded";
    Press(Qt::Key_Backspace);
    EXPECT_EQ(FEdit->Pass(), QStringLiteral("ab")) << "deleting still works";
}

TEST_F(StealthEditTest, EnterAndEscapeReachTheDialog) {
    auto* ok = new QPushButton(QStringLiteral("OK"), &FForm);
    // Return activates a dialog's default button, and its click is connected to accept, so an
    // Accepted result shows the field let Return through to the dialog.
    ok->setDefault(true);
    ok->show();
    QObject::connect(ok, &QPushButton::clicked, &FForm, &QDialog::accept);
    FEdit->SetPass(QStringLiteral("abc"));
    Press(Qt::Key_Return);
    EXPECT_EQ(FForm.result(), QDialog::Accepted);
    EXPECT_EQ(FEdit->Pass(), QStringLiteral("abc"));

    // accept() hid the dialog, so it is shown again and the result forced to Accepted; only Escape
    // reaching the dialog can then turn it to Rejected.
    FForm.show();
    FForm.setResult(QDialog::Accepted);
    Press(Qt::Key_Escape);
    EXPECT_EQ(FForm.result(), QDialog::Rejected);
}

TEST_F(StealthEditTest, InputMethodCommitsAreTypedAndCompositionIsNeverShown) {
    // A preedit string without a commit is composition still in progress; the field must show
    // nothing for it.
    QInputMethodEvent composing(QString::fromUtf8("ä"), {});
    QApplication::sendEvent(FEdit, &composing);
    EXPECT_TRUE(FEdit->text().isEmpty());
    // Committing two characters must add both to the secret and show two asterisks.
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("äö"));
    QApplication::sendEvent(FEdit, &commit);
    EXPECT_EQ(FEdit->Pass(), QString::fromUtf8("äö"));
    EXPECT_EQ(FEdit->text(), QStringLiteral("**"));
}

TEST_F(StealthEditTest, OnScreenKeyboardAppendsWithinMaxLength) {
    // The limit counts characters: 'a' and the emoji, two UTF-16 units, fill it, so the third
    // append returns false.
    FEdit->SetMaxLength(2);
    FEdit->setCursorPosition(0);
    EXPECT_TRUE(FEdit->AppendCharacter(QStringLiteral("a")));
    EXPECT_TRUE(FEdit->AppendCharacter(QString::fromUtf8("😀")));
    EXPECT_FALSE(FEdit->AppendCharacter(QStringLiteral("c")));
    EXPECT_EQ(FEdit->Pass(), QString::fromUtf8("a😀"));
    EXPECT_EQ(FEdit->cursorPosition(), 2);
    // One call removes the whole emoji, not half of it; the last call, on an empty secret, leaves
    // it empty.
    FEdit->RemoveLastCharacter();
    EXPECT_EQ(FEdit->Pass(), QStringLiteral("a"));
    FEdit->RemoveLastCharacter();
    FEdit->RemoveLastCharacter();
    EXPECT_TRUE(FEdit->Pass().isEmpty());
}

} // namespace
