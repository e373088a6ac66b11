/*
 * Implements the passcard-export and passcard-import commands on top of a TCliSession. Each parses
 * its arguments, opens the account (for reading to export, for writing with the --wait option to
 * import) and gets the card password from standard input or from the account. The real work is
 * handed to ExportPassCard or ImportPassCard. FailOn turns the returned TPassCardOutcome into an
 * exit status and message, chosen by the outcome's error text, its wrong-password flag or its
 * language key. The card password is wiped right after the exchange call returns.
 */
#include "commands/PassCardCommands.h"

#include "commands/CliCommands.h"
#include "commands/CliCommon.h"
#include "commands/CliSession.h"
#include "core/exchange/PassCardExchange.h"
#include "core/exchange/PassCardFormat.h"
#include "core/exchange/PassCardSavePath.h"
#include "core/settings/Language.h"
#include "core/storage/StrongMethod.h"
#include "core/util/SecureMemory.h"

#include <QFileInfo>
#include <QThread>

namespace kv::cli {
namespace {

// Both commands take this flag. With it, CardPassword reads one more line of standard input after
// the master password that the session already took.
const QString kCardPasswordOption = QStringLiteral("--card-password-stdin");

// Messages of the card-loading section of the language file, looked up by key; the card-save
// messages use their own section instead.
QString LoadText(const QString& key) {
    return GetText(QString::fromLatin1(kPassCardLoadSection), key);
}

// The card's password: the second line of standard input when asked for, else the account's.
QByteArray CardPassword(const TArguments& args, TCliSession& session) {
    // With the flag the card gets a password of its own; without it the card is sealed or opened
    // with the account's password.
    if (args.Flag(kCardPasswordOption))
        return ReadPassword(QStringLiteral("Pass card password: "), false);
    return session.Account().Password();
}

// Ends the command with the outcome's message when it failed.
void FailOn(const TPassCardOutcome& outcome) {
    // The checks run in order: a free-form error text comes first, then a wrong password, then the
    // two keys that have their own status. Any other key falls through to a file error with the
    // card-load text for that key.
    if (outcome.Done)
        return;
    if (!outcome.ErrorText.isEmpty())
        Fail(esFileUnusable, outcome.ErrorText);
    if (outcome.WrongPassword) {
        // As the dialog does, a wrong password is answered after a moment.
        QThread::msleep(150);
        Fail(esWrongPassword, LoadText(outcome.Key));
    }
    // The free-space message is the only one here that takes an argument, filled from
    // outcome.Argument.
    if (outcome.Key == QLatin1String("msgNotEnoughFreeSpace"))
        Fail(esFileUnusable, LoadText(outcome.Key).arg(outcome.Argument));
    // This key is looked up in the main window's section, not the card-load section, and it maps
    // to a refusal rather than a file error.
    if (outcome.Key == QLatin1String("msgCanNotEditItemBecauseAccountIsReadOnly"))
        Fail(esRefused, GetText(QStringLiteral("frmMain"), outcome.Key));
    Fail(esFileUnusable, LoadText(outcome.Key));
}

} // namespace

// Positionals are ACCOUNT, ITEM PATH and CARD FILE. --method defaults to kStrongMethod and must be
// an available plugin of the opened session.
int TPassCardCommands::Export(const QStringList& arguments) {
    const QString usage = CommandUsage(QStringLiteral("passcard-export"));
    const TArguments args(arguments, {QStringLiteral("--method")}, {kCardPasswordOption}, usage);
    if (args.Positional().size() != 3)
        Fail(esUsage, usage);
    const QString method = args.Value(QStringLiteral("--method")).value_or(QString::fromLatin1(kStrongMethod));

    TYesQuestions questions;
    // Export only reads the account, so no --wait is accepted and the session opens for reading.
    TCliSession session(args.Positional()[0], TAccountUse::Reading(), questions);
    if (!session.Session().Plugins().IsPluginAvailable(method))
        Fail(esRefused, QStringLiteral("the encryption method \"%1\" is not available").arg(method));
    const TNodeId item = session.Find(args.Positional()[1]);
    // CanWritePassCard turns away a trash and everything inside one; groups, folders and records
    // elsewhere pass.
    if (!CanWritePassCard(session.Tree(), item))
        Fail(esRefused, QStringLiteral("no pass card is written of a trash or of what lies in one"));

    // The target is made absolute before the check, so the refusal, the exists test and the
    // printed path all name the file the export writes.
    const TPassCardSavePath path = CheckPassCardSavePath(QFileInfo(args.Positional()[2]).absoluteFilePath());
    if (!path.Refusal.isEmpty())
        Fail(esRefused, GetText(QString::fromLatin1(kPassCardSaveSection), path.Refusal));
    // A script gets no question: an existing file is never replaced.
    if (path.Exists)
        Fail(esRefused, QStringLiteral("\"%1\" exists already; it is not overwritten").arg(path.Path));

    // The secret pairs the password with the chosen method. An empty password, for example an
    // empty second line, is refused before anything is written.
    TPassCardSecret secret{CardPassword(args, session), method};
    if (secret.Password.isEmpty())
        Fail(esRefused,
             GetText(QString::fromLatin1(kPassCardSaveSection), QStringLiteral("MsgWarningPasswordIsEmpty")));
    const TPassCardOutcome outcome = ExportPassCard(session.Session(), item, secret, path.Path);
    // Wiped before FailOn, which may end the command, so the password does not outlive the export
    // on either outcome.
    WipeBytes(secret.Password);
    FailOn(outcome);
    PrintLine(path.Path);
    return esSuccess;
}

// Positionals are ACCOUNT and CARD, and the two answer flags exclude each other. The card's name
// is checked before the account is opened or locked.
int TPassCardCommands::Import(const QStringList& arguments) {
    const QString usage = CommandUsage(QStringLiteral("passcard-import"));
    const QString yesToAll = QStringLiteral("--yes-to-all"), noToAll = QStringLiteral("--no-to-all");
    const TArguments args(arguments, {QString::fromLatin1(kWaitOption)}, {yesToAll, noToAll, kCardPasswordOption},
                          usage);
    if (args.Positional().size() != 2 || (args.Flag(yesToAll) && args.Flag(noToAll)))
        Fail(esUsage, usage);
    const QString card = args.Positional()[1];
    if (!IsPassCardFileName(card))
        Fail(esRefused, LoadText(QStringLiteral("msgPasscardFilePathError")));

    TYesQuestions questions;
    // Opened for writing, waiting up to --wait seconds for the account's lock. The card password
    // is read only after the session has taken the master password.
    TCliSession session(args.Positional()[0], TAccountUse::Writing(WaitSeconds(args)), questions);
    QByteArray password = CardPassword(args, session);
    if (password.isEmpty())
        Fail(esRefused, LoadText(QStringLiteral("strPasscardPasswordIsEmpty")));
    // The answer is fixed before the merge starts. For example, --no-to-all gives replace=false
    // and answered=true, so every clash is answered raNoToAll and the account's item stays. With
    // neither flag the first clash refuses.
    const bool replace = args.Flag(yesToAll);
    const bool answered = replace || args.Flag(noToAll);
    // Everything is decided before anything changes, so refusing at a question leaves the
    // account as it was.
    const TAskReplace ask = [replace, answered](const QByteArray& name) {
        if (!answered)
            Fail(esRefused,
                 QStringLiteral("\"%1\" exists already: give --yes-to-all or --no-to-all; nothing was changed")
                     .arg(QString::fromUtf8(name)));
        return replace ? raYesToAll : raNoToAll;
    };
    TPassCardOutcome outcome;
    // The password is wiped whether ImportPassCard returns or an exception leaves it, such as a
    // refusal raised from ask; the exception is passed on unchanged.
    try {
        outcome = ImportPassCard(session.Session(), card, password, ask);
    } catch (...) {
        WipeBytes(password);
        throw;
    }
    WipeBytes(password);
    FailOn(outcome);
    // A merge that worked in memory can still fail at the save; the session's last save error is
    // then reported.
    if (outcome.SaveFailed)
        Fail(esFileUnusable, session.Session().LastSaveError());
    // Prints the merge counts, for example "3 added, 1 replaced, 0 kept".
    PrintLine(QStringLiteral("%1 added, %2 replaced, %3 kept")
                  .arg(outcome.Merge.Added)
                  .arg(outcome.Merge.Replaced)
                  .arg(outcome.Merge.Kept));
    return esSuccess;
}

} // namespace kv::cli
