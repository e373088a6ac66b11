/*
 * Lists the damage in an account file's clear header that the parser reads past. Each fixed field
 * is checked against its layout in turn: version, method, type, hint and reserved bytes. Each
 * damaged field adds one English line; a short header gives a single line and no others.
 */
#include "core/storage/AccountHeaderCheck.h"

#include "core/storage/AccountHeader.h"

namespace kv {
namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A text field: its bytes up to the first zero, then only zero bytes. False when a non-zero
// byte follows the padding; `text` gets the bytes before it.
bool SplitPadded(const QByteArray& field, QByteArray& text) {
    const qsizetype end = field.indexOf('\0');
    text = end < 0 ? field : field.left(end);
    // The bytes after the first zero must all be zero. "AES\0\0X" gives "AES" and false; a field
    // with no zero is all text and passes.
    return end < 0 || field.mid(end).count('\0') == field.size() - end;
}

bool HasControlCharacter(const QByteArray& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return true;
    return false;
}

} // namespace

QStringList AccountHeaderProblems(const QByteArray& bytes) {
    QStringList problems;
    if (bytes.size() < kAccountHeaderSize)
        return {QStringLiteral("the header is shorter than %1 bytes").arg(kAccountHeaderSize)};

    const QByteArray version = bytes.mid(kHeaderVersionAt, 6);
    // Bytes 2-7 must read digit, digit, ".", digit, digit, digit, as in "02.900".
    const bool versionOk = IsDigit(version[0]) && IsDigit(version[1]) && version[2] == '.' && IsDigit(version[3]) &&
                           IsDigit(version[4]) && IsDigit(version[5]);
    if (!versionOk)
        problems << QStringLiteral("the version bytes are damaged (%1)").arg(QString::fromLatin1(version.toHex(' ')));

    QByteArray method;
    const bool methodPadded = SplitPadded(bytes.mid(kHeaderMethodAt, kMethodFieldSize), method);
    // An empty method name counts as damaged as well.
    bool methodPrintable = !method.isEmpty();
    for (const char c : method)
        methodPrintable = methodPrintable && c >= 0x20 && c < 0x7f;
    if (!methodPadded || !methodPrintable)
        problems << QStringLiteral("the method name bytes are damaged");

    const auto type = static_cast<std::uint8_t>(bytes[kHeaderTypeAt]);
    if (type > atBiometric)
        problems << QStringLiteral("the account type byte is %1, not 0, 1 or 2").arg(type);

    const QByteArray hintField = bytes.mid(kHeaderHintAt, kHintFieldSize);
    QByteArray hint;
    if (!SplitPadded(hintField, hint) || HasControlCharacter(hint))
        problems << QStringLiteral("the hint bytes are damaged");
    else if (type != atStandard && type <= atBiometric && !hint.isEmpty())
        problems << QStringLiteral("the hint bytes are damaged: only a standard account stores a hint");

    const QByteArray reserved = bytes.mid(kHeaderReservedAt, kAccountHeaderSize - kHeaderReservedAt);
    // Bytes 74-99 must all be zero.
    if (reserved.count('\0') != reserved.size())
        problems << QStringLiteral("the reserved bytes %1-%2 are not zero")
                        .arg(kHeaderReservedAt)
                        .arg(kAccountHeaderSize - 1);
    return problems;
}

} // namespace kv
