#include "core/login/AutoLogon.h"

#include <QSet>

#include <cctype>

#include <gtest/gtest.h>

namespace kv {
namespace {

// A binary security identifier S-1-5-21-a-b-c-uid.
QByteArray Sid(quint32 a, quint32 b, quint32 c, quint32 uid) {
    QByteArray sid = QByteArray::fromHex("0105000000000005");
    for (quint32 value : {21u, a, b, c, uid})
        for (int i = 0; i < 4; ++i)
            sid += char((value >> (8 * i)) & 0xFF);
    return sid;
}

TEST(AutoLogonTest, AlphabetHoldsEveryLetterAndDigitOnce) {
    const QByteArray alphabet(kAutoLogonAlphabet);
    ASSERT_EQ(alphabet.size(), 62);
    QSet<char> seen;
    for (char c : alphabet) {
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << c;
        seen.insert(c);
    }
    EXPECT_EQ(seen.size(), 62);
}

// Vectors computed by a separate implementation of the two derivations: a 28-byte identity as
// the platform builds it, a long one that is cut at 30 bytes, and one that is mostly padding.
TEST(AutoLogonTest, DerivesTheKnownPasswords) {
    struct TCase {
        QByteArray Identity;
        const char* Current;
        const char* Legacy;
    };
    const TCase cases[] = {
        {Sid(1, 2, 3, 1000), "vX2TjTj4FW", "bTqb62Wq06"},
        {Sid(0xdeadbeef, 0x12345678, 0x9abcdef0, 0), "W06oTWjvyb", "1q989ydybg"},
        {QByteArray(40, char(0xFF)), "4rvvvXrX4v", "ZrrrjZCCqv"},
        {QByteArray(1, char(7)), "C2qoTZjx62", "444WqW2TWx"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Identity.toHex().constData());
        EXPECT_EQ(DeriveAutoLogonPassword(c.Identity), QByteArray(c.Current));
        EXPECT_EQ(DeriveLegacyAutoLogonPassword(c.Identity), QByteArray(c.Legacy));
    }
}

TEST(AutoLogonTest, UserAndMachineChangeThePassword) {
    EXPECT_NE(DeriveAutoLogonPassword(Sid(1, 2, 3, 1000)), DeriveAutoLogonPassword(Sid(1, 2, 3, 1001)));
    EXPECT_NE(DeriveAutoLogonPassword(Sid(1, 2, 3, 1000)), DeriveAutoLogonPassword(Sid(1, 2, 4, 1000)));
}

TEST(AutoLogonTest, FailsWithoutAnIdentity) {
    EXPECT_FALSE(DeriveAutoLogonPassword(QByteArray()));
    EXPECT_FALSE(DeriveLegacyAutoLogonPassword(QByteArray()));
}

} // namespace
} // namespace kv
