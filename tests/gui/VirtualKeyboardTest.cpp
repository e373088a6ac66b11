/*
 * Drives the on-screen keyboard window against a protected field: the tests click its named key
 * buttons, read their captions and check what arrives in the field's secret. The fixture copies
 * the two shipped layout files into a temporary folder, installs a process-wide language from the
 * resource folder for the menu texts, and places a dialog holding the field at a fixed position;
 * TearDown removes the language again. Open builds a keyboard over that folder with a stored
 * layout name and a callback that records every layout name handed back for storing, binds it to
 * the field and shows its window.
 */
#include "gui/widgets/VirtualKeyboard.h"

#include "core/settings/IniFile.h"
#include "core/settings/Language.h"
#include "core/settings/Options.h"
#include "gui/widgets/StealthEdit.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

#include <gtest/gtest.h>

namespace {

const QString kResources = QStringLiteral(KORVANE_RESOURCES_DIR "/");

// A form with a protected field, a layouts folder with the shipped layouts, and the menu
// texts from the shipped language files.
class VirtualKeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT in SetUp skips the test body, so no test runs without both layout files.
        ASSERT_TRUE(FDir.isValid());
        for (const char* name : {"English.ini", "German.ini"})
            ASSERT_TRUE(QFile::copy(kResources + QStringLiteral("Layouts/") + QLatin1String(name),
                                    FDir.filePath(QLatin1String(name))));
        kv::SetLanguage(std::make_shared<kv::TLanguage>(kResources + QStringLiteral("Language/")));
        FTarget = new kv::TStealthEdit(&FForm);
        auto* layout = new QVBoxLayout(&FForm);
        layout->addWidget(FTarget);
        // Away from the screen's edges, so the keyboard is placed exactly below the field.
        FForm.setGeometry(250, 100, 300, 80);
        FForm.show();
    }
    void TearDown() override { kv::SetLanguage(nullptr); }

    // The stored name may differ in case from the file name; the tests pass "english.ini" for
    // "English.ini".
    std::unique_ptr<kv::TVirtualKeyboard> Open(const QString& stored, bool global = false) {
        auto keyboard = std::make_unique<kv::TVirtualKeyboard>(
            &FForm, global, Folder(), stored, [this](const QString& fileName) { FStored.append(fileName); });
        keyboard->SetTarget(FTarget);
        keyboard->Window()->show();
        return keyboard;
    }
    QString Folder() const { return FDir.path() + QLatin1Char('/'); }

    // EXPECT rather than ASSERT because gtest's ASSERT macros cannot be used in a function that
    // returns a value; a missing key is reported and null is returned.
    static QPushButton* Key(kv::TVirtualKeyboard& keyboard, const QString& name) {
        auto* key = keyboard.Window()->findChild<QPushButton*>(name);
        EXPECT_NE(key, nullptr) << qPrintable(name);
        return key;
    }
    static void Click(kv::TVirtualKeyboard& keyboard, const QString& name) {
        QTest::mouseClick(Key(keyboard, name), Qt::LeftButton);
    }
    // Keys are named btnKey followed by their number in the layout.
    static QString Caption(kv::TVirtualKeyboard& keyboard, int number) {
        return Key(keyboard, QStringLiteral("btnKey%1").arg(number))->text();
    }
    static QList<QAction*> LanguageEntries(kv::TVirtualKeyboard& keyboard) {
        return keyboard.Window()->findChild<QMenu*>(QStringLiteral("mnuLanguage"))->actions();
    }

    QTemporaryDir FDir;
    QDialog FForm;
    kv::TStealthEdit* FTarget = nullptr;
    QStringList FStored;
};

