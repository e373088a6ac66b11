/*
 * Checks the message-box layer in two modes. In scripted mode each box takes the next queued
 * answer, or a negative one when the queue is empty, and is recorded with its kind, caption and
 * text. In real mode a box or waiting window is actually shown and nothing is recorded. The
 * fixture empties the script before and after each test, so queued answers and records never carry
 * over. Tests that switch scripting off turn it back on before their checks.
 */
#include "gui/widgets/QXDialogs.h"

#include "core/settings/Language.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using kv::QXDialogs::TDialogKind;

class QXDialogsTest : public ::testing::Test {
protected:
    void SetUp() override { kv::QXDialogs::ResetScript(); }
    void TearDown() override { kv::QXDialogs::ResetScript(); }
};

TEST_F(QXDialogsTest, ScriptedAnswersAreTakenInOrderAndEveryBoxIsRecorded) {
    kv::QXDialogs::ScriptAnswer(true);
    kv::QXDialogs::ScriptAnswer(false);
    // This third answer goes to the Error box: an error box takes an answer from the queue just as
    // a question does, which is why PendingAnswers reaches 0.
    kv::QXDialogs::ScriptAnswer(true);
    kv::QXDialogs::ScriptAnswer(true, QStringLiteral("secret"));
    kv::QXDialogs::ScriptAnswer(true, QStringLiteral("typed"));
    // Only this answer's no matters for the second input box; its Accepted is checked, its text is
    // not.
    kv::QXDialogs::ScriptAnswer(false, QStringLiteral("ignored"));

    EXPECT_TRUE(kv::QXDialogs::Question(QStringLiteral("Delete?")));
    EXPECT_FALSE(kv::QXDialogs::WarningQuestion(QStringLiteral("Really?")));
    kv::QXDialogs::Error(QStringLiteral("Broken"));
    // The password prompt and input box take their caption as the first argument; the plain boxes
    // are recorded with Korvane.
    const auto password = kv::QXDialogs::PasswordPrompt(QStringLiteral("Master password"), QStringLiteral("Enter:"));
    EXPECT_TRUE(password.Accepted);
    EXPECT_EQ(password.Text, QStringLiteral("secret"));
    const auto input = kv::QXDialogs::InputBox(QStringLiteral("Korvane"), QStringLiteral("Name:"), QStringLiteral("x"));
    EXPECT_EQ(input.Text, QStringLiteral("typed"));
    EXPECT_FALSE(kv::QXDialogs::InputBox(QStringLiteral("Korvane"), QStringLiteral("Hint:")).Accepted);
    EXPECT_EQ(kv::QXDialogs::PendingAnswers(), 0);

    const QList<kv::QXDialogs::TShownDialog> shown = kv::QXDialogs::TakeShown();
    const struct {
        TDialogKind Kind;
        QString Caption;
        QString Text;
    } expected[] = {
        {TDialogKind::dkQuestion, QStringLiteral("Korvane"), QStringLiteral("Delete?")},
        {TDialogKind::dkWarningQuestion, QStringLiteral("Korvane"), QStringLiteral("Really?")},
        {TDialogKind::dkError, QStringLiteral("Korvane"), QStringLiteral("Broken")},
        {TDialogKind::dkPassword, QStringLiteral("Master password"), QStringLiteral("Enter:")},
        {TDialogKind::dkInput, QStringLiteral("Korvane"), QStringLiteral("Name:")},
        {TDialogKind::dkInput, QStringLiteral("Korvane"), QStringLiteral("Hint:")},
    };
    ASSERT_EQ(shown.size(), std::size(expected));
    for (qsizetype i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].Kind, expected[i].Kind) << i;
        EXPECT_EQ(shown[i].Caption, expected[i].Caption) << i;
        EXPECT_EQ(shown[i].Text, expected[i].Text) << i;
    }
    // TakeShown empties the record, so a second call finds nothing.
    EXPECT_TRUE(kv::QXDialogs::TakeShown().isEmpty());
}

