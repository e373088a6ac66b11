#pragma once

#include <QString>

namespace kv {

// Copies from the generator: text/plain with the hint "x-kde-passwordManagerHint" = "secret",
// so clipboard managers skip it. The clipboard is cleared when the application quits while it
// still holds the last copy made here. (One place, so it can later go through the clipboard
// guard.)
void CopySecretToClipboard(const QString& text);

} // namespace kv
