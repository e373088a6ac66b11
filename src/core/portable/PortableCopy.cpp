#include "core/portable/PortableCopy.h"

#include "core/settings/IniFile.h"
#include "core/storage/FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv {
namespace {

constexpr qint64 kChunk = 1 << 20;

// The state of one file after its turn.
enum TItemState { isCopied, isAbsent, isFailed, isInPlace };

bool WriteAll(int fd, const char* data, qint64 size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// A new file with a fresh name in `folder`, opened for writing; -1 when none could be made.
int CreateTemporary(const QString& folder, QString& path) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        path = QDir(folder).filePath(
            QStringLiteral(".kv-copy-%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0')));
        const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

void SyncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd); // some file systems refuse this for folders; the file itself is synced
        ::close(fd);
    }
}

// Writes `content` or the file `source` (when content is null) to `target` through a
// temporary file that is flushed before it is renamed into place.
bool WriteFile(const QString& target, const QString& source, const QByteArray* content, bool executable) {
    const QString folder = QFileInfo(target).path();
    if (!QDir().mkpath(folder))
        return false;
    QString temporary;
    const int fd = CreateTemporary(folder, temporary);
    if (fd < 0)
        return false;
    bool ok = true;
    if (content) {
        ok = WriteAll(fd, content->constData(), content->size());
    } else {
        QFile in(source);
        ok = in.open(QIODevice::ReadOnly);
        while (ok && !in.atEnd()) {
            const QByteArray chunk = in.read(kChunk);
            ok = in.error() == QFile::NoError && WriteAll(fd, chunk.constData(), chunk.size());
        }
    }
    // Modes are kept where the file system has them (a FAT stick has none).
    ::fchmod(fd, executable ? 0755 : 0644);
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    const QByteArray from = QFile::encodeName(temporary);
    if (ok && ::rename(from.constData(), QFile::encodeName(target).constData()) == 0) {
        SyncFolder(folder);
        return true;
    }
    ::unlink(from.constData());
    return false;
}

// Whether `target` holds exactly `content`, or exactly the bytes of `source`.
bool SameBytes(const QString& target, const QString& source, const QByteArray* content) {
    QFile written(target);
    if (!written.open(QIODevice::ReadOnly))
        return false;
    if (content)
        return written.size() == content->size() && written.readAll() == *content;
    QFile original(source);
    if (!original.open(QIODevice::ReadOnly) || original.size() != written.size())
        return false;
    while (!original.atEnd()) {
        const QByteArray a = original.read(kChunk);
        const QByteArray b = written.read(kChunk);
        if (a != b || original.error() != QFile::NoError || written.error() != QFile::NoError)
            return false;
    }
    return written.atEnd();
}

TItemState CopyItem(const TPortableItem& item, const QString& target, bool& settingsChanged) {
    const bool optional = item.Kind == ikOptional || item.Kind == ikAccountSettings;
    if (!item.Generated && optional && !QFileInfo::exists(item.Source))
        return isAbsent;
    // A destination inside the installation may name the source itself: it is in place already.
    if (!item.Generated && IsSameFile(item.Source, target))
        return isInPlace;
    QByteArray bytes;
    const QByteArray* content = nullptr;
    if (item.Generated) {
        content = &item.Content;
    } else if (item.Kind == ikAccountSettings) {
        QFile in(item.Source);
        if (!in.open(QIODevice::ReadOnly))
            return isFailed;
        bytes = PortableAccountSettings(in.readAll());
        content = &bytes;
    }
    if (!WriteFile(target, item.Source, content, item.Executable) || !SameBytes(target, item.Source, content))
        return isFailed;
    if (item.Kind == ikAccountSettings)
        settingsChanged = true;
    return isCopied;
}

} // namespace

QByteArray PortableAccountSettings(const QByteArray& settings) {
    TIniFile ini = TIniFile::FromBytes(settings);
    ini.EraseSection(QStringLiteral("Backup"));
    ini.EraseSection(QStringLiteral("FloatingPanel"));
    return ini.ToBytes();
}

TCopyResult CopyPortable(const TPortablePlan& plan, const QString& destination, bool moveAccounts,
                         TCopyFeedback& feedback) {
    TCopyResult result;
    const QDir root(destination);
    const int count = int(plan.Items.size());
    // An account may be removed from its place only when every file of it is safely copied.
    QHash<QString, bool> accountMovable;
    for (int i = 0; i < count; ++i) {
        const TPortableItem& item = plan.Items[size_t(i)];
        const QString target = root.filePath(item.RelativePath());
        feedback.Progress(i, count, target);
        TItemState state = isFailed;
        while (true) {
            state = CopyItem(item, target, result.AccountSettingsCopied);
            if (state != isFailed)
                break;
            const TCopyAnswer answer = feedback.CannotCopy(item.Source.isEmpty() ? target : item.Source);
            if (answer == caRetry)
                continue;
            if (answer == caAbort) {
                result.Outcome = coAborted;
                break;
            }
            result.Ignored << item.Source;
            break;
        }
        if (state == isCopied)
            ++result.Copied;
        if (!item.Account.isEmpty()) {
            const bool safe = state == isCopied || (state == isAbsent && item.Kind == ikAccountSettings);
            accountMovable[item.Account] = accountMovable.value(item.Account, true) && safe;
        }
        if (result.Outcome == coAborted)
            break;
        if (feedback.StopRequested()) {
            result.Outcome = i + 1 < count ? coStopped : coDone;
            if (result.Outcome == coStopped)
                break;
        }
    }
    if (!moveAccounts)
        return result;
    for (const TPortableItem& item : plan.Items) {
        if (item.Kind != ikAccount)
            continue;
        if (result.Outcome != coDone || !accountMovable.value(item.Account, false)) {
            result.KeptAccounts << item.Account;
            continue;
        }
        // The account file goes first: settings left without it do no harm.
        QFile::remove(item.Account);
        const QFileInfo info(item.Account);
        const QString settings = info.path() + QLatin1Char('/') + info.completeBaseName() + QStringLiteral(".ini");
        if (QFileInfo::exists(settings))
            QFile::remove(settings);
        result.MovedAccounts << item.Account;
    }
    return result;
}

} // namespace kv
