/*
 * Checks a typed answer against the master password in two stages. The first is a direct byte
 * comparison. The second applies only to auto-logon accounts: the shortcut text is matched without
 * regard to case, then the derived password is compared and its buffer is wiped.
 */
#include "core/settings/MasterPasswordQuestion.h"

#include "core/util/SecureMemory.h"

#include <sodium.h>

namespace kv {
namespace {

bool SameBytes(const QByteArray& a, const QByteArray& b) {
    // Sizes are compared first because sodium_memcmp compares a fixed length, and its time does
    // not depend on where the bytes differ.
    return a.size() == b.size() && sodium_memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size())) == 0;
}

} // namespace

bool AnswerProvesMasterPassword(TAccountType accountType, const QByteArray& answer, const QByteArray& masterPassword,
                                const QString& shortcutPassword, const TAutoLogonPasswordDeriver& derive) {
    if (SameBytes(answer, masterPassword))
        return true;
    if (accountType != atAutoLogon || shortcutPassword.isEmpty() || !derive)
        return false;
    if (QString::fromUtf8(answer).compare(shortcutPassword, Qt::CaseInsensitive) != 0)
        return false;
    std::optional<QByteArray> derived = derive();
    if (!derived)
        return false;
    const bool proved = SameBytes(*derived, masterPassword);
    WipeBytes(*derived);
    return proved;
}

} // namespace kv
