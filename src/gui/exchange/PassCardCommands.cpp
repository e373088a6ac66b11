/*
 * Drives card export and import for the window. Each command first checks that the session is open
 * and unlocked; import also requires a writable account. It then asks the account's
 * master-password question through a hook and gathers the path, password and method, or the file
 * and password, through dialogs. These go to ExportPassCard or ImportPassCard, and the returned
 * outcome becomes an error box or, after a successful import, an OnMerged call with the item to
 * focus. Every password held as bytes is wiped as soon as the core call returns.
 */
#include "gui/exchange/PassCardCommands.h"

#include "core/exchange/PassCardExchange.h"
#include "core/exchange/PassCardFormat.h"
#include "core/exchange/PassCardSavePath.h"
#include "core/session/AccountSession.h"
#include "core/settings/Language.h"
#include "core/settings/Options.h"
#include "core/storage/OpenAccount.h"
#include "core/util/SecureMemory.h"
#include "gui/exchange/PassCardSaveDialog.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/QXFileDialogs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QStandardPaths>

namespace kv {
namespace {

// Messages of both commands come from the card-load section; export also formats its outcome key
// from here, with Argument filled in.
QString LoadText(const QString& key) {
    return GetText(QString::fromLatin1(kPassCardLoadSection), key);
}

// The open dialog's filter is the translated description, then " (*", the card extension and ")",
// so only card files are listed by default.
QString CardFilter() {
    return GetText(QString::fromLatin1(kPassCardSaveSection), QStringLiteral("strsvdlPasscardPathFilter")) +
           QStringLiteral(" (*") + QLatin1String(kPassCardExtension) + QLatin1Char(')');
}

// A name that may stand as a file name: the item's, without path separators.
QString FileNameFor(const QByteArray& name) {
    // Only '/' becomes '_' and NUL characters are dropped: "  a/b  " gives "a_b". A name that
    // trims to nothing falls back to "card".
    QString text = QString::fromUtf8(name).trimmed();
    text.replace(QLatin1Char('/'), QLatin1Char('_'));
    text.remove(QChar(0));
    return text.isEmpty() ? QStringLiteral("card") : text;
}

// The program answers a wrong password after a moment, keeping the window alive meanwhile.
void WaitAfterWrongPassword() {
    // The wait lasts 150 ms. Events keep being processed, each time for at most the time left, so
    // the window repaints instead of freezing.
    const QDeadlineTimer deadline(150);
    while (!deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, int(deadline.remainingTime()));
}

} // namespace

TPassCardCommands::TPassCardCommands(TMainContext& context, QWidget* parent)
    : QObject(parent), FContext(context), FParent(parent) {
    // Both choosers start in the user's documents folder until the window sets StartFolder.
    StartFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

bool TPassCardCommands::Export(TNodeId item) {
    // Every refusal here is silent: false with no message, whether there is no session, it is
    // closed or locked, or the core says the item cannot be written to a card.
    if (!Session || !Session->IsOpen() || Session->IsLocked() || !CanWritePassCard(Session->Tree(), item))
        return false;
    // An unset hook counts as "go on"; a set hook answering false stops before any dialog appears.
    if (AskToCopy && !AskToCopy())
        return false;
    TfrmSavePasscard::TSetup setup;
    setup.Plugins = &FContext.Plugins;
    setup.AccountMethod = FContext.Account.Method();
    // The proposed file is the start folder, plus the item's name made file-safe, plus the card
    // extension.
    setup.StartPath =
        QDir(StartFolder).filePath(FileNameFor(Session->Tree().Name(item)) + QLatin1String(kPassCardExtension));
    setup.ShowKeyboard = ShowKeyboard;
    setup.GeneratePassword = GeneratePassword;
    TfrmSavePasscard dialog(setup, FParent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // With "Use account password" chosen, the account's own password seals the card. The dialog's
    // Password() would be empty in that case anyway.
    TPassCardSecret secret{dialog.OwnPassword() ? dialog.Password() : FContext.Account.Password(), dialog.Method()};
    const TPassCardOutcome outcome = ExportPassCard(*Session, item, secret, dialog.Path());
    // The copy is wiped whatever the outcome, before any message box can keep the call waiting.
    WipeBytes(secret.Password);
    // A literal ErrorText from the core wins. Otherwise a failure shows the keyed text with
    // Argument inserted.
    if (!outcome.ErrorText.isEmpty())
        QXDialogs::Error(outcome.ErrorText, FParent);
    else if (!outcome.Done)
        QXDialogs::Error(LoadText(outcome.Key).arg(outcome.Argument), FParent);
    return outcome.Done;
}

bool TPassCardCommands::Import() {
    // A read-only account refuses import outright, since merging changes items.
    if (!Session || !Session->IsOpen() || Session->IsLocked() || FContext.Options.ReadOnly)
        return false;
    if (AskToEdit && !AskToEdit())
        return false;
    const QString file =
        QXFileDialogs::OpenFile(FParent, LoadText(QStringLiteral("strLoadPasscardTitle")), StartFolder, CardFilter());
    if (file.isEmpty())
        return false;
    // The chosen name must pass the core's card-name check before any password is asked.
    if (!IsPassCardFileName(file)) {
        QXDialogs::Warning(LoadText(QStringLiteral("msgPasscardFilePathError")), FParent);
        return false;
    }
    QByteArray password;
    // The prompt repeats until a non-empty password is typed or the box is cancelled. Each typed
    // QString is wiped once it is converted to bytes.
    for (;;) {
        QXDialogs::TDialogAnswer answer =
            QXDialogs::PasswordPrompt(LoadText(QStringLiteral("strPassQueryPassword")),
                                      LoadText(QStringLiteral("strPassQueryInputPassword")), FParent);
        if (!answer.Accepted)
            return false;
        password = answer.Text.toUtf8();
        WipeText(answer.Text);
        if (!password.isEmpty())
            break;
        QXDialogs::Warning(LoadText(QStringLiteral("strPasscardPasswordIsEmpty")), FParent);
    }

    // Maps the four-way question onto the replace answers. aaNo, and any value outside the four
    // cases, yields raNo.
    const TAskReplace ask = [this](const QByteArray& name) {
        switch (QXDialogs::QuestionWithAll(
            LoadText(QStringLiteral("strPasscardEditRecord1")).arg(QString::fromUtf8(name)), FParent)) {
        case QXDialogs::TAllAnswer::aaYes:
            return raYes;
        case QXDialogs::TAllAnswer::aaYesToAll:
            return raYesToAll;
        case QXDialogs::TAllAnswer::aaNoToAll:
            return raNoToAll;
        case QXDialogs::TAllAnswer::aaNo:
            break;
        }
        return raNo;
    };
    TPassCardOutcome outcome;
    {
        // The wait box lives only inside this block, so it closes before any warning, error or
        // delay that follows.
        const auto wait = QXDialogs::ShowWait(LoadText(QStringLiteral("strLoadingPasscardMessage")), FParent);
        outcome = ImportPassCard(*Session, file, password, ask);
    }
    WipeBytes(password);
    // The delay comes only after a wrong password, and only after the password bytes have been
    // wiped.
    if (outcome.WrongPassword)
        WaitAfterWrongPassword();
    if (!outcome.ErrorText.isEmpty())
        QXDialogs::Error(outcome.ErrorText, FParent);
    else if (!outcome.Done)
        QXDialogs::Error(LoadText(outcome.Key), FParent);
    // The merged items are in the tree even when the save failed (the session said so and
    // keeps them pending): show them.
    if (outcome.Done && OnMerged)
        OnMerged(outcome.Merge.Focus);
    return outcome.Done;
}

} // namespace kv
