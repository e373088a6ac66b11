#pragma once

#include <QByteArray>

namespace kv {

// True when every byte of the text is below 0x80.
bool IsAscii(const QByteArray& text);

enum TAsciiSearch { asFound, asNotFound, asNotAscii };

// Looks for `upper` (upper-cased, ASCII only) in `text` compared in upper case: anywhere in it,
// or as the whole of it when `whole`. One pass that gives up with asNotAscii at the first byte
// outside ASCII before a match, since such texts need the full case mapping.
TAsciiSearch AsciiSearch(const QByteArray& text, const QByteArray& upper, bool whole);

} // namespace kv
