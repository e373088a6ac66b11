#pragma once

#include "platform/Platform.h"
#include "platform/fake/FakeDesktopIntegration.h"
#include "platform/fake/FakeDesktopPorts.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

namespace kv {

// What the fake copies of one test share: which of them holds the instance lock and which one
// listens for commands.
struct TFakeDesktop;

// A platform that tests drive: folders, identity, tray and DPI are settable, shell calls are
// recorded, and the single instance and the channel between copies live in memory. Copies made
// with SecondCopy() share one desktop, so a test can run a first and a second copy side by
// side; a running copy that is set to stay silent counts as unreachable.
class TFakePlatform : public TPlatform {
public:
    explicit TFakePlatform(TFolders folders = {});
    ~TFakePlatform() override;

    // Another copy of the program on the same desktop.
    std::unique_ptr<TFakePlatform> SecondCopy() const;

    TFolders Folders() const override { return FFolders; }

    bool AcquireInstance() override;
    bool HoldsInstance() const override;
    bool WaitToAcquireInstance(int timeoutMs) override;
    void ReleaseInstance() override;
    bool ListenForCommands(std::function<void(const TInstanceMessage&)> handler) override;
    bool SendToRunningInstance(const TInstanceMessage& message) override;
    std::optional<TPrivateFolderRefusal> InstanceFolderRefusal() const override { return FFolderRefusal; }
    QString PrivateFolder() const override { return FPrivateFolder; }

    bool OpenUrl(const QUrl& url) override;
    bool OpenPath(const QString& path) override;
    // Records the mail; the answer is MailProgram's when set, else MailTaken.
    bool SendMail(const TMailRequest& mail) override;

    bool HasUserIdentifiers() const override { return FHasIdentifiers; }
    std::optional<QByteArray> UserIdentity() override { return FIdentity; }

    bool IsTrayAvailable() const override { return FTray; }
    double LogicalDpi() const override { return FDpi; }
    TWindowPort* Windows() override { return &FakeWindows; }
    TKeyPort* Keys() override { return &FakeKeys; }
    THotKeyPort* HotKeys() override { return &FakeHotKeys; }
    TAccessibilityPort* Accessibility() override { return &FakeAccessibility; }

    std::optional<QByteArray> ReadPasswordFromStdin() override { return FStdin; }
    void PrintWarning(const QString& text) override { Warnings.append(text); }

    bool RemoveAutostartEntry() override;

    // --- settings ---
    void SetFolders(const TFolders& folders) { FFolders = folders; }
    void SetIdentity(std::optional<QByteArray> identity) { FIdentity = std::move(identity); }
    void SetHasIdentifiers(bool has) { FHasIdentifiers = has; }
    void SetTrayAvailable(bool available) { FTray = available; }
    void SetDpi(double dpi) { FDpi = dpi; }
    // Standard input: nothing = a terminal.
    void SetStdin(std::optional<QByteArray> line) { FStdin = std::move(line); }
    // The running copy takes commands but never answers (hung).
    void SetSilent(bool silent);
    // What a running copy does when it is told to end: release the lock (it ended) or not.
    void SetEndsWhenAsked(bool ends) { FEndsWhenAsked = ends; }
    void SetAutostartEntry(bool present) { AutostartPresent = present; }
    TDesktopIntegration* Desktop() override { return &FakeDesktop; }
    // The private folder is refused: this copy cannot take the instance lock or reach another.
    void SetPrivateFolder(const QString& folder) { FPrivateFolder = folder; }
    void SetInstanceFolderRefusal(std::optional<TPrivateFolderRefusal> refusal) { FFolderRefusal = std::move(refusal); }

    // --- records ---
    QList<QUrl> OpenedUrls;
    QStringList OpenedPaths;
    QList<TMailRequest> SentMails;
    bool MailTaken = true;
    // A real mail program to hand the mails to (RunMailProgram with a stand-in on PATH).
    std::function<bool(const TMailRequest&)> MailProgram;
    // The foreground window, the keys and texts sent, and the hot keys grabbed.
    TFakeWindows FakeWindows;
    TFakeKeys FakeKeys;
    TFakeHotKeys FakeHotKeys;
    TFakeAccessibility FakeAccessibility;
    QStringList Warnings;
    // Commands this copy received as the running copy, in order.
    QList<TInstanceMessage> Received;
    bool AutostartPresent = false;
    // What the program did with associations, the autostart entry and launchers.
    TFakeDesktopIntegration FakeDesktop;

private:
    TFakePlatform(TFolders folders, std::shared_ptr<TFakeDesktop> desktop);

    TFolders FFolders;
    std::shared_ptr<TFakeDesktop> FDesktop;
    std::function<void(const TInstanceMessage&)> FHandler;
    std::optional<QByteArray> FIdentity;
    std::optional<QByteArray> FStdin;
    std::optional<TPrivateFolderRefusal> FFolderRefusal;
    QString FPrivateFolder;
    bool FHasIdentifiers = true;
    bool FTray = true;
    double FDpi = 96;
    bool FSilent = false;
    bool FEndsWhenAsked = true;
};

} // namespace kv
