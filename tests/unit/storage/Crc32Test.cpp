/*
 * Tests for the CRC-32 check value and its eight-digit uppercase hex text, for chaining the CRC
 * over pieces, and for the fixed-width big-endian number codec. They also cover the codec's
 * refusal of values that do not fit and its zero-padding of short input.
 */
#include "core/storage/Crc32.h"
#include "core/storage/NumberCodec.h"
#include "core/storage/StorageError.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(Crc32Test, KnownValues) {
    EXPECT_EQ(Crc32(QByteArray()), 0u);
    EXPECT_EQ(CheckValueText(Crc32(QByteArray())), QByteArray("00000000"));
    // 0xCBF43926 is the well-known CRC-32 check value for "123456789".
    EXPECT_EQ(Crc32(QByteArray("123456789")), 0xCBF43926u);
    EXPECT_EQ(CheckValueText(0xCBF43926u), QByteArray("CBF43926"));
    EXPECT_EQ(CheckValueText(0x1Au), QByteArray("0000001A"));
    EXPECT_EQ(Crc32(QByteArray("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
}

// The reference processes one bit at a time with the reflected polynomial 0xEDB88320, starting
// from all ones and inverting at the end. Passing an earlier result as the second argument must
// continue the CRC, so every split, every third byte across lengths 0 to 70, gives the same value
// as one call.
TEST(Crc32Test, AgreesWithTheBitwiseDefinitionAtEveryLengthAndSplit) {
    const auto bitwise = [](const QByteArray& data) {
        std::uint32_t crc = 0xFFFFFFFFu;
        for (const char c : data) {
            crc ^= static_cast<unsigned char>(c);
            for (int k = 0; k < 8; ++k)
                crc = (crc & 1) ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
        }
        return ~crc;
    };
    QByteArray data;
    for (int i = 0; i < 70; ++i)
        data += char((i * 97 + 13) & 0xFF);
    for (int length = 0; length <= data.size(); ++length) {
        const QByteArray piece = data.left(length);
        ASSERT_EQ(Crc32(piece), bitwise(piece)) << length;
        for (int split = 0; split <= length; split += 3)
            ASSERT_EQ(Crc32(piece.mid(split), Crc32(piece.left(split))), Crc32(piece)) << length << '/' << split;
    }
}

TEST(Crc32Test, PiecesChainLikeOneCall) {
    const QByteArray whole("The quick brown fox\0jumps", 25);
    EXPECT_EQ(Crc32(whole.mid(10), Crc32(whole.left(10))), Crc32(whole));
    // SealCheckValue takes the CRC of the two texts joined, "abc" then "pw", as hex text.
    EXPECT_EQ(SealCheckValue("abc", "pw"), CheckValueText(Crc32(QByteArray("abcpw"))));
}

TEST(NumberCodecTest, EncodesBigEndianTwosComplement) {
    struct Case {
        std::int64_t value;
        int width;
        QByteArray bytes;
    };
    // -1 and 0xFFFFFFFF both become FF FF FF FF, so a width accepts both the signed and the
    // unsigned range.
    const Case cases[] = {
        {0, 4, QByteArray("\0\0\0\0", 4)},
        {101 + 300, 4, QByteArray("\0\0\x01\x91", 4)},
        {-1, 4, QByteArray("\xFF\xFF\xFF\xFF", 4)},
        {365, 2, QByteArray("\x01\x6D", 2)},
        {0xFFFFFFFFll, 4, QByteArray("\xFF\xFF\xFF\xFF", 4)},
        {-2, 2, QByteArray("\xFF\xFE", 2)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EncodeNumber(c.value, c.width), c.bytes) << c.value;
}

TEST(NumberCodecTest, RefusesValuesThatDoNotFit) {
    // 65536 is above the unsigned 2-byte range, and -32769 is below the signed one.
    EXPECT_THROW(EncodeNumber(65536, 2), EStorageError);
    EXPECT_THROW(EncodeNumber(-32769, 2), EStorageError);
    EXPECT_THROW(EncodeNumber(0x100000000ll, 4), EStorageError);
    try {
        EncodeNumber(300, 1);
        FAIL();
    } catch (const EStorageError& e) {
        EXPECT_STREQ(e.what(), "Convert to 256 error!");
    }
}

TEST(NumberCodecTest, DecodesWithLeftPadding) {
    EXPECT_EQ(DecodeNumber(QByteArray("\x01\x91", 2)), 401);
    // Four bytes are read as a signed 32-bit value, so FF FF FF FE is -2. Two bytes get
    // zero-padded on the left first, so FF FE is 65534.
    EXPECT_EQ(DecodeNumber(QByteArray("\xFF\xFF\xFF\xFE", 4)), -2);
    EXPECT_EQ(DecodeNumber(QByteArray("\xFF\xFE", 2)), 65534); // short texts are padded, not sign-extended
    EXPECT_EQ(DecodeNumber(QByteArray()), 0);
    EXPECT_EQ(DecodeNumber(EncodeNumber(123456, 4)), 123456);
}

} // namespace
} // namespace kv
