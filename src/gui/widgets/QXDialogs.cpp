/*
 * Shows the program's message boxes, questions, text and password prompts and a waiting window,
 * each with button texts from the language file's "Global" section. Every entry point first asks a
 * process-wide script. While scripting is on, a box is not shown but recorded with its kind,
 * caption and text, and its answer is taken from a queue that ScriptAnswer fills. The caller then
 * reads what was shown with TakeShown, and how many answers remain with PendingAnswers.
 */
#include "gui/widgets/QXDialogs.h"

#include "core/settings/Language.h"
#include "gui/skins/SkinLoader.h"
#include "gui/widgets/StealthEdit.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QVBoxLayout>

#include <deque>

namespace kv::QXDialogs {
namespace {

// Scripting counts as on while Scripted is set or any answer is still queued. Answers are used
// first in, first out, and Shown collects every box met while scripting.
struct TScript {
    bool Scripted = false;
    std::deque<TDialogAnswer> Answers;
    QList<TShownDialog> Shown;
};

// Boxes are shown on the user-interface thread only, so the script needs no lock.
TScript& Script() {
    // One instance for the whole process, made on first use.
    static TScript script;
    return script;
}

// Takes the scripted answer for a box when scripting is on. False: show the box for real.
bool TakeScripted(TDialogKind kind, const QString& caption, const QString& text, TDialogAnswer& answer) {
    TScript& script = Script();
    // This test means SetScripted(false) does not stop scripting while answers remain queued.
    if (!script.Scripted && script.Answers.empty())
        return false;
    script.Shown.append({kind, caption, text});
    if (!script.Answers.empty()) {
        answer = script.Answers.front();
        script.Answers.pop_front();
    } else {
        // Scripted but out of answers: the box gets a default-constructed answer instead of being
        // shown.
        answer = TDialogAnswer();
    }
    return true;
}

// A button text from "Global", with a plain English text when the language files lack it,
// so that a box can always be answered.
QString ButtonText(const char* key, const char* fallback) {
    const QString text = GetText(QStringLiteral("Global"), QLatin1String(key));
    // A missing key gives the marker, so a missing "strRetry", for example, gives a button that
    // reads "Retry".
    return text == TLanguage::ErrorMarker ? QLatin1String(fallback) : text;
}

bool ShowBox(TDialogKind kind, const QString& text, QWidget* parent, bool onTop = false) {
    TDialogAnswer answer;
    if (TakeScripted(kind, ApplicationTitle(), text, answer))
        return answer.Accepted;

    // The real box is built anew on every call and freed on return.
    QMessageBox box(parent);
    if (onTop) {
        // Shown over another program's window: it must come up in front and take the keys.
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
        // Runs once exec has started the box's event loop, when the window exists and can be
        // raised and activated.
        QTimer::singleShot(0, &box, [&box] {
            box.raise();
            box.activateWindow();
        });
    }
    box.setWindowTitle(ApplicationTitle());
    box.setText(text);
    QPushButton* yes = nullptr;
    switch (kind) {
    case TDialogKind::dkQuestion:
    case TDialogKind::dkWarningQuestion: {
        box.setIcon(kind == TDialogKind::dkQuestion ? QMessageBox::Question : QMessageBox::Warning);
        yes = box.addButton(ButtonText("strYes", "Yes"), QMessageBox::YesRole);
        QPushButton* no = box.addButton(ButtonText("strNo", "No"), QMessageBox::NoRole);
        box.setDefaultButton(yes);
        // Escape and closing the window count as No.
        box.setEscapeButton(no);
        break;
    }
    default: {
        box.setIcon(kind == TDialogKind::dkError         ? QMessageBox::Critical
                    : kind == TDialogKind::dkWarning     ? QMessageBox::Warning
                    : kind == TDialogKind::dkInformation ? QMessageBox::Information
                                                         : QMessageBox::NoIcon);
        QPushButton* ok = box.addButton(ButtonText("strOK", "OK"), QMessageBox::AcceptRole);
        box.setDefaultButton(ok);
        // The single OK button also answers Escape and closing.
        box.setEscapeButton(ok);
        break;
    }
    }
    box.exec();
    // yes stays null for the OK-only kinds, so they always return false; a question returns true
    // only for Yes.
    return yes && box.clickedButton() == yes;
}

// A warning question with two buttons of its own; true for the first (also the default).
bool ShowTwoButtonBox(const QString& text, const QString& first, const QString& second, QWidget* parent) {
    TDialogAnswer answer;
    if (TakeScripted(TDialogKind::dkWarningQuestion, ApplicationTitle(), text, answer))
        return answer.Accepted;
    QMessageBox box(parent);
    box.setWindowTitle(ApplicationTitle());
    box.setText(text);
    box.setIcon(QMessageBox::Warning);
    QPushButton* one = box.addButton(first, QMessageBox::AcceptRole);
    QPushButton* two = box.addButton(second, QMessageBox::DestructiveRole);
    box.setDefaultButton(one);
    // Escape and closing pick the first button, so only a click on the second returns false.
    box.setEscapeButton(one);
    box.exec();
    return box.clickedButton() != two;
}

TDialogAnswer ShowPrompt(TDialogKind kind, const QString& caption, const QString& prompt, const QString& text,
                         QWidget* parent, bool offerBiometric) {
    TDialogAnswer answer;
    // A scripted prompt returns the queued answer whole, text and biometric flag included; the
    // record keeps the prompt as its text.
    if (TakeScripted(kind, caption, prompt, answer))
        return answer;

    QDialog dialog(parent);
    dialog.setWindowTitle(caption);
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(prompt, &dialog);
    // A password goes into the protected field, whose window text holds only asterisks.
    TStealthEdit* stealth = kind == TDialogKind::dkPassword ? new TStealthEdit(&dialog) : nullptr;
    // A password field starts empty: the given text fills only the plain input field.
    QLineEdit* edit = stealth ? stealth : new QLineEdit(text, &dialog);
    edit->setObjectName(QStringLiteral("edtText"));
    label->setBuddy(edit);
    layout->addWidget(label);
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* ok = buttons->addButton(ButtonText("strOK", "OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(ButtonText("strCancel", "Cancel"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    // Stays false unless the fingerprint button closes the dialog.
    bool biometric = false;
    if (offerBiometric) {
        QPushButton* bio = buttons->addButton(ButtonText("strBiometric", "Fingerprint"), QDialogButtonBox::ActionRole);
        SetSkinPicture(bio, QStringLiteral("frmLogin_Biometric"));
        // The fingerprint button accepts the dialog but marks the answer, so the caller can tell
        // it from OK; the typed text is returned too.
        QObject::connect(bio, &QPushButton::clicked, &dialog, [&dialog, &biometric] {
            biometric = true;
            dialog.accept();
        });
    }
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // The cursor starts in the field, so typing can begin at once.
    edit->setFocus();

    answer.Accepted = dialog.exec() == QDialog::Accepted;
    answer.Biometric = biometric;
    // Cancel always gives empty text, whatever was typed.
    answer.Text = answer.Accepted ? (stealth ? stealth->Pass() : edit->text()) : QString();
    // The protected field is emptied once its text is taken, before the dialog is destroyed.
    if (stealth)
        stealth->Clear();
    return answer;
}

} // namespace

QString ApplicationTitle() {
    // The caption of every box except the prompts, which take the caller's own caption.
    return TLanguage::HostApp;
}

bool Question(const QString& text, QWidget* parent) {
    return ShowBox(TDialogKind::dkQuestion, text, parent);
}

bool WarningQuestion(const QString& text, QWidget* parent) {
    return ShowBox(TDialogKind::dkWarningQuestion, text, parent);
}

bool RetryOrDiscard(const QString& text, const QString& retry, const QString& discard, QWidget* parent) {
    return ShowTwoButtonBox(text, retry, discard, parent);
}

TAbortRetryIgnore AbortRetryIgnore(const QString& text, QWidget* parent) {
    TDialogAnswer answer;
    if (TakeScripted(TDialogKind::dkError, ApplicationTitle(), text, answer)) {
        // Scripted answers choose by text: "retry", "ignore", and anything else aborts.
        if (answer.Text == QLatin1String("retry"))
            return TAbortRetryIgnore::ariRetry;
        return answer.Text == QLatin1String("ignore") ? TAbortRetryIgnore::ariIgnore : TAbortRetryIgnore::ariAbort;
    }
    QMessageBox box(parent);
    box.setWindowTitle(ApplicationTitle());
    box.setText(text);
    box.setIcon(QMessageBox::Critical);
    QPushButton* abort = box.addButton(ButtonText("strAbort", "Abort"), QMessageBox::RejectRole);
    QPushButton* retry = box.addButton(ButtonText("strRetry", "Retry"), QMessageBox::AcceptRole);
    QPushButton* ignore = box.addButton(ButtonText("strIgnore", "Ignore"), QMessageBox::ActionRole);
    box.setDefaultButton(retry);
    // Escape and closing abort.
    box.setEscapeButton(abort);
    box.exec();
    if (box.clickedButton() == retry)
        return TAbortRetryIgnore::ariRetry;
    return box.clickedButton() == ignore ? TAbortRetryIgnore::ariIgnore : TAbortRetryIgnore::ariAbort;
}

void Plain(const QString& text, QWidget* parent) {
    ShowBox(TDialogKind::dkPlain, text, parent);
}

void Error(const QString& text, QWidget* parent) {
    ShowBox(TDialogKind::dkError, text, parent);
}

void Warning(const QString& text, QWidget* parent) {
    ShowBox(TDialogKind::dkWarning, text, parent);
}

bool InformationOnTopWithButton(const QString& text, const QString& button) {
    TDialogAnswer answer;
    if (TakeScripted(TDialogKind::dkInformation, ApplicationTitle(), text, answer))
        return answer.Accepted;
    // No parent: the box stands on its own, above other windows.
    QMessageBox box;
    box.setWindowTitle(ApplicationTitle());
    box.setText(text);
    box.setIcon(QMessageBox::Information);
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
    QPushButton* ok = box.addButton(ButtonText("strOK", "OK"), QMessageBox::AcceptRole);
    QPushButton* extra = box.addButton(button, QMessageBox::ActionRole);
    box.setDefaultButton(ok);
    box.setEscapeButton(ok);
    QTimer::singleShot(0, &box, [&box] {
        box.raise();
        box.activateWindow();
    });
    box.exec();
    // True only for the caller's extra button; OK, Escape and closing give false.
    return box.clickedButton() == extra;
}

void InformationOnTop(const QString& text) {
    ShowBox(TDialogKind::dkInformation, text, nullptr, true);
}

void Information(const QString& text, QWidget* parent) {
    ShowBox(TDialogKind::dkInformation, text, parent);
}

TAllAnswer QuestionWithAll(const QString& text, QWidget* parent) {
    TDialogAnswer answer;
    // Maps the two choices to the four answers; for example, yes with all gives aaYesToAll.
    const auto pick = [](bool yes, bool all) {
        if (all)
            return yes ? TAllAnswer::aaYesToAll : TAllAnswer::aaNoToAll;
        return yes ? TAllAnswer::aaYes : TAllAnswer::aaNo;
    };
    if (TakeScripted(TDialogKind::dkQuestion, ApplicationTitle(), text, answer))
        return pick(answer.Accepted, answer.Text == QLatin1String("all"));
    QMessageBox box(parent);
    box.setWindowTitle(ApplicationTitle());
    box.setText(text);
    box.setIcon(QMessageBox::Question);
    QPushButton* yes = box.addButton(ButtonText("strYes", "Yes"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(ButtonText("strNo", "No"), QMessageBox::NoRole);
    QPushButton* yesAll = box.addButton(ButtonText("strYesToAll", "Yes to all"), QMessageBox::YesRole);
    QPushButton* noAll = box.addButton(ButtonText("strNoToAll", "No to all"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    // Escape and closing give aaNo.
    box.setEscapeButton(no);
    box.exec();
    const QAbstractButton* clicked = box.clickedButton();
    return pick(clicked == yes || clicked == yesAll, clicked == yesAll || clicked == noAll);
}

TDialogAnswer PasswordPrompt(const QString& caption, const QString& prompt, QWidget* parent, bool offerBiometric) {
    return ShowPrompt(TDialogKind::dkPassword, caption, prompt, QString(), parent, offerBiometric);
}

TDialogAnswer InputBox(const QString& caption, const QString& prompt, const QString& text, QWidget* parent) {
    return ShowPrompt(TDialogKind::dkInput, caption, prompt, text, parent, false);
}

TWaitWindow::TWaitWindow(const QString& text, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), FLabel(new QLabel(text, this)) {
    setWindowTitle(ApplicationTitle());
    // Non-modal, so it does not block input to other windows while work runs.
    setWindowModality(Qt::NonModal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 18, 24, 18);
    FLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(FLabel);
}

void TWaitWindow::SetText(const QString& text) {
    FLabel->setText(text);
}

QString TWaitWindow::Text() const {
    return FLabel->text();
}

std::unique_ptr<TWaitWindow> ShowWait(const QString& text, QWidget* parent) {
    // An empty text falls back to the language file's "msgWait".
    const QString shown = text.isEmpty() ? GetText(QStringLiteral("Global"), QStringLiteral("msgWait")) : text;
    // The caller owns the window; destroying the returned pointer removes it.
    auto window = std::make_unique<TWaitWindow>(shown, parent);
    TScript& script = Script();
    // The same test as TakeScripted: under scripting, the window is made but never shown.
    if (script.Scripted || !script.Answers.empty()) {
        // A waiting window takes no answer; it is only recorded.
        script.Shown.append({TDialogKind::dkWait, ApplicationTitle(), shown});
        return window;
    }
    // Shown and raised before returning, so it is visible over the parent while the caller works.
    window->show();
    window->raise();
    // Long work follows on this thread: paint the window before it starts.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return window;
}

void ScriptAnswer(bool accepted, const QString& text) {
    // Queues an answer without the biometric flag; queuing also turns scripting on.
    ScriptAnswer(TDialogAnswer{accepted, text, false});
}

void ScriptAnswer(const TDialogAnswer& answer) {
    TScript& script = Script();
    script.Scripted = true;
    script.Answers.push_back(answer);
}

void SetScripted(bool scripted) {
    // Clearing the flag ends scripting only once the queue is also empty.
    Script().Scripted = scripted;
}

bool Scripted() {
    return Script().Scripted;
}

QList<TShownDialog> TakeShown() {
    QList<TShownDialog> shown;
    // Swapping leaves the record empty, so each call returns only the boxes met since the last
    // one.
    shown.swap(Script().Shown);
    return shown;
}

int PendingAnswers() {
    return static_cast<int>(Script().Answers.size());
}

void ResetScript() {
    // Leaves the Scripted flag as it is; only the queue and the record are cleared.
    TScript& script = Script();
    script.Answers.clear();
    script.Shown.clear();
}

} // namespace kv::QXDialogs