TEST_F(VirtualKeyboardTest, RefusesAnOwnerThatIsNoWindowAndAMissingTarget) {
    QWidget child(&FForm);
    // Both a child widget, which is no window, and a null owner must be refused with
    // std::invalid_argument.
    EXPECT_THROW(kv::TVirtualKeyboard(&child, false, Folder(), QStringLiteral("english.ini")), std::invalid_argument);
    EXPECT_THROW(kv::TVirtualKeyboard(nullptr, false, Folder(), QStringLiteral("english.ini")), std::invalid_argument);
    kv::TVirtualKeyboard keyboard(&FForm, false, Folder(), QStringLiteral("english.ini"));
    // Execute also refuses a null target.
    EXPECT_THROW(keyboard.Execute(nullptr), std::invalid_argument);
}

TEST_F(VirtualKeyboardTest, ShiftActsForOneKeyAndCapsOnlyOnLetters) {
    auto keyboard = Open(QStringLiteral("english.ini"));
    EXPECT_EQ(Caption(*keyboard, 27), QStringLiteral("a"));
    Click(*keyboard, QStringLiteral("btnLShift"));
    EXPECT_EQ(Caption(*keyboard, 27), QStringLiteral("A"));
    // With Shift on, digit key 2 shows its shifted sign.
    EXPECT_EQ(Caption(*keyboard, 2), QStringLiteral("!"));
    // Typing one key turns Shift off again and the captions return to lower case.
    Click(*keyboard, QStringLiteral("btnKey27"));
    EXPECT_FALSE(keyboard->ShiftOn());
    EXPECT_EQ(Caption(*keyboard, 27), QStringLiteral("a"));

    Click(*keyboard, QStringLiteral("btnCapsLock"));
    Click(*keyboard, QStringLiteral("btnKey27"));
    Click(*keyboard, QStringLiteral("btnKey2"));
    EXPECT_TRUE(keyboard->CapsOn()) << "Caps Lock stays on";
    // Shift and Caps together: the letter falls back to lower case, the digit shifts.
    Click(*keyboard, QStringLiteral("btnRShift"));
    Click(*keyboard, QStringLiteral("btnKey27"));
    Click(*keyboard, QStringLiteral("btnRShift"));
    Click(*keyboard, QStringLiteral("btnKey2"));
    Click(*keyboard, QStringLiteral("btnSpace"));
    Click(*keyboard, QStringLiteral("btnTab"));
    // Trace: Shift+a gives 'A'; with Caps, a gives 'A' and 2 gives '1' (Caps touches letters
    // only); Shift with Caps gives 'a' and '!'; Space adds ' '; Tab adds nothing, so six
    // characters in all.
    EXPECT_EQ(FTarget->Pass(), QStringLiteral("AA1a! "));
    EXPECT_EQ(FTarget->text(), QStringLiteral("******"));
    EXPECT_EQ(FTarget->cursorPosition(), 6);

    // Backspace removes the last character of the secret.
    Click(*keyboard, QStringLiteral("btnBackSpace"));
    EXPECT_EQ(FTarget->Pass(), QStringLiteral("AA1a!"));
}

TEST_F(VirtualKeyboardTest, StateKeysShowTheirCaptionInTheHighlightColour) {
    auto keyboard = Open(QStringLiteral("english.ini"));
    QPushButton* shift = Key(*keyboard, QStringLiteral("btnLShift"));
    const QColor highlight = keyboard->Window()->palette().color(QPalette::Highlight);
    EXPECT_NE(shift->palette().color(QPalette::ButtonText), highlight);
    Click(*keyboard, QStringLiteral("btnLShift"));
    EXPECT_EQ(shift->palette().color(QPalette::ButtonText), highlight);
    // Both Shift keys share one state, so pressing the left one highlights the right one too.
    EXPECT_EQ(Key(*keyboard, QStringLiteral("btnRShift"))->palette().color(QPalette::ButtonText), highlight);
    EXPECT_NE(Key(*keyboard, QStringLiteral("btnCapsLock"))->palette().color(QPalette::ButtonText), highlight);
}

