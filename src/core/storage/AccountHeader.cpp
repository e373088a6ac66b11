/*
 * Builds and reads the 100-byte clear header of an account file, and tells account files from
 * other bytes. BuildAccountHeader lays its fields at fixed offsets over a zero-filled block.
 * ParseAccountHeader reads them back without judging them, and IsAccountFileBytes looks only at
 * the prefix, the length and the trailer position.
 */
#include "core/storage/AccountHeader.h"

#include "core/storage/NumberCodec.h"
#include "core/util/Utf8.h"

namespace kv {

QByteArray BuildAccountHeader(const QString& method, std::int32_t trailerPosition, TAccountType type,
                              const QString& hint) {
    // The 8-byte magic ends where the method field starts (offset 8). A method of at most 20 bytes
    // leaves byte 28 zero.
    QByteArray header(kAccountMagic);
    header += Utf8Prefix(method.toUtf8(), kMaxMethodLength);
    header.append(kAccountHeaderSize - header.size(), '\0');
    header.replace(kHeaderTrailerAt, 4, EncodeNumber(trailerPosition, 4));
    header[kHeaderTypeAt] = static_cast<char>(type);
    if (type == atStandard) {
        const QByteArray hintBytes = Utf8Prefix(hint.toUtf8(), kHintFieldSize);
        header.replace(kHeaderHintAt, hintBytes.size(), hintBytes);
    }
    return header;
}

std::optional<TAccountFileHeader> ParseAccountHeader(const QByteArray& bytes) {
    if (bytes.size() < 99)
        return std::nullopt;
    TAccountFileHeader header;
    header.Magic = bytes.left(8);
    QByteArray method;
    // Zero bytes inside the field are skipped rather than ending the name, and reading stops after
    // 20 kept bytes: "AES" followed by zeros gives "AES".
    for (int i = kHeaderMethodAt; i < kHeaderMethodAt + kMethodFieldSize && method.size() < kMaxMethodLength; ++i)
        if (bytes[i] != '\0')
            method += bytes[i];
    header.Method = QString::fromLatin1(method);
    header.TrailerPosition = DecodeNumber(bytes.mid(kHeaderTrailerAt, 4));
    header.AccountType = static_cast<std::uint8_t>(bytes[kHeaderTypeAt]);
    QByteArray hint = bytes.mid(kHeaderHintAt, kHintFieldSize);
    // Every zero byte is dropped, not only the trailing padding.
    hint.replace(QByteArray(1, '\0'), QByteArray());
    header.Hint = DecodeLegacyText(hint);
    return header;
}

double AccountFileVersion(const QByteArray& magic) {
    bool ok = false;
    const double version = magic.mid(kHeaderVersionAt, 6).toDouble(&ok);
    return ok ? version : 0.0;
}

bool IsAccountFileBytes(const QByteArray& bytes) {
    if (bytes.size() < kMinAccountFileSize || !bytes.startsWith("KV"))
        return false;
    const std::int32_t trailer = DecodeNumber(bytes.mid(kHeaderTrailerAt, 4));
    // A non-zero position must leave at least one cipher byte after the header. In a 150-byte
    // file, 102 to 150 pass, while 101 or 151 fail.
    return trailer == 0 || (trailer > kAccountHeaderSize + 1 && trailer <= bytes.size());
}

} // namespace kv
