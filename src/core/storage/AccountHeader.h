#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace kv {

// How the master password of an account is obtained (byte 33 of the header).
enum TAccountType : std::uint8_t {
    atStandard = 0,  // typed by the user; only this type stores a hint
    atAutoLogon = 1, // derived from the desktop user's identity
    atBiometric = 2, // handed back by the biometric manager
};

// Format notes: an account file starts with a 100-byte clear header.
//   0   8  magic and version, the ASCII text "KV02.900"
//   8  21  encryption method name, zero-padded (readers keep at most 20 bytes)
//  29   4  trailer position, big-endian: 0 for no trailer, else the 1-based position of the
//          trailer's first byte, which is 101 + the cipher block's length
//  33   1  account type
//  34  40  password hint, zero-padded, no terminator when 40 bytes long
//  74  26  zero
// The cipher block follows at offset 100, then the optional trailer (the attachment store).
inline constexpr int kAccountHeaderSize = 100;
inline constexpr int kHeaderVersionAt = 2;
inline constexpr int kHeaderMethodAt = 8;
inline constexpr int kHeaderTrailerAt = 29;
inline constexpr int kHeaderTypeAt = 33;
inline constexpr int kHeaderHintAt = 34;
inline constexpr int kHeaderReservedAt = 74;
inline constexpr int kMinAccountFileSize = 122;
inline constexpr int kMethodFieldSize = 21;
inline constexpr int kMaxMethodLength = 20;
inline constexpr int kHintFieldSize = 40;
static_assert(kHeaderReservedAt == kHeaderHintAt + kHintFieldSize);
inline constexpr char kAccountMagic[] = "KV02.900";
inline constexpr double kAccountFormatVersion = 2.900;

struct TAccountFileHeader {
    QByteArray Magic; // bytes 0-7
    QString Method;   // non-zero bytes of 8-28, the first 20
    std::int32_t TrailerPosition = 0;
    std::uint8_t AccountType = atStandard;
    QString Hint; // bytes 34-73 without zero bytes; Latin-1 when not UTF-8
};

// The 100 header bytes for these values; the method and the hint are cut to their fields at a
// character boundary, the hint's field is left empty unless `type` is atStandard.
QByteArray BuildAccountHeader(const QString& method, std::int32_t trailerPosition, TAccountType type,
                              const QString& hint);

// Parses the header at the start of `bytes`; nothing when fewer than 99 bytes are given.
std::optional<TAccountFileHeader> ParseAccountHeader(const QByteArray& bytes);

// The file version of a magic ("KV02.900" gives 2.900), with "." as the decimal point whatever
// the locale; 0 when it cannot be read.
double AccountFileVersion(const QByteArray& magic);

// An account file is at least 122 bytes long, begins with "KV", and its trailer position is
// 0 or lies inside the file after a non-empty cipher block (101 < position <= length).
bool IsAccountFileBytes(const QByteArray& bytes);

} // namespace kv
