#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class QLabel;

namespace kv {

// The message boxes and small prompts of the program. Every modal box goes through here, so
// a test can answer it in advance: while answers are scripted nothing is shown, each box
// takes the next scripted answer and is recorded (kind, caption, text).
namespace QXDialogs {

enum class TDialogKind {
    dkQuestion,        // yes/no, question icon
    dkWarningQuestion, // yes/no, warning icon
    dkPlain,           // OK only, no icon
    dkError,
    dkWarning,
    dkInformation,
    dkPassword, // masked one-line prompt
    dkInput,    // one-line prompt
    dkWait,     // the non-modal waiting window
};

// What a box was asked to show.
struct TShownDialog {
    TDialogKind Kind = TDialogKind::dkPlain;
    QString Caption;
    QString Text;
};

// The answer of a box: Accepted is yes/OK; Text is what a prompt returns.
struct TDialogAnswer {
    bool Accepted = false;
    QString Text;
    bool Biometric = false; // the password prompt's biometric button was pressed
};

// The caption of every message box: the application title.
QString ApplicationTitle();

// True for yes.
bool Question(const QString& text, QWidget* parent = nullptr);
bool WarningQuestion(const QString& text, QWidget* parent = nullptr);
// A warning with the buttons `retry` (the default, also Escape) and `discard`: true for retry.
// Scripted, it is a dkWarningQuestion and an accepted answer means retry.
bool RetryOrDiscard(const QString& text, const QString& retry, const QString& discard, QWidget* parent = nullptr);
// An error with the buttons Abort, Retry (the default) and Ignore; Escape aborts. Scripted, it is
// a dkError whose answer's Text "retry" or "ignore" picks that button; anything else aborts.
enum class TAbortRetryIgnore { ariAbort, ariRetry, ariIgnore };
TAbortRetryIgnore AbortRetryIgnore(const QString& text, QWidget* parent = nullptr);
void Plain(const QString& text, QWidget* parent = nullptr);
void Error(const QString& text, QWidget* parent = nullptr);
void Warning(const QString& text, QWidget* parent = nullptr);
void Information(const QString& text, QWidget* parent = nullptr);
// An information box that stays in front of every window, for a message about another
// program's window (the program's own windows may be hidden).
void InformationOnTop(const QString& text);
// The same with a second button beside OK; true when that one was pressed (scripted: accepted).
bool InformationOnTopWithButton(const QString& text, const QString& button);

// A question with the buttons yes, no, yes to all and no to all (question icon).
// Scripted, it is a dkQuestion: Accepted is a yes, the answer's Text "all" makes it "to all".
enum class TAllAnswer { aaYes, aaNo, aaYesToAll, aaNoToAll };
TAllAnswer QuestionWithAll(const QString& text, QWidget* parent = nullptr);

// A masked one-line prompt. Accepted when OK was pressed; Text is the typed text (also when
// the biometric button, offered on request, ended the prompt).
TDialogAnswer PasswordPrompt(const QString& caption, const QString& prompt, QWidget* parent = nullptr,
                             bool offerBiometric = false);
// A one-line prompt starting with `text`.
TDialogAnswer InputBox(const QString& caption, const QString& prompt, const QString& text = QString(),
                       QWidget* parent = nullptr);

// A non-modal window shown while long work runs; it disappears when the object is destroyed
// or Close() is called. Shows its text at once (the events are processed once).
class TWaitWindow : public QWidget {
    Q_OBJECT
public:
    explicit TWaitWindow(const QString& text, QWidget* parent = nullptr);
    void SetText(const QString& text);
    QString Text() const;

private:
    QLabel* FLabel;
};

// Shows the waiting window with `text` ("Global"/"msgWait" when empty). While answers are
// scripted the window is created hidden and recorded.
std::unique_ptr<TWaitWindow> ShowWait(const QString& text = QString(), QWidget* parent = nullptr);

// --- answering in advance (tests) ---

// Queues the answer of the next box and turns scripting on.
void ScriptAnswer(bool accepted, const QString& text = QString());
void ScriptAnswer(const TDialogAnswer& answer);
// Scripting on without queued answers: a box then gets a negative answer (no, cancel).
void SetScripted(bool scripted);
bool Scripted();
// The boxes recorded since the last call, oldest first; clears the record.
QList<TShownDialog> TakeShown();
// Queued answers not yet used.
int PendingAnswers();
// Drops the queued answers and the record; scripting stays as set.
void ResetScript();

} // namespace QXDialogs
} // namespace kv
