#pragma once

#include "core/desktop/DesktopPorts.h"
#include "core/settings/Folders.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace kv {

class TDesktopIntegration;

// The commands one copy of the program sends the running copy. The numbers are the ones the
// copies have always exchanged, so the handlers keep their meaning.
enum TInstanceCommand : int {
    icRestore = 0,            // show the window and bring it to the front
    icBroadcast = 7,          // re-read texts (Param 1), view options (2) or skin (3)
    icSaveAndEnd = 11,        // save settings and pending data, then end normally
    icEnd = 12,               // end at once, saving nothing
    icErrorText = 20,         // show Text in an error box
    icCopyData = 0x4A,        // a text from a second copy: "*" + template file, else an error text
    icDummyAutoFill = 0x3562, // the icon bar's outside add-on: the pending auto-fill may run now
};

// One message of the channel between copies.
struct TInstanceMessage {
    int Command = icRestore;
    int Param = 0;
    QString Text;

    bool operator==(const TInstanceMessage&) const = default;
};

// How long a running copy may take to answer before it counts as unreachable.
inline constexpr int kInstanceAnswerTimeoutMs = 2000;

// Why the private per-user folder (the home of the instance lock and socket) was refused.
enum TPrivateFolderFault : int {
    pffCannotCreate, // mkdir or lstat failed; SystemError says why
    pffLink,         // a symbolic link: it could lead anywhere
    pffNotFolder,    // a file or another kind of entry
    pffOtherOwner,   // another user could replace what is inside
    pffOpenToOthers, // group or other permission bits are set
};

struct TPrivateFolderRefusal {
    TPrivateFolderFault Fault = pffCannotCreate;
    QString Folder;      // the refused path
    QString SystemError; // the system's text for pffCannotCreate

    bool operator==(const TPrivateFolderRefusal&) const = default;
};

// A new mail with one attached file, for the desktop's mail program.
struct TMailRequest {
    QString Address;
    QString Subject;
    QString Body;
    QString Attachment; // path of the file to attach
    bool operator==(const TMailRequest&) const = default;
};

// Everything the program needs from the desktop, behind one interface: the Linux/X11 one in
// platform/linux and a fake that tests drive in platform/fake. Only QtCore types cross it, so
// the core and the start-up decisions can use it without any window code.
class TPlatform {
public:
    virtual ~TPlatform() = default;

    // --- folders ---

    // The folders of the running program and the user (portable mode included).
    virtual TFolders Folders() const = 0;

    // --- single instance and the channel between copies ---

    // Tries to become the running copy of this user. True when no other copy holds the
    // instance lock; this process then holds it until it ends or calls ReleaseInstance.
    virtual bool AcquireInstance() = 0;
    virtual bool HoldsInstance() const = 0;
    // Waits at most `timeoutMs` until the running copy has ended, then takes the lock. True
    // when this process holds it now.
    virtual bool WaitToAcquireInstance(int timeoutMs) = 0;
    virtual void ReleaseInstance() = 0;
    // The running copy starts receiving commands. The handler is called from the event loop,
    // after the sender got its answer. False when the channel could not be opened.
    virtual bool ListenForCommands(std::function<void(const TInstanceMessage&)> handler) = 0;
    // A second copy delivers one command. False when the running copy did not take it within
    // kInstanceAnswerTimeoutMs (or there is none).
    virtual bool SendToRunningInstance(const TInstanceMessage& message) = 0;
    // Why this user's private folder cannot hold the instance lock; nothing when it can (it is
    // made when missing). While it is refused no copy can be the running one or reach it.
    virtual std::optional<TPrivateFolderRefusal> InstanceFolderRefusal() const { return std::nullopt; }

    // --- shell ---

    // Opens an address (web, mailto, file) with the desktop's handler.
    virtual bool OpenUrl(const QUrl& url) = 0;
    // Opens a local file or folder with the desktop's handler.
    virtual bool OpenPath(const QString& path) = 0;

    // The private per-user folder for temporary files (mode 0700); empty when there is none,
    // and then such files stay in memory.
    virtual QString PrivateFolder() const { return {}; }
    // Hands a new mail to the desktop's mail program. True when the program took it; false
    // when it could not be started or refused the mail.
    virtual bool SendMail(const TMailRequest& /*mail*/) { return false; }

    // --- user identity (auto-logon) ---

    // False on a system that has no per-user identifiers (never the case on Linux).
    virtual bool HasUserIdentifiers() const = 0;
    // The user's identity as a binary security identifier (S-1-5-21-a-b-c-uid): the same
    // bytes for the same user on the same machine for as long as the user's secret lives;
    // another local user cannot compute them. Empty when it cannot be read.
    virtual std::optional<QByteArray> UserIdentity() = 0;

    // --- desktop ---

    // Whether a tray host runs now; ask again at each hide, it may come and go.
    virtual bool IsTrayAvailable() const = 0;
    // Logical dots per inch of the primary screen (96 when there is none).
    virtual double LogicalDpi() const = 0;
    // The desktop's windows, its keyboard and its system-wide hot keys; null where there is
    // no desktop (the command line).
    virtual TWindowPort* Windows() { return nullptr; }
    virtual TKeyPort* Keys() { return nullptr; }
    virtual THotKeyPort* HotKeys() { return nullptr; }
    virtual TAccessibilityPort* Accessibility() { return nullptr; }

    // --- process ---

    // The first line of standard input when it is not a terminal (without the line end);
    // empty when it is a terminal or holds nothing.
    virtual std::optional<QByteArray> ReadPasswordFromStdin() = 0;
    // A line on standard error.
    virtual void PrintWarning(const QString& text) = 0;

    // --- autostart ---

    // Removes the entry that starts the program with the desktop session; true when none is
    // left.
    virtual bool RemoveAutostartEntry() = 0;
    // The autostart entry, file associations and account launchers of this desktop, for this
    // executable; null where the desktop has none.
    virtual TDesktopIntegration* Desktop() { return nullptr; }
};

} // namespace kv
