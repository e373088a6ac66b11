#include "core/storage/LzhCodec.h"
#include "core/storage/StorageError.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

namespace kv {
namespace {

QByteArray RandomBytes(int size, std::uint32_t seed, int alphabet = 256) {
    std::mt19937 rng(seed);
    QByteArray out(size, '\0');
    for (char& c : out)
        c = static_cast<char>(rng() % static_cast<std::uint32_t>(alphabet));
    return out;
}

QByteArray Text(int size) {
    static const char kLine[] = "Mail account\x1Fuser@example.org\x1Fpassword 0x80\xC3\xA9\xE2\x82\xAC\r";
    QByteArray out;
    for (int i = 0; out.size() < size; ++i)
        out += QByteArray(kLine) + QByteArray::number(i * 7919 % 1000) + ' ';
    return out.left(size);
}

// Bytes that repeat only at a period longer than the window, so no match can reach them.
QByteArray BeyondWindow() {
    const QByteArray chunk = RandomBytes(9000, 7);
    return chunk + chunk + chunk;
}

TEST(LzhCodecTest, RoundTrips) {
    struct Case {
        const char* name;
        QByteArray text;
    };
    QByteArray allBytes;
    for (int i = 0; i < 512; ++i)
        allBytes += static_cast<char>(255 - i % 256);
    const Case cases[] = {
        {"one byte", "x"},
        {"one high byte", "\xFF"},
        {"all byte values", allBytes},
        {"long run", QByteArray(300000, '\0')},
        {"two long runs", QByteArray(70000, 'a') + QByteArray(70000, '\x80')},
        {"text", Text(100000)},
        {"random", RandomBytes(100000, 1)},
        {"small alphabet", RandomBytes(60000, 2, 5)},
        {"beyond the window", BeyondWindow()},
        {"window - 1", Text(8191)},
        {"window", RandomBytes(8192, 3)},
        {"window + 1", Text(8193)},
        {"two windows + 1", RandomBytes(16385, 4)},
        // Random bytes are all literals: 9 buffer bytes per 8 codes, so a block holds 14544 codes.
        {"block - 1", RandomBytes(14543, 5)},
        {"block", RandomBytes(14544, 5)},
        {"block + 1", RandomBytes(14545, 5)},
        {"three blocks", RandomBytes(3 * 14544 + 100, 6)},
    };
    for (const Case& c : cases) {
        const QByteArray compressed = CompressText(c.text);
        EXPECT_EQ(DecompressText(compressed), c.text) << c.name;
    }
}

TEST(LzhCodecTest, StreamsMatchTextsAndStartAtThePosition) {
    const QByteArray text = Text(50000);
    const QByteArray compressed = CompressText(text);

    QByteArray sourceBytes = "skip" + text;
    QBuffer source(&sourceBytes);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    source.seek(4);
    QBuffer destination;
    ASSERT_TRUE(destination.open(QIODevice::WriteOnly));
    CompressStream(source, destination);
    EXPECT_EQ(destination.data(), compressed);

    QByteArray packed = "head" + compressed;
    QBuffer packedSource(&packed);
    ASSERT_TRUE(packedSource.open(QIODevice::ReadOnly));
    packedSource.seek(4);
    QBuffer decoded;
    ASSERT_TRUE(decoded.open(QIODevice::WriteOnly));
    DecompressStream(packedSource, decoded);
    EXPECT_EQ(decoded.data(), text);
}

TEST(LzhCodecTest, OneByteIsOneBlockOfOneCode) {
    const QByteArray compressed = CompressText("A");
    EXPECT_EQ(compressed.left(6), QByteArray("\x01\x00\x00\x00\x00\x01", 6));
    EXPECT_EQ(DecompressText(compressed), "A");
}

TEST(LzhCodecTest, EqualBytesBecomeALiteralAndOneMatch) {
    const QByteArray compressed = CompressText(QByteArray(256, 'a'));
    EXPECT_EQ(compressed.left(6), QByteArray("\x00\x01\x00\x00\x00\x02", 6));
}

TEST(LzhCodecTest, EmptySizePrefixReadsNothing) {
    EXPECT_TRUE(DecompressText(QByteArray(4, '\0')).isEmpty());
    EXPECT_TRUE(DecompressText(QByteArray(4, '\0') + "\xFF\xFF garbage").isEmpty());
    EXPECT_EQ(DecompressText(CompressText(QByteArray())), QByteArray());
}

// Writes a hand-made stream, most significant bit first, after the size prefix.
class TStreamWriter {
public:
    TStreamWriter& Put(std::uint32_t value, int bits) {
        for (int i = bits - 1; i >= 0; --i)
            FBits.push_back((value >> i) & 1);
        return *this;
    }

    // Code-length, literal/length or distance code with one symbol: a count of 0 and the value.
    TStreamWriter& SingleLengthCode(int symbol) { return Put(0, 5).Put(static_cast<std::uint32_t>(symbol), 5); }
    TStreamWriter& SingleLiteralCode(int symbol) { return Put(0, 9).Put(static_cast<std::uint32_t>(symbol), 9); }
    TStreamWriter& SingleDistanceCode(int symbol) { return Put(0, 4).Put(static_cast<std::uint32_t>(symbol), 4); }

