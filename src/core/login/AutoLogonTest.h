#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace kv {

class TOpenAccount;
class TPluginHost;

// What "Test" of the global options found for an automatic log-on account.
enum class TAutoLogonTest {
    atOk,             // "msgTestSuccessful"
    atLocked,         // "msgAccountLocked": another program holds the file
    atNotAutoLogon,   // "msgAccountNotAutoLogin"
    atPluginMissing,  // "msgEncryptionPluginNotFound" (frmLogin) with the method
    atNotForThisUser, // "msgAccountNotValidForCurrentUser"
};

struct TAutoLogonTestResult {
    TAutoLogonTest Result = TAutoLogonTest::atOk;
    QString Method;
};

// Tests whether `accountFile` would open by itself at the start for this user: it is free
// (this program's own lock on it, held by `open`, is let go for the look and taken again
// afterwards in any case), it is an auto-logon account, its plug-in is there, and the password
// derived from `identity` opens it. Without an identity the last check is skipped.
TAutoLogonTestResult TestAutoLogonAccount(TPluginHost& plugins, const QString& accountFile, TOpenAccount* open,
                                          const std::optional<QByteArray>& identity);

} // namespace kv
