/*
 * Escapes and unescapes exchange-file cells so that they hold no double quote or line break, and
 * turns attachment contents into Base64. Text that already looks like an escape is wrapped in a
 * protection marker before escaping, and restored after unescaping.
 */
#include "core/exchange/CsvEscape.h"

namespace kv {
namespace {

// The protection marker of a word that looks like one of the escapes.
QByteArray Protected(const char* word) {
    // Wraps the word between a fixed control-byte prefix and "%%" markers; UnescapeCsvValue
    // detects the marker by its '\x07' byte.
    return QByteArrayLiteral("\x07\x0B\x03\x03\x07\x07\x0B%%*") + word + QByteArrayLiteral("*%%");
}

bool NeedsEscaping(const QByteArray& value) {
    for (const char c : value) {
        if (c == '&' || c == '"' || c == '\r' || c == '\n')
            return true;
    }
    return false;
}

} // namespace

QByteArray EscapeCsvValue(const QByteArray& value) {
    // Values without '&', '"', CR or LF pass through unchanged.
    if (!NeedsEscaping(value))
        return value;
    QByteArray text = value;
    // Escape-like text is protected before any escape is written, so that unescaping cannot
    // mistake it for a real escape.
    text.replace("&linebreak;", Protected("lnbreak"));
    text.replace("&quot;", Protected("quot"));
    text.replace("&movehome", Protected("movehome"));
    text.replace("\"", "&quot;");
    // CR LF is replaced before a lone CR, so the pair becomes one "&linebreak;" rather than two
    // escapes.
    text.replace("\r\n", "&linebreak;");
    text.replace("\r", "&linebreak;");
    text.replace("\n", "&movehome");
    return text;
}

QByteArray UnescapeCsvValue(const QByteArray& cell) {
    if (!cell.contains('&') && !cell.contains('\x07'))
        return cell;
    QByteArray text = cell;
    // The reverse order: real escapes are decoded first, then the protected words are turned back
    // into their literal text.
    text.replace("&movehome", "\n");
    text.replace("&quot;", "\"");
    text.replace("&linebreak;", "\r\n");
    text.replace(Protected("lnbreak"), "&linebreak;");
    text.replace(Protected("quot"), "&quot;");
    text.replace(Protected("movehome"), "&movehome");
    return text;
}

QByteArray ExchangeBase64(const QByteArray& content) {
    // Empty content is written as a fixed non-empty text instead of an empty cell.
    if (content.isEmpty())
        return QByteArrayLiteral("A===");
    return content.toBase64();
}

} // namespace kv
