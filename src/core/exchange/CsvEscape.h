#pragma once

#include <QByteArray>

namespace kv {

// The escaping of a CSV exchange cell, so that a cell never holds a double quote or a line
// break: texts that look like the escapes are protected first, then a double quote becomes
// "&quot;", CR LF and a lone CR "&linebreak;", a lone LF "&movehome".
QByteArray EscapeCsvValue(const QByteArray& value);
// Undoes EscapeCsvValue.
QByteArray UnescapeCsvValue(const QByteArray& cell);

// Base64 of an attached file in the exchange file: the standard alphabet with "=" padding; an
// empty content is written as "A===".
QByteArray ExchangeBase64(const QByteArray& content);

} // namespace kv
