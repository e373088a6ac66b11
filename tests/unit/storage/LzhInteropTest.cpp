// The codec against independent "-lh5-" tools: lhasa must read our streams, and we must read the
// streams of jlha's encoder. Both exchange LHA archives, so the tests wrap and unwrap the bit
// stream with a minimal archive header.

#include "core/storage/LzhCodec.h"
#include "core/storage/StorageError.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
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

// Lines shaped like an account payload: names, logins, passwords, addresses, dates.
QByteArray AccountLikeText(int size) {
    static const char* const kWords[] = {"mail", "bank", "shop", "forum", "work", "cloud", "wiki", "router"};
    std::mt19937 rng(42);
    QByteArray out;
    while (out.size() < size) {
        const QByteArray word = kWords[rng() % 8];
        out += "R\x1F" + word + " account\x1F" + word + QByteArray::number(rng() % 100) + "@example.org\x1F";
        out += RandomBytes(12, rng(), 60).toBase64() + "\x1Fhttps://" + word + ".example.com/login\x1F";
        out += "2024-0" + QByteArray::number(1 + rng() % 9) + "-1" + QByteArray::number(rng() % 10) + "\r";
    }
    return out.left(size);
}

struct TCase {
    const char* name;
    QByteArray data;
    bool compressible; // jlha stores incompressible files without "-lh5-"
};

std::vector<TCase> Cases() {
    QByteArray eachByte;
    for (int i = 0; i < 256; ++i)
        eachByte += static_cast<char>(i);
    // Equal literal lengths and no zero runs: the code-length code has a single symbol.
    return {
        {"each byte value once", eachByte, false},
        {"one byte", "K", false},
        {"256 equal bytes", QByteArray(256, '\xAA'), true},
        {"text", AccountLikeText(5000), true},
        {"random", RandomBytes(50000, 1), false},
        {"small alphabet", RandomBytes(70000, 2, 12), true},
        {"account-like", AccountLikeText(400000), true},
        {"long run across blocks", QByteArray(300000, 'z') + AccountLikeText(100000), true},
    };
}

// CRC-16 as LHA headers carry it: reflected polynomial A001, initial value 0.
std::uint16_t Crc16(const QByteArray& data) {
    std::uint16_t crc = 0;
    for (const char c : data) {
        crc ^= static_cast<std::uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001) : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

void PutLittle(QByteArray& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t GetLittle(const QByteArray& in, int at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | static_cast<std::uint8_t>(in[at + i]);
    return value;
}

// A level-0 archive of one "-lh5-" member: header size and checksum, method, packed and
// original sizes, DOS time, attribute, level, name, CRC-16 of the data; then the bit stream and
// the end mark.
QByteArray Level0Archive(const QByteArray& original, const QByteArray& compressed) {
    const QByteArray stream = compressed.mid(4);
    const QByteArray name = "data.bin";
    QByteArray body = "-lh5-";
    PutLittle(body, static_cast<std::uint32_t>(stream.size()), 4);
    PutLittle(body, static_cast<std::uint32_t>(original.size()), 4);
    PutLittle(body, 0x5A210000u, 4);
    body += '\x20';
    body += '\x00';
    body += static_cast<char>(name.size());
    body += name;
    PutLittle(body, Crc16(original), 2);
    int sum = 0;
    for (const char c : body)
        sum += static_cast<std::uint8_t>(c);
    QByteArray archive;
    archive += static_cast<char>(body.size());
    archive += static_cast<char>(sum & 0xFF);
    return archive + body + stream + QByteArray(1, '\0');
}

struct TMember {
    QByteArray method;
    QByteArray stream;
    std::uint32_t originalSize = 0;
    std::uint16_t crc = 0;
};

// The first member of a level-2 archive (what jlha writes): total header size, method, packed
// and original sizes, ..., level at 20, CRC-16 at 21; the data follows the whole header.
TMember ReadLevel2Member(const QByteArray& archive) {
    TMember member;
    if (archive.size() < 26 || archive[20] != 2) {
        ADD_FAILURE() << "not a level-2 archive";
        return member;
    }
    const int headerSize = static_cast<int>(GetLittle(archive, 0, 2));
    member.method = archive.mid(2, 5);
    member.stream = archive.mid(headerSize, static_cast<int>(GetLittle(archive, 7, 4)));
    member.originalSize = GetLittle(archive, 11, 4);
    member.crc = static_cast<std::uint16_t>(GetLittle(archive, 21, 2));
    return member;
}

bool WriteFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs a program in `folder`; returns its standard output, or a failure with its error output.
QByteArray RunTool(const QString& program, const QStringList& arguments, const QString& folder,
                   int* exitCode = nullptr) {
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return {};
    }
    const QByteArray output = process.readAllStandardOutput();
    if (exitCode)
        *exitCode = process.exitCode();
    else if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
    return output;
}

QString Tool(const char* name) {
    const QString path = QStandardPaths::findExecutable(name);
    EXPECT_FALSE(path.isEmpty()) << name << " is not installed (scripts/install-deps.sh)";
    return path;
}

TEST(LzhInteropTest, LhasaReadsOurStreams) {
    const QString lhasa = Tool("lhasa");
    ASSERT_FALSE(lhasa.isEmpty());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const TCase& c : Cases()) {
        const QString archive = folder.filePath("ours.lzh");
        ASSERT_TRUE(WriteFile(archive, Level0Archive(c.data, CompressText(c.data))));
        // "t" checks the CRC-16; "p" prints the member, which must be our data exactly.
        const QByteArray tested = RunTool(lhasa, {"t", archive}, folder.path());
        EXPECT_TRUE(tested.contains("Tested")) << c.name << ": " << tested.toStdString();
        EXPECT_EQ(RunTool(lhasa, {"pq", archive}, folder.path()), c.data) << c.name;
    }
}

