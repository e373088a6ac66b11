#pragma once

#include "platform/DesktopIntegration.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace kv {

// Associations and the autostart entry kept in memory: a test sets the state of an extension
// and reads back what was registered, removed and written, in order.
class TFakeDesktopIntegration : public TDesktopIntegration {
public:
    TAssociationState AssociationState(const QString& extension) override;
    bool RegisterAssociation(const QString& extension, const QString& typeName, const QString& description) override;
    bool RemoveAssociation(const QString& extension) override;

    bool AutostartPresent() override { return Autostart.has_value(); }
    bool WriteAutostartEntry(const QString& autoLogonAccount) override;
    bool RemoveAutostartEntry() override;
    QString WriteAccountLauncher(const QString& accountName, const QString& accountFile) override;

    // The state per lower-case extension with its dot; missing ones are asNone.
    QMap<QString, TAssociationState> States;
    // "register .pwd", "remove .tmpl", "autostart <account>", "remove autostart",
    // "launcher <account> <file>".
    QStringList Calls;
    // The account of the autostart entry (empty: without -AutoLogin); nothing: no entry.
    std::optional<QString> Autostart;
    // What WriteAccountLauncher gives back (empty: it failed).
    QString LauncherPath = QStringLiteral("/desktop/launcher.desktop");
};

} // namespace kv
