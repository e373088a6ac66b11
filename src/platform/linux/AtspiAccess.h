#pragma once

#include "core/desktop/DesktopPorts.h"

#include <QDBusConnection>
#include <QDeadlineTimer>
#include <QMutex>
#include <QString>

#include <optional>

namespace kv {

// The accessibility bus (AT-SPI) spoken directly over D-Bus. The calls block and may be made
// from any thread, one at a time; each gives up after kAtspiTimeoutMs, so the caller runs them
// off the user-interface thread and stays responsive.
class TAtspiAccess : public TAccessibilityPort {
public:
    TAtspiAccess();
    ~TAtspiAccess() override;

    bool Enable() override;
    TBrowserAddress ReadBrowserAddress(const TWindowInfo& window) override;
    bool SetFocusedText(const TWindowInfo& window, const QString& text) override;

    static constexpr int kAtspiTimeoutMs = 3000;

    // One object on the bus: the owning application's bus name and the object's path.
    struct TObject {
        QString Service;
        QString Path;
        bool operator==(const TObject&) const = default;
    };

private:
    // The bus, connected on first use; nothing when the desktop has none.
    std::optional<QDBusConnection> Bus();
    // The window's frame: in the application of the window's process, the one frame whose name
    // is the window's caption (the active one when several have it).
    std::optional<TObject> FindFrame(const TWindowInfo& window, const QDeadlineTimer& deadline,
                                     TBrowserAddress::TResult& failure);

    QMutex FMutex;
    QString FConnectionName;
    bool FConnected = false;
    bool FNoBus = false;
    // The session bus's enabled flag as it was before Enable set it (restored at the end).
    std::optional<bool> FWasEnabled;
};

} // namespace kv