TEST(LzhInteropTest, WeReadJlhaStreams) {
    const QString jlha = Tool("jlha");
    ASSERT_FALSE(jlha.isEmpty());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const TCase& c : Cases()) {
        QFile::remove(folder.filePath("theirs.lzh"));
        ASSERT_TRUE(WriteFile(folder.filePath("data.bin"), c.data));
        RunTool(jlha, {"cqo5", "theirs.lzh", "data.bin"}, folder.path());
        const TMember member = ReadLevel2Member(ReadFile(folder.filePath("theirs.lzh")));
        ASSERT_EQ(member.originalSize, static_cast<std::uint32_t>(c.data.size())) << c.name;
        EXPECT_EQ(member.crc, Crc16(c.data)) << c.name;
        if (member.method != "-lh5-") {
            EXPECT_FALSE(c.compressible) << c.name << " stored as " << member.method.toStdString();
            continue;
        }
        QByteArray compressed;
        PutLittle(compressed, member.originalSize, 4);
        EXPECT_EQ(DecompressText(compressed + member.stream), c.data) << c.name;
        // Another encoder's stream ends where its codes do too, so stores without a check value
        // of their own, written elsewhere, still open.
        EXPECT_EQ(DecompressWholeText(compressed + member.stream), c.data) << c.name;
    }
}

TEST(LzhInteropTest, ToolRoundTripsAndReportsErrors) {
    const QString tool = KORVANE_TOOLS_DIR "/korvex-lzh";
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray text = AccountLikeText(100000);
    ASSERT_TRUE(WriteFile(folder.filePath("in"), text));
    RunTool(tool, {"compress", "in", "z"}, folder.path());
    EXPECT_EQ(ReadFile(folder.filePath("z")), CompressText(text));
    RunTool(tool, {"decompress", "z", "out"}, folder.path());
    EXPECT_EQ(ReadFile(folder.filePath("out")), text);

    int exitCode = 0;
    RunTool(tool, {"compress", "in"}, folder.path(), &exitCode);
    EXPECT_EQ(exitCode, 64);
    ASSERT_TRUE(WriteFile(folder.filePath("BrokenBlockSize"), QByteArray("\x05\x00\x00\x00\x00\x00", 6)));
    QProcess process;
    process.setWorkingDirectory(folder.path());
    process.start(tool, {"decompress", "BrokenBlockSize", "out2"});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_NE(process.exitCode(), 0);
    EXPECT_TRUE(process.readAllStandardError().contains("Compressed file is corrupt"));
    EXPECT_FALSE(QFile::exists(folder.filePath("out2")));
}

} // namespace
} // namespace kv