TEST_F(VirtualKeyboardTest, AmpersandIsDoubledOnTheKeyAndTypedOnce) {
    auto keyboard = Open(QStringLiteral("english.ini"));
    Click(*keyboard, QStringLiteral("btnLShift"));
    // QPushButton treats a single '&' as a mnemonic marker, so "&&" is needed to display one
    // ampersand.
    EXPECT_EQ(Caption(*keyboard, 8), QStringLiteral("&&"));
    Click(*keyboard, QStringLiteral("btnKey8"));
    EXPECT_EQ(FTarget->Pass(), QStringLiteral("&"));
}

TEST_F(VirtualKeyboardTest, StopsAtTheTargetsMaxLength) {
    FTarget->SetMaxLength(2);
    auto keyboard = Open(QStringLiteral("english.ini"));
    for (int i = 0; i < 3; ++i)
        Click(*keyboard, QStringLiteral("btnKey14"));
    // The limit of 2 stops the third 'q'.
    EXPECT_EQ(FTarget->Pass(), QStringLiteral("qq"));
}

TEST_F(VirtualKeyboardTest, LanguageMenuChoosesTheLayout) {
    auto keyboard = Open(QStringLiteral("german.ini"));
    // The stored "german.ini" is resolved to the file "German.ini" in the folder.
    EXPECT_EQ(keyboard->LayoutFileName(), QStringLiteral("German.ini"));
    EXPECT_EQ(Caption(*keyboard, 19), QStringLiteral("z"));
    EXPECT_EQ(Key(*keyboard, QStringLiteral("btnBackSpace"))->text(), QString::fromUtf8("Rück"));

    const QList<QAction*> entries = LanguageEntries(*keyboard);
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->text(), QStringLiteral("English (US QWERTY)"));
    EXPECT_EQ(entries[1]->text(), QStringLiteral("German (QWERTZ)"));
    EXPECT_FALSE(entries[0]->isChecked());
    EXPECT_TRUE(entries[1]->isChecked());

    Click(*keyboard, QStringLiteral("btnLShift"));
    Click(*keyboard, QStringLiteral("btnCapsLock"));
    // Choosing another layout turns off both Shift and Caps Lock.
    entries[0]->trigger();
    EXPECT_FALSE(keyboard->ShiftOn());
    EXPECT_FALSE(keyboard->CapsOn());
    EXPECT_TRUE(entries[0]->isChecked());
    EXPECT_FALSE(entries[1]->isChecked());
    EXPECT_EQ(Caption(*keyboard, 19), QStringLiteral("y"));
    EXPECT_EQ(Key(*keyboard, QStringLiteral("btnBackSpace"))->text(), QStringLiteral("Backspace"));

    keyboard->Window()->reject();
    // After closing, the callback has been called once, with the layout chosen last.
    EXPECT_EQ(FStored, QStringList({"English.ini"}));
}

TEST_F(VirtualKeyboardTest, MenusComeFromTheLanguageFile) {
    auto keyboard = Open(QStringLiteral("english.ini"));
    EXPECT_EQ(keyboard->Window()->findChild<QMenu*>(QStringLiteral("mnuFile"))->title(), QStringLiteral("&File"));
    EXPECT_EQ(keyboard->Window()->findChild<QMenu*>(QStringLiteral("mnuLanguage"))->title(),
              QStringLiteral("Language"));
    QAction* close = keyboard->Window()->findChild<QAction*>(QStringLiteral("actClose"));
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->text(), QStringLiteral("Close"));
    // The Close action hides the window with a Rejected result.
    close->trigger();
    EXPECT_FALSE(keyboard->Window()->isVisible());
    EXPECT_EQ(keyboard->Window()->result(), QDialog::Rejected);
}

