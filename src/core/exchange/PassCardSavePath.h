#pragma once

#include <QString>

namespace kv {

// The verdict on a path typed or chosen in the card's save dialog.
struct TPassCardSavePath {
    // The language key of the refusal (section "frmSavePasscard"); empty when the path is usable.
    QString Refusal;
    // The path to write: absolute, ending in ".passcard".
    QString Path;
    // A file of that name exists and may be replaced once the user agrees.
    bool Exists = false;
};

// Checks a card's save path, in this order: a file name of 256 bytes or more (more than a
// file system takes) → "msgPathLengthError"; "//" anywhere but at the start, an empty file
// name, a name holding NUL or made of blanks, a folder part that is not absolute, or a folder
// whose nearest existing ancestor is not a reachable folder → "MsgWarningPasscardSavePathError";
// then any other extension is replaced by ".passcard"; an existing file that cannot be written
// → "msgPasscartFileIsReadOnly"; an existing file sets Exists.
TPassCardSavePath CheckPassCardSavePath(const QString& typed);

// Creates the folder of `path` when it is missing; false when that fails.
bool MakePassCardFolder(const QString& path);

// True when `fileName` ends exactly (in this case) in ".passcard": the only cards the import takes.
bool IsPassCardFileName(const QString& fileName);

} // namespace kv
