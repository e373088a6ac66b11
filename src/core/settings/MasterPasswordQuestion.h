#pragma once

#include "core/storage/AccountHeader.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace kv {

// Derives the auto-logon password of the desktop user; nullopt when it cannot be derived.
using TAutoLogonPasswordDeriver = std::function<std::optional<QByteArray>()>;

// Whether `answer`, typed where a protected command asks for the master password, proves it.
// The answer must equal `masterPassword` exactly. On an auto-logon account the text of
// `shortcutPassword` (any case) also stands for the derived auto-logon password, which then
// must equal the master password; an empty `shortcutPassword` switches that off, and on other
// accounts the text is an ordinary (wrong) answer. `derive` is called only for that text.
bool AnswerProvesMasterPassword(TAccountType accountType, const QByteArray& answer, const QByteArray& masterPassword,
                                const QString& shortcutPassword, const TAutoLogonPasswordDeriver& derive);

} // namespace kv