TEST_F(VirtualKeyboardTest, MissingOrBrokenStoredLayoutUsesTheDefault) {
    QFile broken(FDir.filePath(QStringLiteral("Broken.ini")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // A layout file whose Buttons section holds only one key.
    broken.write("[Common]\nLanguage=Broken\n[Buttons]\n1=abc\n");
    broken.close();
    // "Klingon.ini" does not exist in the folder; each stored name must lead to the English
    // layout.
    for (const QString& stored : {QStringLiteral("Klingon.ini"), QStringLiteral("Broken.ini")}) {
        auto keyboard = Open(stored);
        EXPECT_EQ(keyboard->LayoutFileName(), QStringLiteral("English.ini")) << qPrintable(stored);
        EXPECT_EQ(Caption(*keyboard, 1), QStringLiteral("`"));
        // The broken file is listed but cannot be chosen.
        const QList<QAction*> entries = LanguageEntries(*keyboard);
        ASSERT_EQ(entries.size(), 3);
        EXPECT_EQ(entries[0]->text(), QStringLiteral("Broken.ini"));
        EXPECT_FALSE(entries[0]->isEnabled());
        keyboard->Window()->reject();
    }
    // Each of the two closed keyboards stored the English layout it fell back to.
    EXPECT_EQ(FStored, QStringList({"English.ini", "English.ini"}));
}

TEST_F(VirtualKeyboardTest, ExecuteOpensBelowTheTargetAndEnterGivesOk) {
    kv::TVirtualKeyboard keyboard(&FForm, false, Folder(), QStringLiteral("english.ini"),
                                  [this](const QString& fileName) { FStored.append(fileName); });
    QRect placed;
    // The modal loop runs until a key closes it: the on-screen Enter key first, then the
    // physical Enter and Escape keys.
    auto closeWith = [&](const std::function<void()>& action) {
        // The zero timer fires inside Execute's modal loop: it records where the window was
        // placed, types one 'q', then runs the closing action.
        QTimer::singleShot(0, [&, action] {
            placed = keyboard.Window()->frameGeometry();
            Click(keyboard, QStringLiteral("btnKey14"));
            action();
        });
        return keyboard.Execute(FTarget);
    };
    EXPECT_EQ(closeWith([&] { Click(keyboard, QStringLiteral("btnEnter")); }), QDialog::Accepted);
    const QRect target(FTarget->mapToGlobal(QPoint(0, 0)), FTarget->size());
    // QRect::bottom() is top + height - 1, so bottom() + 1 is the first row below the field.
    EXPECT_EQ(placed.top(), target.bottom() + 1);
    // Centred on the field, give or take the window frame.
    EXPECT_LE(qAbs(placed.center().x() - target.center().x()), 3);

    EXPECT_EQ(closeWith([&] { QTest::keyClick(keyboard.Window(), Qt::Key_Return); }), QDialog::Accepted);
    EXPECT_EQ(closeWith([&] { QTest::keyClick(keyboard.Window(), Qt::Key_Escape); }), QDialog::Rejected);
    // Each of the three runs typed one 'q' before closing, whether by Enter or by Escape.
    EXPECT_EQ(FTarget->Pass(), QStringLiteral("qqq"));
    // Every Execute run stores the layout once when it ends.
    EXPECT_EQ(FStored, QStringList({"English.ini", "English.ini", "English.ini"}));
}

TEST_F(VirtualKeyboardTest, StoresTheLayoutInTheAccountOptionsAtOnce) {
    kv::TFolders folders;
    folders.Resources = kResources;
    kv::TOptions options(folders);
    const QString settingsFile = FDir.filePath(QStringLiteral("account.ini"));
    kv::TVirtualKeyboard keyboard(&FForm, false, Folder(), options.VirtualKeyboardLayoutFileName,
                                  kv::TVirtualKeyboard::StoreInOptions(options, settingsFile));
    keyboard.Window()->show();
    keyboard.SelectLayout(QStringLiteral("German.ini"));
    keyboard.Window()->reject();
    EXPECT_EQ(options.VirtualKeyboardLayoutFileName, QStringLiteral("German.ini"));
    kv::TIniFile saved;
    ASSERT_TRUE(saved.Load(settingsFile));
    // The saved file keeps the name under section VirtualKeyboard, key
    // VirtualKeyboardLayoutFileName.
    EXPECT_EQ(saved.ReadString(QStringLiteral("VirtualKeyboard"), QStringLiteral("VirtualKeyboardLayoutFileName")),
              QStringLiteral("German.ini"));
}

} // namespace
