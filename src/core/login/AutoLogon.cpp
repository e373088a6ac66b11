#include "core/login/AutoLogon.h"

#include "core/storage/Crc32.h"

#include <array>

namespace kv {
namespace {

// The identity is copied into a zeroed buffer of 30 bytes; a longer one is cut.
constexpr int kIdentityBytes = 30;
constexpr int kPasswordLength = 10;
constexpr int kAlphabetSize = sizeof(kAutoLogonAlphabet) - 1;
static_assert(kAlphabetSize == 62);

using TBuffer = std::array<unsigned, kIdentityBytes + 1>; // 1-based, as the steps count

TBuffer Buffer(const QByteArray& identity) {
    TBuffer b{};
    for (int i = 0; i < kIdentityBytes && i < identity.size(); ++i)
        b[i + 1] = static_cast<unsigned char>(identity[i]);
    return b;
}

// D[1..10]: the character codes of the decimal CRC-32 of the decimal texts of B[first..last],
// 0 past the end of that number.
std::array<unsigned, kPasswordLength + 1> Digits(const TBuffer& b, int first, int last) {
    QByteArray text;
    for (int i = first; i <= last; ++i)
        text += QByteArray::number(b[i]);
    const QByteArray crc = QByteArray::number(Crc32(text));
    std::array<unsigned, kPasswordLength + 1> d{};
    for (int n = 1; n <= kPasswordLength && n <= crc.size(); ++n)
        d[n] = static_cast<unsigned char>(crc[n - 1]);
    return d;
}

char Symbol(unsigned e) {
    return kAutoLogonAlphabet[e % kAlphabetSize];
}

} // namespace

std::optional<QByteArray> DeriveAutoLogonPassword(const QByteArray& identity) {
    if (identity.isEmpty())
        return std::nullopt;
    const TBuffer b = Buffer(identity);
    const auto d = Digits(b, 1, kIdentityBytes);
    // All 30 symbols are built from E[i] = B[i] + D[11 - k], k = i mod 10 (10 for 0); the
    // password keeps the first 10.
    QByteArray password;
    for (int i = 1; i <= kIdentityBytes; ++i) {
        const int k = i % 10 == 0 ? 10 : i % 10;
        const char symbol = Symbol(b[i] + d[11 - k]);
        if (i <= kPasswordLength)
            password += symbol;
    }
    return password;
}

std::optional<QByteArray> DeriveLegacyAutoLogonPassword(const QByteArray& identity) {
    if (identity.isEmpty())
        return std::nullopt;
    const TBuffer b = Buffer(identity);
    const auto d = Digits(b, 2, 11);
    QByteArray password;
    for (int i = 1; i <= kPasswordLength; ++i)
        password += Symbol(b[12 + i] + d[11 - i]);
    return password;
}

QByteArray ShortcutPassword(const QByteArray& typed, const QString& shortcut,
                            const std::function<std::optional<QByteArray>()>& identity,
                            const std::function<bool(const QByteArray&)>& opens) {
    if (shortcut.isEmpty() || QString::fromUtf8(typed).compare(shortcut, Qt::CaseInsensitive) != 0 || opens(typed))
        return typed;
    const QByteArray bytes = identity ? identity().value_or(QByteArray()) : QByteArray();
    QByteArray password = typed;
    if (const auto derived = DeriveAutoLogonPassword(bytes))
        password = *derived;
    if (!opens(password))
        if (const auto legacy = DeriveLegacyAutoLogonPassword(bytes))
            password = *legacy;
    return password;
}

} // namespace kv
