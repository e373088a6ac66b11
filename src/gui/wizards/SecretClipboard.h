#pragma once

#include <QString>

namespace kv {

// Puts a master password on the clipboard with the hint "x-kde-passwordManagerHint: secret", so that
// clipboard managers do not keep it, and clears the clipboard when the program ends while it
// still holds this copy.
void CopyMasterPasswordToClipboard(const QString& secret);

// True while the clipboard holds the last copy made by CopyMasterPasswordToClipboard.
bool ClipboardHoldsCopiedMasterPassword();

// Clears the clipboard when it still holds that copy (what the program does at its end).
void ClearCopiedMasterPassword();

} // namespace kv
