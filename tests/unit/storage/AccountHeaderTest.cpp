/*
 * Tests for the 100-byte account header: the fixed layout the builder writes, how the parser reads
 * old or damaged fields, how a format version is read from the magic, and which byte strings count
 * as an account file. The layout these tests pin down is an 8-byte magic, a 20-byte method name
 * from offset 8, a 4-byte big-endian trailer position at 29, a type byte at 33 and a 40-byte hint
 * at 34, with zeros to the end. The trailer position is one-based, so 0 means no trailer.
 */
#include "core/storage/AccountHeader.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// Pads a header with 'x' filler to a given total size, so the size and trailer rules can be tested
// without a real cipher block; totalSize must be at least the header's size.
QByteArray AccountBytes(const QByteArray& header, int totalSize) {
    return header + QByteArray(totalSize - header.size(), 'x');
}

TEST(AccountHeaderTest, BuildsTheFixedLayout) {
    const QByteArray header = BuildAccountHeader(QStringLiteral("Default-None"), 0, atStandard, QStringLiteral("blue"));
    ASSERT_EQ(header.size(), 100);
    EXPECT_EQ(header.left(8), QByteArray("KV02.900"));
    EXPECT_EQ(header.mid(8, 12), QByteArray("Default-None"));
    EXPECT_EQ(header.mid(20, 13), QByteArray(13, '\0')); // rest of the method and the trailer position
    EXPECT_EQ(header[33], char(0));
    EXPECT_EQ(header.mid(34, 4), QByteArray("blue"));
    EXPECT_EQ(header.mid(38), QByteArray(62, '\0'));

    // 401 is 101 + 300 and is stored big-endian as 00 00 01 91. The type byte is 1 for an
    // auto-logon account, and the hint is left out because only standard accounts store one.
    const QByteArray withTrailer = BuildAccountHeader(QStringLiteral("m"), 101 + 300, atAutoLogon, QStringLiteral("x"));
    EXPECT_EQ(withTrailer.mid(29, 4), QByteArray("\0\0\x01\x91", 4));
    EXPECT_EQ(withTrailer[33], char(1));
    EXPECT_EQ(withTrailer.mid(34, 40), QByteArray(40, '\0')) << "only standard accounts store a hint";
}

// The hint field holds 40 bytes of UTF-8, so 45 ASCII letters come back as their first 40.
TEST(AccountHeaderTest, HintIsCutToItsFieldAtACharacterBoundary) {
    const QString longHint = QStringLiteral("A").repeated(45);
    auto parsed = ParseAccountHeader(BuildAccountHeader(QStringLiteral("m"), 0, atStandard, longHint));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->Hint, QStringLiteral("A").repeated(40));

    // 39 ASCII bytes and a two-byte character: the character does not fit and is dropped whole.
    const QString accented = QStringLiteral("a").repeated(39) + QChar(0xE9);
    // 39 ASCII bytes plus the two-byte é make 41 bytes, so the é is dropped whole rather than cut
    // in half.
    parsed = ParseAccountHeader(BuildAccountHeader(QStringLiteral("m"), 0, atStandard, accented));
    EXPECT_EQ(parsed->Hint, QStringLiteral("a").repeated(39));

    // "Katze ", ä, ö, a space, №, a space and "7" take 16 bytes, well inside the field, so the
    // hint round-trips unchanged.
    const QString unicode = QStringLiteral("Katze \u00e4\u00f6 \u2116 7");
    EXPECT_EQ(ParseAccountHeader(BuildAccountHeader(QStringLiteral("m"), 0, atStandard, unicode))->Hint, unicode);
}

