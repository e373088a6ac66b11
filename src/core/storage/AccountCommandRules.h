#pragma once

#include "core/storage/AccountHeader.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace kv {

// The header keeps at most this many bytes of the hint (UTF-8).
inline constexpr int kMaxHintBytes = 40;

// True when `hint` fits the header's hint field whole: at most 40 bytes of UTF-8.
bool HintFitsHeader(const QString& hint);

// The refusal (section "frmMain") of a new hint, empty when it is accepted: "msgHintIsTooLarge".
QString HintRefusalKey(const QString& hint);

// The refusal (section "frmMain") of a master-password change for an account type, empty when
// the user may change it: an auto-logon or biometric account's password is not the user's to
// choose ("msgChangePasswordImpossible").
QString ChangeMasterPasswordRefusalKey(TAccountType type);

// What the update of an auto-logon account's password decided.
struct TAutoLogonUpdate {
    // The refusal (section "frmMain"), empty when the update goes ahead:
    // "msgIncorrectPassword" when the typed text is not the master password exactly,
    // "msgCanotUpdatePassword" when the master password already is the derived one (or no
    // password can be derived on this system).
    QString MessageKey;
    QByteArray NewPassword; // the derived password that becomes the master password
};

// Decides the update from the typed text, the current master password and the password
// derived from the user's identity (nothing when none can be derived).
TAutoLogonUpdate DecideAutoLogonUpdate(const QByteArray& typed, const QByteArray& masterPassword,
                                       const std::optional<QByteArray>& derived);

} // namespace kv
