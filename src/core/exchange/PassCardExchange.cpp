/*
 * Runs a pass card export or import against a session and reports the result as a
 * TPassCardOutcome, for dialogs and the command line alike. Storage failures become ErrorText,
 * card failures become a language key, and Done is set only after the write or the merge has
 * returned.
 */
#include "core/exchange/PassCardExchange.h"

#include "core/exchange/PassCardFormat.h"
#include "core/exchange/PassCardReader.h"
#include "core/session/AccountSession.h"
#include "core/settings/Options.h"
#include "core/storage/StorageError.h"

namespace kv {

TPassCardOutcome ExportPassCard(TAccountSession& session, TNodeId item, const TPassCardSecret& secret,
                                const QString& fileName) {
    TPassCardOutcome outcome;
    try {
        const TPassCardWriteResult written = WritePassCard(session.Plugins(), session.Tree(), item, session.StoreKey(),
                                                           secret, fileName, session.FreeSpace);
        // When the free-space check fails, the target of the write is reported in capitals as the
        // message argument.
        if (!written.Written) {
            outcome.Key = QStringLiteral("msgNotEnoughFreeSpace");
            outcome.Argument = written.NoSpaceOn.toUpper();
            return outcome;
        }
    } catch (const EStorageError& error) {
        outcome.ErrorText = QString::fromStdString(error.what());
        return outcome;
    }
    outcome.Done = true;
    return outcome;
}

TPassCardOutcome ImportPassCard(TAccountSession& session, const QString& fileName, const QByteArray& password,
                                const TAskReplace& ask) {
    TPassCardOutcome outcome;
    // The check comes before the file is read, so a read-only or closed session never opens the
    // card.
    if (session.Options().ReadOnly || !session.IsOpen()) {
        outcome.Key = QStringLiteral("msgCanNotEditItemBecauseAccountIsReadOnly");
        return outcome;
    }
    try {
        const TPassCard card = ReadPassCardFile(session.Plugins(), fileName, password);
        // Both the read and the merge run inside the try, so any failure returns before the save
        // below.
        outcome.Merge = MergePassCard(session.Ops(), session.StoreKey(), card, ask);
    } catch (const EPassCardError& error) {
        outcome.Key = error.Key;
        outcome.WrongPassword = error.WrongPassword;
        return outcome;
    } catch (const EStorageError& error) {
        outcome.ErrorText = QString::fromStdString(error.what());
        return outcome;
    }
    outcome.Done = true;
    // The save is attempted only after a successful merge. Done stays true even when the save
    // fails, and SaveFailed tells the caller.
    outcome.SaveFailed = !session.Saver().SaveNow(true);
    return outcome;
}

} // namespace kv
