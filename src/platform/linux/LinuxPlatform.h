#pragma once

#include "platform/Platform.h"

#include <memory>

namespace kv {

class TInstanceServer;
class TLinuxDesktopIntegration;
class TAtspiAccess;
class TX11HotKeys;
class TX11Keys;
class TX11Windows;

// The desktop of a Linux user session under X11. The desktop calls (tray, DPI, shell, window
// activation) need a QGuiApplication; the single instance, the identity and the folders do not.
class TLinuxPlatform : public TPlatform {
public:
    TLinuxPlatform();
    ~TLinuxPlatform() override;

    TFolders Folders() const override;

    bool AcquireInstance() override;
    bool HoldsInstance() const override { return FHolds; }
    bool WaitToAcquireInstance(int timeoutMs) override;
    void ReleaseInstance() override;
    bool ListenForCommands(std::function<void(const TInstanceMessage&)> handler) override;
    bool SendToRunningInstance(const TInstanceMessage& message) override;
    std::optional<TPrivateFolderRefusal> InstanceFolderRefusal() const override;

    bool OpenUrl(const QUrl& url) override;
    bool OpenPath(const QString& path) override;
    QString PrivateFolder() const override { return InstanceFolder(); }
    bool SendMail(const TMailRequest& mail) override;

    bool HasUserIdentifiers() const override { return true; }
    std::optional<QByteArray> UserIdentity() override;

    bool IsTrayAvailable() const override;
    double LogicalDpi() const override;
    TWindowPort* Windows() override;
    TKeyPort* Keys() override;
    THotKeyPort* HotKeys() override;
    TAccessibilityPort* Accessibility() override;

    std::optional<QByteArray> ReadPasswordFromStdin() override;
    void PrintWarning(const QString& text) override;

    bool RemoveAutostartEntry() override;
    TDesktopIntegration* Desktop() override;

    // The private per-user folder of the instance lock and socket (empty when refused).
    QString InstanceFolder() const;

private:
    int FLockFd = -1;
    bool FHolds = false;
    std::unique_ptr<TInstanceServer> FServer;
    std::unique_ptr<TLinuxDesktopIntegration> FDesktop;
    std::unique_ptr<TX11Windows> FWindows;
    std::unique_ptr<TX11Keys> FKeys;
    std::unique_ptr<TX11HotKeys> FHotKeys;
    std::unique_ptr<TAtspiAccess> FAccessibility;
};

} // namespace kv
