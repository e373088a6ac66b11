#pragma once

#include "core/exchange/PassCardMerge.h"
#include "core/exchange/PassCardWriter.h"
#include "core/tree/Tree.h"

#include <QByteArray>
#include <QString>

namespace kv {

class TAccountSession;

// The outcome of an import or export, for the dialogs and the command line alike.
struct TPassCardOutcome {
    bool Done = false;
    // A language key: section "Global" for the card's load texts ("msgPasscardHiaderFailed",
    // "strPasscardLoadError", "msgNotEnoughFreeSpace" with `Argument`), "frmMain" for
    // "msgCanNotEditItemBecauseAccountIsReadOnly".
    QString Key;
    QString Argument;
    // A fixed English text of the storage layer (plug-in and I/O failures).
    QString ErrorText;
    // The card's seal did not match: the caller waits a moment before it answers.
    bool WrongPassword = false;
    // Import: the merge; the account was saved once afterwards unless `SaveFailed` (the session
    // has reported why and keeps the changes pending).
    TPassCardMergeResult Merge;
    bool SaveFailed = false;
};

// Writes the card of `item` of the session's tree (the item must be outside the trashes).
TPassCardOutcome ExportPassCard(TAccountSession& session, TNodeId item, const TPassCardSecret& secret,
                                const QString& fileName);

// Reads the card with `password`, merges it into the session's tree asking `ask` about
// existing records, and saves the account once (with a backup). A card that fails to read or
// merge leaves the tree, the store and the file as they were. Refused while the session is
// read-only.
TPassCardOutcome ImportPassCard(TAccountSession& session, const QString& fileName, const QByteArray& password,
                                const TAskReplace& ask);

} // namespace kv
