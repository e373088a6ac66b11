#pragma once

#include <QByteArray>
#include <QString>

namespace kv {

// The longest prefix of `utf8` of at most `maxBytes` bytes that does not split a character,
// for fixed-size byte fields of the file formats.
QByteArray Utf8Prefix(const QByteArray& utf8, qsizetype maxBytes);

// Text read from an old byte field: UTF-8 when it is valid UTF-8, else Latin-1.
QString DecodeLegacyText(const QByteArray& bytes);

} // namespace kv
