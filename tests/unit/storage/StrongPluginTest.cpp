/*
 * Runs the XChaCha20-Argon2id plug-in through TPluginHost and checks its output layout, its
 * refusal of damaged or over-costly input, its key cache and its cost setting. The offsets below
 * let tests read and patch the header's big-endian 32-bit numbers and cut out salt and nonce. A
 * derived key, and with it the salt, is reused for the same password and cost until ForgetKeys
 * clears it, and decrypting also fills the cache. The cost is set process-wide, so a test that
 * changes it resets it on exit.
 */
#include "core/storage/PluginHost.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace kv {
namespace {

// The strong plug-in through the host, as the account file uses it. Every full key derivation
// costs about 0.3 s, so the tests derive as few keys as they can; the plug-in's key cache lives
// as long as it stays loaded, and each test's host unloads it (and wipes the cache) at the end.

const QString kMethod = QStringLiteral("XChaCha20-Argon2id");

// The output layout: version, opslimit, memlimit (KiB), salt, nonce, ciphertext, tag.
constexpr qsizetype kOpsOffset = 1;
constexpr qsizetype kMemOffset = 5;
// Version is byte 0 and each number takes 4 bytes: 1 + 4 = 5, then 5 + 4 = 9 for the salt.
constexpr qsizetype kSaltOffset = 9;
constexpr qsizetype kNonceOffset = 25;
// The salt's 16 bytes end at 25 and the nonce's 24 at 49; the 16-byte tag follows the ciphertext.
constexpr qsizetype kHeaderSize = 49;
constexpr qsizetype kTagSize = 16;

// Reads four bytes most significant first, e.g. 00 01 00 00 gives 65536.
std::uint32_t NumberAt(const QByteArray& bytes, qsizetype offset) {
    std::uint32_t value = 0;
    for (qsizetype i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

// Writes most significant first, filling from the last byte while shifting value right; bytes is a
// copy, so the good output stays intact.
QByteArray WithNumberAt(QByteArray bytes, qsizetype offset, std::uint32_t value) {
    for (qsizetype i = 3; i >= 0; --i, value >>= 8)
        bytes[offset + i] = static_cast<char>(value & 0xFF);
    return bytes;
}

QByteArray Salt(const QByteArray& output) {
    return output.mid(kSaltOffset, 16);
}

QByteArray Nonce(const QByteArray& output) {
    return output.mid(kNonceOffset, 24);
}

class StrongPluginTest : public ::testing::Test {
protected:
    // The real plug-in folder from the build, not the test plug-ins.
    TPluginHost FHost{QStringLiteral(KORVANE_PLUGIN_DIR)};
    const QByteArray FPassword = "correct horse";
    // 32 bytes with a zero and a 0xFF byte, so the cipher must keep binary data.
    const QByteArray FData = QByteArray("account\0payload\xFF with zero bytes", 32);
};

TEST_F(StrongPluginTest, IsListedAndDescribesItself) {
    EXPECT_TRUE(FHost.ListEncryptionPlugins().contains(kMethod));
    const TPluginInfo info = FHost.GetPluginInfo(kMethod);
    EXPECT_EQ(info.Parts[0], kMethod);
    EXPECT_EQ(info.Parts[1], QStringLiteral("XChaCha20-Poly1305 with Argon2id key derivation"));
    EXPECT_EQ(info.Parts[4], QStringLiteral("Korvane developers"));
    EXPECT_FALSE(info.Parts[3].isEmpty());
    EXPECT_FALSE(info.Parts[5].isEmpty());
}

TEST_F(StrongPluginTest, RoundTripKeepsTheLayout) {
    const QByteArray output = FHost.EncryptWithPlugin(FData, FPassword, kMethod);
    // E.g. 49 + 32 + 16 = 97 bytes for FData.
    ASSERT_EQ(output.size(), kHeaderSize + FData.size() + kTagSize);
    EXPECT_EQ(output[0], 1);
    EXPECT_GE(NumberAt(output, kOpsOffset), 1u);
    // memlimit is in KiB, so 64 * 1024 is 64 MiB.
    EXPECT_GE(NumberAt(output, kMemOffset), 64u * 1024u); // at least 64 MiB
    EXPECT_EQ(output.indexOf(FData.left(7)), -1);
    EXPECT_EQ(FHost.DecryptWithPlugin(output, FPassword, kMethod), FData);
}

TEST_F(StrongPluginTest, WrongPasswordIsAnEmptyOutputAndAFailedCheck) {
    const QByteArray sealed = FHost.SealAndEncrypt(FPassword, FData, kMethod, true);
    QByteArray plain = "stale";
    // A password one letter off fails the check and clears plain, which held "stale" before.
    EXPECT_FALSE(FHost.DecryptAndCheck("correct horsf", sealed, kMethod, true, plain));
    EXPECT_TRUE(plain.isEmpty());
    EXPECT_TRUE(FHost.DecryptAndCheck(FPassword, sealed, kMethod, true, plain));
    EXPECT_EQ(plain, FData);
}

TEST_F(StrongPluginTest, DamagedOrCraftedInputIsAnEmptyOutput) {
    const QByteArray output = FHost.EncryptWithPlugin(FData, FPassword, kMethod);
    const std::uint32_t ops = NumberAt(output, kOpsOffset);
    // Flips the lowest bit of one byte in a copy of the good output.
    auto flipped = [&](qsizetype offset) {
        QByteArray bytes = output;
        bytes[offset] = static_cast<char>(bytes[offset] ^ 0x01);
        return bytes;
    };
    // Every case must give empty output rather than throw; the good output still decrypting
    // afterwards shows none of them disturbed the cache. 2 * 1024 * 1024 KiB is 2 GiB.
    const std::pair<const char*, QByteArray> cases[] = {
        {"ciphertext", flipped(kHeaderSize + 3)},
        {"tag", flipped(output.size() - 1)},
        {"nonce", flipped(kNonceOffset)},
        {"version", flipped(0)},
        {"salt", flipped(kSaltOffset + 15)}, // one fresh derivation
        // Cheaper parameters derive quickly and still fail.
        {"lower parameters", WithNumberAt(WithNumberAt(output, kOpsOffset, 1), kMemOffset, 8)},
        {"truncated", output.left(kHeaderSize + kTagSize - 1)},
        {"header only", output.left(kHeaderSize)},
        // Over the caps: refused before any key is derived.
        {"opslimit over the cap", WithNumberAt(output, kOpsOffset, 1000000)},
        {"memlimit over 1 GiB", WithNumberAt(output, kMemOffset, 2u * 1024 * 1024)},
        {"memlimit 4 GiB", WithNumberAt(output, kMemOffset, 0xFFFFFFFFu)},
        {"opslimit zero", WithNumberAt(output, kOpsOffset, 0)},
        {"1 GiB at many passes", WithNumberAt(WithNumberAt(output, kOpsOffset, ops + 8), kMemOffset, 1024 * 1024)},
    };
    for (const auto& [what, bytes] : cases) {
        const QByteArray plain = FHost.DecryptWithPlugin(bytes, FPassword, kMethod);
        EXPECT_TRUE(plain.isEmpty()) << what;
    }
    EXPECT_EQ(FHost.DecryptWithPlugin(output, FPassword, kMethod), FData);
}

TEST_F(StrongPluginTest, KeyCacheReusesTheSaltUntilForgotten) {
    // Both outputs reuse the cached key and so the salt, but each draws a new nonce, so the
    // outputs differ.
    const QByteArray first = FHost.SealAndEncrypt(FPassword, FData, kMethod, true);
    const QByteArray second = FHost.SealAndEncrypt(FPassword, FData, kMethod, true);
    EXPECT_EQ(Salt(first), Salt(second));
    EXPECT_NE(Nonce(first), Nonce(second));
    EXPECT_NE(first, second);

    // After ForgetKeys the next output gets a new salt; first still opens because its salt and
    // parameters travel in its header.
    FHost.ForgetKeys();
    const QByteArray third = FHost.SealAndEncrypt(FPassword, FData, kMethod, true);
    EXPECT_NE(Salt(third), Salt(first));
    // Earlier outputs still open after the cache is gone.
    QByteArray plain;
    EXPECT_TRUE(FHost.DecryptAndCheck(FPassword, first, kMethod, true, plain));
    EXPECT_EQ(plain, FData);
}

TEST_F(StrongPluginTest, DecryptingFillsTheCacheForTheNextSave) {
    QByteArray existing;
    {
        // A separate host encrypts and is destroyed, so FHost starts with no cached key;
        // decrypting stores the key under existing's salt, and the next encryption reuses it.
        TPluginHost writer(QStringLiteral(KORVANE_PLUGIN_DIR));
        existing = writer.EncryptWithPlugin(FData, FPassword, kMethod);
    } // unloads the plug-in: a later session opening the account
    EXPECT_EQ(FHost.DecryptWithPlugin(existing, FPassword, kMethod), FData);
    EXPECT_EQ(Salt(FHost.EncryptWithPlugin(FData, FPassword, kMethod)), Salt(existing));
}

TEST_F(StrongPluginTest, DifferentPasswordsDoNotShareACacheEntry) {
    // Each password gets its own salt; the other password decrypts to empty output, and encrypting
    // again with A reuses A's salt.
    const QByteArray forA = FHost.EncryptWithPlugin(FData, "password A", kMethod);
    const QByteArray forB = FHost.EncryptWithPlugin(FData, "password B", kMethod);
    EXPECT_NE(Salt(forA), Salt(forB));
    EXPECT_TRUE(FHost.DecryptWithPlugin(forA, "password B", kMethod).isEmpty());
    EXPECT_EQ(FHost.DecryptWithPlugin(forA, "password A", kMethod), FData);
    EXPECT_EQ(FHost.DecryptWithPlugin(forB, "password B", kMethod), FData);
    EXPECT_EQ(Salt(FHost.EncryptWithPlugin(FData, "password A", kMethod)), Salt(forA));
}

// The process-wide cost goes back to the plug-in's default when a test ends.
struct TCostReset {
    // SetKeyDerivationCost is static and outlives any host; restoring 0 in a destructor runs even
    // when an assertion ends the test early.
    ~TCostReset() { TPluginHost::SetKeyDerivationCost(0); }
};

TEST_F(StrongPluginTest, NewOutputsCarryTheCostSetAndACheaperCachedKeyIsNotReused) {
    const TCostReset reset;
    TPluginHost::SetKeyDerivationCost(1);
    // The cost set is reported as current and is read back from the output by KeyDerivationCostOf.
    EXPECT_EQ(FHost.CurrentKeyDerivationCost(kMethod), 1u);
    const QByteArray cheap = FHost.EncryptWithPlugin(FData, FPassword, kMethod);
    EXPECT_EQ(FHost.KeyDerivationCostOf(cheap, kMethod), 1u);

    TPluginHost::SetKeyDerivationCost(3);
    const QByteArray raised = FHost.EncryptWithPlugin(FData, FPassword, kMethod);
    EXPECT_EQ(FHost.KeyDerivationCostOf(raised, kMethod), 3u);
    // At cost 3 the salt changes, so the key cached at cost 1 was not used for the stronger
    // output.
    EXPECT_NE(Salt(raised), Salt(cheap)) << "the cheaper key was derived again, not reused";
    // Older outputs still read, whatever the current cost.
    EXPECT_EQ(FHost.DecryptWithPlugin(cheap, FPassword, kMethod), FData);

    // Out of range: brought within what readers accept; 0 is the built-in default.
    TPluginHost::SetKeyDerivationCost(1000);
    // 1000 is clamped to 10, and 0 gives 2; KeyDerivationCostOf returns 0 for input too short for
    // a header and for a method without key derivation.
    EXPECT_EQ(FHost.CurrentKeyDerivationCost(kMethod), 10u);
    TPluginHost::SetKeyDerivationCost(0);
    EXPECT_EQ(FHost.CurrentKeyDerivationCost(kMethod), 2u);
    EXPECT_EQ(FHost.KeyDerivationCostOf("too short", kMethod), 0u);
    EXPECT_EQ(FHost.KeyDerivationCostOf(FData, QStringLiteral("Default-None")), 0u);
}

TEST_F(StrongPluginTest, CalibrationStaysWithinTheDefaultAndTheReadersCap) {
    // A 1 ms target gives the floor 2 and 100000 ms the cap 10; the range is checked first so a
    // failure shows which target broke it.
    for (const int milliseconds : {1, 100000}) {
        const std::uint32_t cost = FHost.CalibrateKeyDerivationCost(kMethod, milliseconds);
        EXPECT_GE(cost, 2u) << milliseconds;
        EXPECT_LE(cost, 10u) << milliseconds;
    }
    EXPECT_EQ(FHost.CalibrateKeyDerivationCost(kMethod, 1), 2u);
    EXPECT_EQ(FHost.CalibrateKeyDerivationCost(kMethod, 100000), 10u);
}

} // namespace
} // namespace kv
