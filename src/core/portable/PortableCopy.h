#pragma once

#include "core/portable/PortablePlan.h"

#include <QString>
#include <QStringList>

namespace kv {

// What the user answers when a file could not be copied.
enum TCopyAnswer { caAbort, caRetry, caIgnore };

// How the copy talks to whoever shows it; keeps the copy free of widgets.
class TCopyFeedback {
public:
    virtual ~TCopyFeedback() = default;
    // Before file `index` (from 0) of `count` is copied to `destination`. A window processes
    // its events here, so it stays responsive and can take a stop request.
    virtual void Progress(int index, int count, const QString& destination) = 0;
    // The file `source` could not be copied.
    virtual TCopyAnswer CannotCopy(const QString& source) = 0;
    // Asked after each file: true stops the copy there.
    virtual bool StopRequested() = 0;
};

enum TCopyOutcome {
    coDone,    // every file was handled (copied, or ignored after a failure)
    coAborted, // the user answered Abort
    coStopped, // the user stopped the copy
};

struct TCopyResult {
    TCopyOutcome Outcome = coDone;
    int Copied = 0;
    QStringList Ignored;                // sources the user chose to leave out
    bool AccountSettingsCopied = false; // an account's settings lost "Backup" and "FloatingPanel"
    QStringList MovedAccounts;          // account files removed from their place after the copy
    QStringList KeptAccounts;           // accounts to be moved whose source had to stay
};

// Copies `plan` into `destination`, making folders as needed. Every file is written under a
// temporary name, flushed to disk and renamed into place, then read back and compared with
// what was meant to be written; only then does it count as copied. Settings files are copied
// only when they exist; an account's settings lose the sections "Backup" and "FloatingPanel".
//
// With `moveAccounts` an account's source files are removed once the whole copy has run to its
// end and all of that account's files were copied and compared equal; never after an Abort or
// a stop, never for a file whose copy failed, and never when source and copy are one file.
TCopyResult CopyPortable(const TPortablePlan& plan, const QString& destination, bool moveAccounts,
                         TCopyFeedback& feedback);

// The bytes an account's settings file is copied as: without "Backup" and "FloatingPanel".
QByteArray PortableAccountSettings(const QByteArray& settings);

} // namespace kv
