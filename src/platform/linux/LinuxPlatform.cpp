/*
 * Implements the Linux desktop platform: a single-instance lock and command socket in a private
 * per-user runtime folder, a user identity built from the machine id and a per-user secret, and
 * lazily created X11 and AT-SPI adapters. AcquireInstance opens and locks a file in that folder,
 * and only while the lock is held may ListenForCommands start the socket server. ReleaseInstance,
 * also run by the destructor, drops the server before closing the lock descriptor. Other copies
 * reach the holder through SendToRunningInstance on the same socket path. The window, key, hot
 * key, accessibility and desktop-integration objects are each built on first request and owned
 * here until destruction.
 */
#include "platform/linux/LinuxPlatform.h"

#include "core/util/ProgramPath.h"
#include "platform/linux/AtspiAccess.h"
#include "platform/linux/DesktopIntegration.h"
#include "platform/linux/InstanceChannel.h"
#include "platform/linux/MailProgram.h"
#include "platform/linux/PrivateFolder.h"
#include "platform/linux/UserIdentity.h"
#include "platform/linux/X11HotKeys.h"
#include "platform/linux/X11Keyboard.h"
#include "platform/linux/X11Windows.h"

#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QThread>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace kv {
namespace {

constexpr char kLockFile[] = "instance.lock";
constexpr char kSocketFile[] = "instance.sock";
constexpr int kMaxPasswordLine = 64 * 1024;

// The user's own data folder, also for a portable copy: the identity secret never travels.
QString NonPortableDataFolder() {
    // An unset or empty XDG_DATA_HOME falls back to ~/.local/share, so home /home/u gives
    // /home/u/.local/share/Korvane/.
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return dataHome + QStringLiteral("/Korvane/");
}

} // namespace

TLinuxPlatform::TLinuxPlatform() = default;

TLinuxPlatform::~TLinuxPlatform() {
    ReleaseInstance();
}

TFolders TLinuxPlatform::Folders() const {
    return TFolders::Detect();
}

QString TLinuxPlatform::InstanceFolder() const {
    // Recomputed on every call, so each call repeats the mkdir and ownership checks of
    // PrivateRuntimeFolder. A refusal yields an empty string, which the callers here treat as no
    // folder.
    return PrivateRuntimeFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"), getuid()).value_or(QString());
}

std::optional<TPrivateFolderRefusal> TLinuxPlatform::InstanceFolderRefusal() const {
    TPrivateFolderRefusal refusal;
    // Runs the same check as InstanceFolder only to capture why it failed; a usable folder reports
    // no refusal.
    if (PrivateRuntimeFolder(qEnvironmentVariable("XDG_RUNTIME_DIR"), getuid(), &refusal))
        return std::nullopt;
    return refusal;
}