TEST(AccountHeaderTest, ParsesOldHeaders) {
    QByteArray header = BuildAccountHeader(QStringLiteral("SomeOldCipherMethod2"), 0, atStandard, QString());
    // The lone byte 0xE9 is not valid UTF-8, so the parser falls back to Latin-1 and reads it as
    // é.
    header.replace(34, 5, QByteArray("caf\xE9\0", 5)); // an old Latin-1 hint, then a zero byte inside
    header[39] = 'X';
    const auto parsed = ParseAccountHeader(header);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->Magic, QByteArray("KV02.900"));
    EXPECT_EQ(parsed->Method, QStringLiteral("SomeOldCipherMethod2"));
    EXPECT_EQ(parsed->Hint, QStringLiteral("caf\u00e9X")) << "zero bytes are dropped, non-UTF-8 reads as Latin-1";

    // A 21-byte method name runs into nothing: the reader keeps its first 20 bytes.
    QByteArray wide = header;
    // Offsets 8 to 28 now hold 21 letters. The method field stops after 20 of them, and the 'U' at
    // offset 28 does not reach the trailer position at 29.
    wide.replace(8, 21, QByteArray("ABCDEFGHIJKLMNOPQRSTU"));
    EXPECT_EQ(ParseAccountHeader(wide)->Method, QStringLiteral("ABCDEFGHIJKLMNOPQRST"));

    // The parser refuses 98 bytes but accepts 99, so a header one byte short of the full 100 still
    // parses.
    EXPECT_FALSE(ParseAccountHeader(header.left(98)));
    EXPECT_TRUE(ParseAccountHeader(header.left(99)));
}

// The version is the magic's text after "KV", read as a decimal with a point in any locale. Text
// that is not a number reads as 0.
TEST(AccountHeaderTest, VersionsAreReadWithAPointWhateverTheLocale) {
    struct Case {
        const char* magic;
        double version;
    };
    const Case cases[] = {
        {"KV02.900", 2.900}, {"KV02.901", 2.901}, {"KV02.003", 2.003}, {"KV03.000", 3.0}, {"KVxx.yyy", 0.0}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(AccountFileVersion(c.magic), c.version) << c.magic;
    // Together these pin the current format version to at least 2.900 and below 2.901. A file
    // marked 2.901 counts as newer, while 2.900 and the older 2.003 do not.
    EXPECT_GT(AccountFileVersion("KV02.901"), kAccountFormatVersion);
    EXPECT_FALSE(AccountFileVersion("KV02.900") > kAccountFormatVersion);
    EXPECT_FALSE(AccountFileVersion("KV02.003") > kAccountFormatVersion);
}

// An account file needs at least 122 bytes, "KV" at the start, and a trailer position that is
// either 0 or lies past the header plus a cipher block and no further than the file's size. Since
// positions are one-based, 101 points at offset 100, right after the header, which leaves an empty
// cipher block. A position of 200 in a 200-byte file points at its last byte.
TEST(AccountHeaderTest, RecognisesAccountFiles) {
    const QByteArray plain = BuildAccountHeader(QStringLiteral("Default-None"), 0, atStandard, QString());
    struct Case {
        QByteArray bytes;
        bool isAccount;
        const char* why;
    };
    QByteArray notKv = AccountBytes(plain, 200);
    notKv[1] = 'W';
    const Case cases[] = {
        {AccountBytes(plain, 122), true, "122 bytes with the magic"},
        {AccountBytes(plain, 121), false, "121 bytes are too short"},
        {notKv, false, "does not begin with KV"},
        {AccountBytes(BuildAccountHeader(QStringLiteral("m"), 150, atStandard, QString()), 200), true,
         "trailer inside the file"},
        {AccountBytes(BuildAccountHeader(QStringLiteral("m"), 200, atStandard, QString()), 200), true,
         "trailer at the last byte"},
        {AccountBytes(BuildAccountHeader(QStringLiteral("m"), 201, atStandard, QString()), 200), false,
         "trailer past the end"},
        {AccountBytes(BuildAccountHeader(QStringLiteral("m"), 101, atStandard, QString()), 200), false,
         "trailer leaves no cipher block"},
        {AccountBytes(BuildAccountHeader(QStringLiteral("m"), 50, atStandard, QString()), 200), false,
         "trailer inside the header"},
        {AccountBytes(BuildAccountHeader(QStringLiteral("m"), -5, atStandard, QString()), 200), false,
         "negative trailer"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsAccountFileBytes(c.bytes), c.isAccount) << c.why;
}

} // namespace
} // namespace kv