TEST_F(QXDialogsTest, UnansweredBoxesGetANegativeAnswerWithoutBlocking) {
    // With the queue empty, a question answers no and a password prompt comes back not accepted
    // with empty text; no box waits for input.
    EXPECT_FALSE(kv::QXDialogs::Question(QStringLiteral("Q")));
    kv::QXDialogs::Plain(QStringLiteral("P"));
    kv::QXDialogs::Warning(QStringLiteral("W"));
    kv::QXDialogs::Information(QStringLiteral("I"));
    const auto password = kv::QXDialogs::PasswordPrompt(QStringLiteral("C"), QStringLiteral("P"));
    EXPECT_FALSE(password.Accepted);
    EXPECT_TRUE(password.Text.isEmpty());
    QList<TDialogKind> kinds;
    for (const auto& box : kv::QXDialogs::TakeShown())
        kinds.append(box.Kind);
    EXPECT_EQ(kinds, (QList<TDialogKind>{TDialogKind::dkQuestion, TDialogKind::dkPlain, TDialogKind::dkWarning,
                                         TDialogKind::dkInformation, TDialogKind::dkPassword}));
}

TEST_F(QXDialogsTest, WaitingWindowIsRecordedAndClosedByItsOwner) {
    {
        auto wait = kv::QXDialogs::ShowWait(QStringLiteral("Deleting..."));
        ASSERT_NE(wait, nullptr);
        EXPECT_EQ(wait->Text(), QStringLiteral("Deleting..."));
        // Not modal, so it does not block the test while it is up.
        EXPECT_FALSE(wait->isModal());
        // A waiting window takes no answer: a queued one stays for the next box.
        kv::QXDialogs::ScriptAnswer(true);
        wait->SetText(QStringLiteral("Almost done"));
        EXPECT_EQ(wait->Text(), QStringLiteral("Almost done"));
    }
    // After the scope the waiting window is gone and the queued answer is still pending; TearDown
    // clears it.
    EXPECT_EQ(kv::QXDialogs::PendingAnswers(), 1);
    const auto shown = kv::QXDialogs::TakeShown();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].Kind, TDialogKind::dkWait);
    EXPECT_EQ(shown[0].Caption, QStringLiteral("Korvane"));
}

TEST_F(QXDialogsTest, WaitingWindowIsShownWhenNotScripted) {
    // Switched back at once, so only this one window is real, and the checks and later tests run
    // scripted again.
    kv::QXDialogs::SetScripted(false);
    auto wait = kv::QXDialogs::ShowWait(QStringLiteral("Working"));
    kv::QXDialogs::SetScripted(true);
    EXPECT_TRUE(wait->isVisible());
    EXPECT_EQ(wait->windowTitle(), QStringLiteral("Korvane"));
    wait->close();
    EXPECT_FALSE(wait->isVisible());
    // A real window is not recorded.
    EXPECT_TRUE(kv::QXDialogs::TakeShown().isEmpty());
}

TEST_F(QXDialogsTest, RealQuestionBoxHasTheAppTitleAndTranslatedButtons) {
    // The fixture language folder, in German, gives the buttons their texts.
    auto language = std::make_shared<kv::TLanguage>(QStringLiteral(KORVANE_FIXTURES_DIR "/language"));
    language->SetCurrentLanguage(QStringLiteral("deu.lng"));
    kv::SetLanguage(language);
    kv::QXDialogs::SetScripted(false);
    QStringList buttons;
    QString title;
    // Answers the box from inside its event loop, as a user would.
    QTimer clicker;
    // Polls every 10 ms. The first tick that finds a visible box stops the timer, so the box is
    // handled once.
    clicker.setInterval(10);
    QObject::connect(&clicker, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (!box || !box->isVisible())
                continue;
            clicker.stop();
            title = box->windowTitle();
            for (QAbstractButton* button : box->buttons())
                buttons.append(button->text());
            QAbstractButton* yes = nullptr;
            for (QAbstractButton* button : box->buttons()) {
                if (button->text() == QStringLiteral("Ja"))
                    yes = button;
            }
            if (yes)
                yes->click();
            else
                box->reject(); // never leave the test waiting on a box
            return;
        }
    });
    clicker.start();
    const bool yes = kv::QXDialogs::Question(QStringLiteral("Sure?"));
    // Scripting and the language are restored as soon as the box has closed, before any check.
    kv::QXDialogs::SetScripted(true);
    kv::SetLanguage(nullptr);
    EXPECT_TRUE(yes);
    EXPECT_EQ(title, QStringLiteral("Korvane"));
    // Sorted so the check does not depend on the order in which the box lays out its buttons.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Ja"), QStringLiteral("Nein")}));
    EXPECT_TRUE(kv::QXDialogs::TakeShown().isEmpty());
}

} // namespace
