/*
 * Records every call as a line in Calls and keeps the resulting state in States and Autostart, so
 * tests can check both. Extensions are stored lowercased, so ".PWD" and ".pwd" share one entry.
 * Each changing call reports success. The launcher call gives back whatever LauncherPath the test
 * set.
 */
#include "platform/fake/FakeDesktopIntegration.h"

namespace kv {

TAssociationState TFakeDesktopIntegration::AssociationState(const QString& extension) {
    // An extension never registered, or removed since, reads as asNone.
    return States.value(extension.toLower(), asNone);
}

bool TFakeDesktopIntegration::RegisterAssociation(const QString& extension, const QString&, const QString&) {
    // The log keeps the extension as passed; only the States key is lowercased.
    Calls.append(QStringLiteral("register ") + extension);
    States[extension.toLower()] = asThisProgram;
    return true;
}

bool TFakeDesktopIntegration::RemoveAssociation(const QString& extension) {
    Calls.append(QStringLiteral("remove ") + extension);
    States.remove(extension.toLower());
    return true;
}

bool TFakeDesktopIntegration::WriteAutostartEntry(const QString& autoLogonAccount) {
    Calls.append(QStringLiteral("autostart ") + autoLogonAccount);
    Autostart = autoLogonAccount;
    return true;
}

bool TFakeDesktopIntegration::RemoveAutostartEntry() {
    Calls.append(QStringLiteral("remove autostart"));
    Autostart.reset();
    return true;
}

QString TFakeDesktopIntegration::WriteAccountLauncher(const QString& accountName, const QString& accountFile) {
    Calls.append(QStringLiteral("launcher ") + accountName + QLatin1Char(' ') + accountFile);
    return LauncherPath;
}

} // namespace kv
