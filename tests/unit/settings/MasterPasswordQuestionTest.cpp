/*
 * Tables when an answer to the master-password question counts as proof, for standard and
 * auto-logon accounts, and when the auto-logon password deriver may be called.
 */
#include "core/settings/MasterPasswordQuestion.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

TEST(MasterPasswordQuestionTest, Answers) {
    const QByteArray derived = "S-1-5-21-derived";
    struct Case {
        TAccountType type;
        QByteArray answer;
        QByteArray master;
        QString shortcut;
        bool derivable;
        bool proves;
        bool derives; // whether the derivation may be asked at all
        const char* why;
    };
    const QString quib = QStringLiteral("quib");
    const Case cases[] = {
        {atStandard, "secret", "secret", quib, true, true, false, "exact answer"},
        {atStandard, "Secret", "secret", quib, true, false, false, "case matters for the password"},
        {atStandard, "secret ", "secret", quib, true, false, false, "blanks matter"},
        {atStandard, "", "secret", quib, true, false, false, "empty answer"},
        {atAutoLogon, "QuIb", derived, quib, true, true, true, "the shortcut in any case"},
        {atAutoLogon, "quib", derived, quib, false, false, true, "derivation failed"},
        {atAutoLogon, "quib", "other", quib, true, false, true, "derived password is not the master password"},
        {atAutoLogon, "quib", derived, QString(), true, false, false, "an empty option switches it off"},
        {atAutoLogon, "open sesame", derived, QStringLiteral("Open Sesame"), true, true, true, "another shortcut"},
        {atAutoLogon, "quib", derived, QStringLiteral("Open Sesame"), true, false, false, "old text no longer works"},
        {atAutoLogon, derived, derived, quib, true, true, false, "typing the derived password itself"},
        {atStandard, "quib", derived, quib, true, false, false, "the shortcut only on auto-logon accounts"},
        {atStandard, "quib", "quib", quib, true, true, false, "a master password that is the text itself"},
    };
    for (const Case& c : cases) {
        int calls = 0;
        // Counts its calls and returns either nothing, for a failed derivation, or the derived
        // password.
        const TAutoLogonPasswordDeriver derive = [&]() -> std::optional<QByteArray> {
            ++calls;
            if (!c.derivable)
                return std::nullopt;
            return derived;
        };
        // Traced from the table: an answer equal to the master password proves at once. On
        // auto-logon accounts, an answer that matches a non-empty shortcut in any case proves only
        // if the deriver succeeds and returns the master password.
        EXPECT_EQ(AnswerProvesMasterPassword(c.type, c.answer, c.master, c.shortcut, derive), c.proves) << c.why;
        // Only the cases that must be decided without the deriver check the count; the others may
        // call it.
        if (!c.derives) {
            EXPECT_EQ(calls, 0) << c.why;
        }
    }
    // Without a deriver, the shortcut proves nothing.
    EXPECT_FALSE(AnswerProvesMasterPassword(atAutoLogon, "quib", derived, quib, {})) << "no deriver";
}

} // namespace
} // namespace kv