bool TLinuxPlatform::AcquireInstance() {
    // Repeat calls while holding do nothing. A descriptor left open by an earlier failed attempt
    // is reused, so a retry only repeats the lock request.
    if (FHolds)
        return true;
    if (FLockFd < 0) {
        const QString folder = InstanceFolder();
        if (folder.isEmpty())
            return false;
        // O_NOFOLLOW refuses a symlink placed at the lock path, and mode 0600 applies only when
        // the file is created here.
        FLockFd = open(QFile::encodeName(folder + QLatin1String(kLockFile)).constData(),
                       O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (FLockFd < 0)
            return false;
    }
    // A zeroed flock with l_len 0 covers the whole file. The lock belongs to this open file
    // description, so closing some other descriptor of the file does not release it. F_OFD_SETLK
    // fails at once instead of waiting when another copy holds it.
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    FHolds = fcntl(FLockFd, F_OFD_SETLK, &lock) == 0;
    return FHolds;
}

bool TLinuxPlatform::WaitToAcquireInstance(int timeoutMs) {
    // Polls every 50 ms rather than blocking, so a 1000 ms timeout gives about 20 attempts. Expiry
    // is checked only after a failed attempt, so even a zero timeout makes one attempt.
    const QDeadlineTimer deadline(timeoutMs);
    while (!AcquireInstance()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

void TLinuxPlatform::ReleaseInstance() {
    // The server is dropped before the lock, so this copy stops serving commands before the lock
    // becomes free for another copy.
    FServer.reset();
    if (FLockFd >= 0)
        close(FLockFd); // closing the description drops its lock
    FLockFd = -1;
    FHolds = false;
}

bool TLinuxPlatform::ListenForCommands(std::function<void(const TInstanceMessage&)> handler) {
    // Only the lock holder may listen, so a second copy cannot take over the socket path of the
    // running one.
    if (!FHolds)
        return false;
    FServer = std::make_unique<TInstanceServer>(std::move(handler));
    return FServer->Listen(InstanceFolder() + QLatin1String(kSocketFile));
}

bool TLinuxPlatform::SendToRunningInstance(const TInstanceMessage& message) {
    const QString folder = InstanceFolder();
    // Sending needs no lock. A refused folder gives an empty string and fails without trying to
    // connect.
    return !folder.isEmpty() &&
           SendInstanceMessage(folder + QLatin1String(kSocketFile), message, kInstanceAnswerTimeoutMs);
}

bool TLinuxPlatform::OpenUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

bool TLinuxPlatform::SendMail(const TMailRequest& mail) {
    return RunMailProgram(mail);
}

bool TLinuxPlatform::OpenPath(const QString& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

std::optional<QByteArray> TLinuxPlatform::UserIdentity() {
    const QString folder = NonPortableDataFolder();
    // The folder must exist before the secret file can be read or created in it; if it cannot be
    // made, there is no identity.
    if (!QDir().mkpath(folder))
        return std::nullopt;
    return ReadUserIdentity(QStringLiteral("/etc/machine-id"), folder + QLatin1String(kIdentitySecretFile), getuid());
}

bool TLinuxPlatform::IsTrayAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

double TLinuxPlatform::LogicalDpi() const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, for example without a GUI application, 96 dpi is assumed.
    return screen ? screen->logicalDotsPerInch() : 96.0;
}

TWindowPort* TLinuxPlatform::Windows() {
    // Created on first use and owned until the platform is destroyed; later calls return the same
    // pointer.
    if (!FWindows)
        FWindows = std::make_unique<TX11Windows>();
    return FWindows.get();
}

TKeyPort* TLinuxPlatform::Keys() {
    if (!FKeys)
        FKeys = std::make_unique<TX11Keys>();
    return FKeys.get();
}

TAccessibilityPort* TLinuxPlatform::Accessibility() {
    if (!FAccessibility)
        FAccessibility = std::make_unique<TAtspiAccess>();
    return FAccessibility.get();
}

THotKeyPort* TLinuxPlatform::HotKeys() {
    if (!FHotKeys)
        FHotKeys = std::make_unique<TX11HotKeys>();
    return FHotKeys.get();
}

std::optional<QByteArray> TLinuxPlatform::ReadPasswordFromStdin() {
    // An interactive terminal gets nothing, so a password is only taken from a pipe or a file.
    if (isatty(STDIN_FILENO))
        return std::nullopt;
    QByteArray line;
    char c = 0;
    // Reads one byte at a time so nothing past the first line is consumed. Reading stops at a
    // newline, end of input, a read error or 64 KiB. Input "abc\r\n" gives "abc" once the \r is
    // chopped, and an empty pipe gives an empty array rather than nothing.
    while (line.size() < kMaxPasswordLine && read(STDIN_FILENO, &c, 1) == 1 && c != '\n')
        line += c;
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

void TLinuxPlatform::PrintWarning(const QString& text) {
    // Converted to the locale's encoding for the terminal.
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

bool TLinuxPlatform::RemoveAutostartEntry() {
    return Desktop()->RemoveAutostartEntry();
}

TDesktopIntegration* TLinuxPlatform::Desktop() {
    // The program's own file, also when a launcher started it through the dynamic loader.
    if (!FDesktop)
        FDesktop = std::make_unique<TLinuxDesktopIntegration>(RunningProgramPath(), Folders().Portable);
    return FDesktop.get();
}

} // namespace kv
