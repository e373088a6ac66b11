#include "core/storage/AccountCommandRules.h"

namespace kv {

bool HintFitsHeader(const QString& hint) {
    return hint.toUtf8().size() <= kMaxHintBytes;
}

QString HintRefusalKey(const QString& hint) {
    return HintFitsHeader(hint) ? QString() : QStringLiteral("msgHintIsTooLarge");
}

QString ChangeMasterPasswordRefusalKey(TAccountType type) {
    return type == atAutoLogon || type == atBiometric ? QStringLiteral("msgChangePasswordImpossible") : QString();
}

TAutoLogonUpdate DecideAutoLogonUpdate(const QByteArray& typed, const QByteArray& masterPassword,
                                       const std::optional<QByteArray>& derived) {
    TAutoLogonUpdate update;
    if (typed != masterPassword)
        update.MessageKey = QStringLiteral("msgIncorrectPassword");
    // Nothing to do when the file already opens with the derived password: a second update
    // would only rewrite the same account with a new backup.
    else if (!derived || derived->isEmpty() || *derived == masterPassword)
        update.MessageKey = QStringLiteral("msgCanotUpdatePassword");
    else
        update.NewPassword = *derived;
    return update;
}

} // namespace kv
