/*
 * Checks three account command rules: a hint must fit the header by its UTF-8 byte count, only a
 * standard account's master password can be changed by hand, and an auto-logon password is
 * replaced only when the typed password matches exactly and the newly derived one is different.
 */
#include "core/storage/AccountCommandRules.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(AccountCommandRules, HintFitsByUtf8Bytes) {
    struct TCase {
        QString Hint;
        bool Fits;
    };
    const TCase cases[] = {
        {QString(), true},
        {QString(40, QLatin1Char('a')), true},
        {QString(41, QLatin1Char('a')), false},
        {QString(20, QChar(0x00E4)), true},                         // ä: 2 bytes each, 40 bytes
        {QString(20, QChar(0x00E4)) + QLatin1Char('a'), false},     // 41 bytes in 21 characters
        {QString(13, QChar(0x20AC)) + QLatin1Char('a'), true},      // €: 3 bytes each, 40 bytes
        {QString(13, QChar(0x20AC)) + QStringLiteral("ab"), false}, // 41 bytes
    };
    for (const TCase& c : cases) {
        // The limit is 40 UTF-8 bytes, not 40 characters. A hint that fits has an empty refusal
        // key.
        EXPECT_EQ(HintFitsHeader(c.Hint), c.Fits) << c.Hint.toStdString();
        EXPECT_EQ(HintRefusalKey(c.Hint), c.Fits ? QString() : QStringLiteral("msgHintIsTooLarge"));
    }
}

TEST(AccountCommandRules, OnlyAStandardAccountsPasswordIsChangedByHand) {
    // An empty key means the change is allowed; the other two account types get the same refusal.
    EXPECT_EQ(ChangeMasterPasswordRefusalKey(atStandard), QString());
    EXPECT_EQ(ChangeMasterPasswordRefusalKey(atAutoLogon), QStringLiteral("msgChangePasswordImpossible"));
    EXPECT_EQ(ChangeMasterPasswordRefusalKey(atBiometric), QStringLiteral("msgChangePasswordImpossible"));
}

TEST(AccountCommandRules, AutoLogonUpdateNeedsTheExactPasswordAndANewDerivedOne) {
    const QByteArray master = "OldDerived";
    struct TCase {
        const char* Name;
        QByteArray Typed;
        std::optional<QByteArray> Derived;
        const char* Key;
    };
    // The typed password is compared byte for byte, with no change of case or trimming. An absent
    // derived value, or one equal to the master, refuses the update. "OldDerived1" shows that the
    // comparison is of the whole value.
    const TCase cases[] = {
        {"wrong password", "olderived", QByteArray("NewDerived"), "msgIncorrectPassword"},
        {"case differs", "oldderived", QByteArray("NewDerived"), "msgIncorrectPassword"},
        {"trailing blank", "OldDerived ", QByteArray("NewDerived"), "msgIncorrectPassword"},
        {"already derived", "OldDerived", QByteArray("OldDerived"), "msgCanotUpdatePassword"},
        {"no identity", "OldDerived", std::nullopt, "msgCanotUpdatePassword"},
        {"derived with a 1 appended is a real change", "OldDerived", QByteArray("OldDerived1"), ""},
        {"update", "OldDerived", QByteArray("NewDerived"), ""},
    };
    for (const TCase& c : cases) {
        const TAutoLogonUpdate update = DecideAutoLogonUpdate(c.Typed, master, c.Derived);
        EXPECT_EQ(update.MessageKey, QLatin1String(c.Key)) << c.Name;
        // An empty Key marks the accepted cases. Only those return the derived password, and a
        // refusal returns an empty one.
        EXPECT_EQ(update.NewPassword, *c.Key ? QByteArray() : *c.Derived) << c.Name;
    }
}

} // namespace
} // namespace kv
