#pragma once

#include <QByteArray>

#include <QString>

#include <functional>
#include <optional>

namespace kv {

// The 62 letters and digits of a derived auto-logon password, in the program's own order.
// Accounts made by a build with another order do not open, so it never changes.
inline constexpr char kAutoLogonAlphabet[] = "4CrspLkFOc5zQyeGiIEBKYN8gHnPD3Jaum7UlfV1wAdh9tRSob62WTxjZqvX0M";

// The master password of an auto-logon account: 10 characters built from the user's binary
// security identifier `identity` (the platform's UserIdentity). Nothing when the identity is
// empty, as on a system without user identifiers.
std::optional<QByteArray> DeriveAutoLogonPassword(const QByteArray& identity);

// The same password as older versions built it, tried when the current one is refused.
std::optional<QByteArray> DeriveLegacyAutoLogonPassword(const QByteArray& identity);

// The password a typed one stands for: when it is the auto-logon shortcut text (compared
// without regard to case; empty: no shortcut) and does not open the file itself (`opens`), the
// derived password of the user's `identity`, or the legacy one when the current one does not
// open it either. Otherwise the typed password.
QByteArray ShortcutPassword(const QByteArray& typed, const QString& shortcut,
                            const std::function<std::optional<QByteArray>()>& identity,
                            const std::function<bool(const QByteArray&)>& opens);

} // namespace kv