    // A literal/length code of two symbols a < b, both 1 bit long (a is 0, b is 1), with at least
    // 20 absent symbols before a and between them. The code-length code has symbols 2 (long run
    // of zeros) and 3 (length 1), 1 bit each: 2 is 0, 3 is 1.
    TStreamWriter& TwoLiteralCode(int a, int b) {
        Put(4, 5).Put(0, 3).Put(0, 3).Put(1, 3).Put(0, 2).Put(1, 3);
        Put(static_cast<std::uint32_t>(b + 1), 9);
        Put(0, 1).Put(static_cast<std::uint32_t>(a - 20), 9).Put(1, 1);
        Put(0, 1).Put(static_cast<std::uint32_t>(b - a - 1 - 20), 9).Put(1, 1);
        return *this;
    }

    QByteArray Stream(std::uint32_t length) const {
        QByteArray out;
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((length >> (8 * i)) & 0xFF);
        for (std::size_t i = 0; i < FBits.size(); i += 8) {
            int byte = 0;
            for (std::size_t k = 0; k < 8; ++k)
                byte = (byte << 1) | (i + k < FBits.size() ? FBits[i + k] : 0);
            out += static_cast<char>(byte);
        }
        return out;
    }

private:
    std::vector<int> FBits;
};

TEST(LzhCodecTest, DecodesHandMadeStreams) {
    // A literal, then a match of length 255 (symbol 508) at distance 0: 256 equal bytes.
    TStreamWriter equal;
    equal.Put(2, 16).TwoLiteralCode('a', 508).SingleDistanceCode(0).Put(0, 1).Put(1, 1);
    EXPECT_EQ(DecompressText(equal.Stream(256)), QByteArray(256, 'a'));

    // A single-symbol literal code costs no bits per code, so nothing follows the header.
    TStreamWriter single;
    single.Put(5, 16).SingleLengthCode(0).SingleLiteralCode('x').SingleDistanceCode(0);
    const QByteArray stream = single.Stream(5);
    EXPECT_EQ(DecompressText(stream), "xxxxx");

    // The stated length ends the output even inside a block or a match.
    EXPECT_EQ(DecompressText(equal.Stream(100)), QByteArray(100, 'a'));
}

TEST(LzhCodecTest, RefusesCraftedHeaders) {
    struct Case {
        const char* name;
        TStreamWriter stream;
        std::uint32_t length;
    };
    auto block = [] { return TStreamWriter().Put(1, 16); };
    const Case cases[] = {
        {"block size 0", TStreamWriter().Put(0, 16), 1},
        {"code-length code overfull", block().Put(3, 5).Put(1, 3).Put(1, 3).Put(1, 3).Put(0, 2), 1},
        {"code-length code not full", block().Put(1, 5).Put(1, 3), 1},
        {"code length 17", block().Put(2, 5).Put(1, 3).Put(7, 3).Put(0x3FF, 10).Put(0, 1), 1},
        {"code-length count 20", block().Put(20, 5), 1},
        {"code-length single value 19", block().SingleLengthCode(19), 1},
        {"literal count 511", block().SingleLengthCode(0).Put(511, 9), 1},
        {"literal single value 510", block().SingleLengthCode(0).SingleLiteralCode(510), 1},
        // Every code-length symbol is 3 (length 1) and costs no bits: three 1-bit codes overfill.
        {"literal code overfull", block().SingleLengthCode(3).Put(3, 9), 1},
        {"literal code not full", block().SingleLengthCode(3).Put(1, 9), 1},
        {"zero run past the alphabet", block().SingleLengthCode(2).Put(510, 9).Put(511, 9), 1},
        {"distance count 15", block().SingleLengthCode(0).SingleLiteralCode('a').Put(15, 4), 1},
        {"distance single value 14", block().SingleLengthCode(0).SingleLiteralCode('a').SingleDistanceCode(14), 1},
        {"distance code not full", block().SingleLengthCode(0).SingleLiteralCode('a').Put(2, 4).Put(1, 3).Put(2, 3), 1},
        {"match before the first byte", block().SingleLengthCode(0).SingleLiteralCode(256).SingleDistanceCode(0), 3},
        // 'a', then a match of 3 at distance 1 (two bytes back) with only one byte produced.
        {"match reaching too far",
         TStreamWriter().Put(2, 16).TwoLiteralCode('a', 256).SingleDistanceCode(1).Put(0, 1).Put(1, 1), 4},
    };
    for (const Case& c : cases)
        EXPECT_THROW(DecompressText(c.stream.Stream(c.length)), ECorruptFile) << c.name;
}

TEST(LzhCodecTest, RefusesBadSizePrefixes) {
    EXPECT_THROW(DecompressText(QByteArray("\x01\x00\x00", 3)), ECorruptFile);
    // Above the cap: refused before anything is allocated or decoded.
    const auto overCap = static_cast<std::uint32_t>(kMaxDecompressedSize + 1);
    EXPECT_THROW(DecompressText(TStreamWriter().Stream(overCap)), ECorruptFile);
    EXPECT_THROW(DecompressText(QByteArray("\xFF\xFF\xFF\xFF", 4)), ECorruptFile);
    try {
        DecompressText(QByteArray(2, '\0'));
        FAIL();
    } catch (const ECorruptFile& e) {
        EXPECT_STREQ(e.what(), "Compressed file is corrupt");
    }
}

// Runs `body` in a child process whose address space may grow by `room` bytes only; true when
// the child ended normally with status 0.
template <typename Body>
bool InCappedChild(std::size_t room, Body body) {
    const pid_t child = fork();
    if (child == 0) {
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        const rlimit cap{std::size_t(pages) * std::size_t(sysconf(_SC_PAGESIZE)) + room, RLIM_INFINITY};
        setrlimit(RLIMIT_AS, &cap);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(LzhCodecTest, ALengthTheStoredBytesCannotGiveIsRefusedUnallocated) {
    // The densest stream there is: after one literal, a block of 65535 matches of 256 bytes whose
    // codes cost no bits. What it gives is within the bound; a byte more is refused.
    TStreamWriter dense;
    dense.Put(1, 16).SingleLengthCode(0).SingleLiteralCode('z').SingleDistanceCode(0);
    dense.Put(65535, 16).SingleLengthCode(0).SingleLiteralCode(509).SingleDistanceCode(0);
    const std::uint32_t most = 1 + 65535u * 256u;
    const QByteArray stream = dense.Stream(most);
    ASSERT_LE(most, MaxDecodedLength(stream.size() - 4));
    EXPECT_EQ(DecompressText(stream), QByteArray(qsizetype(most), 'z'));
    const auto bound = static_cast<std::uint32_t>(MaxDecodedLength(stream.size() - 4));
    EXPECT_THROW(DecompressText(dense.Stream(bound + 1)), ECorruptFile);
    QBuffer source;
    source.setData(dense.Stream(bound + 1));
    source.open(QIODevice::ReadOnly);
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    EXPECT_THROW(DecompressStream(source, sink), ECorruptFile);
    EXPECT_EQ(sink.size(), 0);

    // Eight more dense blocks give 134 MB from 60 bytes; claiming nearly a gigabyte, more than
    // they can give, is refused before decoding, with 64 MB of room to spare.
    for (int block = 0; block < 8; ++block)
        dense.Put(65535, 16).SingleLengthCode(0).SingleLiteralCode(509).SingleDistanceCode(0);
    const QByteArray claim = dense.Stream(std::uint32_t(kMaxDecompressedSize - 1));
    ASSERT_GT(kMaxDecompressedSize - 1, MaxDecodedLength(claim.size() - 4));
    EXPECT_TRUE(InCappedChild(std::size_t{64} << 20, [&] {
        try {
            DecompressText(claim);
        } catch (const ECorruptFile&) {
            return true;
        } catch (...) {
        }
        return false;
    }));
    // A real large text keeps working: its compressed size allows its length by far.
    const QByteArray large = Text(8 << 20);
    EXPECT_EQ(DecompressText(CompressText(large)), large);
}

TEST(LzhCodecTest, DamagedStreamsFailCleanlyOrKeepTheirLength) {
    const QByteArray text = Text(40000) + RandomBytes(20000, 9);
    const QByteArray compressed = CompressText(text);
    auto check = [&](const QByteArray& damaged, const char* what, int at) {
        try {
            EXPECT_EQ(DecompressText(damaged).size(), text.size()) << what << " at " << at;
        } catch (const ECorruptFile&) {
        }
    };
    for (int cut = 4; cut < compressed.size(); cut += compressed.size() / 23)
        check(compressed.left(cut), "cut", cut);
    std::mt19937 rng(11);
    for (int i = 0; i < 200; ++i) {
        QByteArray damaged = compressed;
        const int at = 4 + static_cast<int>(rng() % static_cast<std::uint32_t>(compressed.size() - 4));
        damaged[at] = static_cast<char>(damaged[at] ^ (1 << (rng() % 8)));
        check(damaged, "flip", at);
    }
}

TEST(LzhCodecTest, CallsOnSeveralThreadsAreIndependent) {
    std::vector<QByteArray> texts;
    for (int i = 0; i < 4; ++i)
        texts.push_back(i % 2 ? Text(30000 + i) : RandomBytes(30000 + i, static_cast<std::uint32_t>(i), 20));
    std::vector<QByteArray> expected;
    for (const QByteArray& text : texts)
        expected.push_back(CompressText(text));
    std::vector<int> failures(texts.size(), 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < texts.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round) {
                const QByteArray compressed = CompressText(texts[t]);
                if (compressed != expected[t] || DecompressText(compressed) != texts[t])
                    ++failures[t];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t t = 0; t < texts.size(); ++t)
        EXPECT_EQ(failures[t], 0) << t;
}

} // namespace
} // namespace kv
