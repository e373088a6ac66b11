#include "core/storage/BackupRestore.h"

#include "core/storage/Backups.h"
#include "core/util/AtomicFile.h"

#include <QDir>
#include <QFileInfo>

#include <optional>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kv {
namespace {

// How many seconds on from now a name for the replaced account file is looked for.
constexpr int kAsideNameTries = 60;

// Puts `source` at `target` in one step (a rename, or where they lie on different file systems
// a synced copy beside the target renamed over it), and then lets `source` go.
bool ReplaceWith(const QString& source, const QString& target, QString& error) {
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    if (errno != EXDEV) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    QFile in(source);
    TAtomicFile copy;
    if (!in.open(QIODevice::ReadOnly) || !copy.Create(target)) {
        error = in.isOpen() ? copy.ErrorText() : in.errorString();
        return false;
    }
    while (!in.atEnd())
        if (!copy.Write(in.read(1 << 20))) {
            error = copy.ErrorText();
            copy.Abort();
            return false;
        }
    if (!copy.Commit()) {
        error = copy.ErrorText();
        return false;
    }
    QFile::remove(source);
    return true;
}

// Copies `source` to the new file `target` with mode 0600.
bool CopyPrivately(const QString& source, const QString& target, QString& error) {
    QFile in(source);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly)) {
        error = in.errorString();
        return false;
    }
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        error = out.errorString();
        return false;
    }
    while (!in.atEnd()) {
        const QByteArray block = in.read(1 << 20);
        if (block.isEmpty() && in.error() != QFileDevice::NoError) {
            error = in.errorString();
            return false;
        }
        if (out.write(block) != block.size()) {
            error = out.errorString();
            return false;
        }
    }
    if (!out.flush()) {
        error = out.errorString();
        return false;
    }
    return true;
}

bool SameBytes(const QString& first, const QString& second) {
    QFile a(first), b(second);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
        return false;
    while (!a.atEnd())
        if (a.read(64 * 1024) != b.read(64 * 1024))
            return false;
    return true;
}

} // namespace

QString BackupDateText(const QString& fileName) {
    const qsizetype open = fileName.lastIndexOf(QLatin1Char('('));
    const qsizetype close = fileName.lastIndexOf(QLatin1Char(')'));
    if (open < 0 || close < open)
        return {};
    return fileName.mid(open + 1, close - open - 1).replace(QLatin1Char('_'), QLatin1Char(' '));
}

QList<TBackupEntry> AccountBackups(const QString& folder, const QString& accountName) {
    QList<TBackupEntry> entries;
    // Each one found goes to the top: the newest comes first.
    for (const QString& name : ListBackups(folder, accountName)) {
        const QFileInfo info(QDir(folder).filePath(name));
        entries.prepend({info.absoluteFilePath(), BackupDateText(name), info.size()});
    }
    return entries;
}

TRestoreOutcome RestoreBackup(TPluginHost& plugins, const QString& accountFile, const QString& backup,
                              const QByteArray& password, const QDateTime& now,
                              const std::function<bool()>& askOpenNewer, const std::function<void()>& beforeMove) {
    TRestoreOutcome outcome;
    outcome.Check = CheckAccountBeforeOpen(plugins, backup, password, askOpenNewer);
    if (outcome.Check.Result != TOpenCheck::ocOk)
        return outcome;
    if (beforeMove)
        beforeMove();
    const QFileInfo account(accountFile);
    if (account.exists()) {
        // The account file is kept as a backup of its own first (a link, or a copy), the way every
        // save keeps one, so the account never goes missing on the way.
        const QString folder = QFileInfo(backup).absolutePath();
        // A name taken already (the save just before, in the same second) holding other bytes is
        // never overwritten: the next seconds' names are tried. Holding the file's very bytes,
        // it keeps them.
        const QString name = account.completeBaseName();
        std::optional<QDateTime> when;
        bool keptAlready = false;
        for (int second = 0; second < kAsideNameTries && !when; ++second) {
            const QString candidate = QDir(folder).filePath(BackupFileName(name, now.addSecs(second)));
            if (!QFileInfo::exists(candidate) || SameBytes(accountFile, candidate)) {
                when = now.addSecs(second);
                keptAlready = QFileInfo::exists(candidate);
            }
        }
        if (!when) {
            outcome.Error =
                QStringLiteral("\"%1\" exists already").arg(QDir(folder).filePath(BackupFileName(name, now)));
            return outcome;
        }
        if (!keptAlready) {
            outcome.MovedAside =
                MakeBackup(accountFile, folder, *when, [&outcome](const QString& text) { outcome.Error = text; });
            if (outcome.MovedAside.isEmpty())
                return outcome;
        }
    }
    QString error;
    if (!ReplaceWith(backup, accountFile, error)) {
        outcome.Error = error;
        // The account file is still in place: its extra copy goes again.
        if (!outcome.MovedAside.isEmpty())
            QFile::remove(outcome.MovedAside);
        outcome.MovedAside.clear();
        return outcome;
    }
    outcome.Restored = QFileInfo::exists(accountFile);
    return outcome;
}

std::unique_ptr<TBackupViewCopy> TBackupViewCopy::Make(const QString& privateFolder, const QString& backup,
                                                       const QString& accountSettingsFile, QString* error) {
    QString text;
    if (privateFolder.isEmpty() || !QFileInfo(privateFolder).isDir()) {
        *error = QStringLiteral("No private folder for the copy of the backup.");
        return nullptr;
    }
    std::unique_ptr<TBackupViewCopy> copy(
        new TBackupViewCopy(QDir(privateFolder).filePath(QStringLiteral("backup-view-XXXXXX"))));
    if (!copy->FFolder.isValid()) {
        *error = copy->FFolder.errorString();
        return nullptr;
    }
    const QString name = QFileInfo(backup).completeBaseName();
    const QDir folder(copy->FFolder.path());
    copy->FAccountFile = folder.filePath(name + QStringLiteral(".pwd"));
    if (!CopyPrivately(backup, copy->FAccountFile, text)) {
        *error = text;
        return nullptr;
    }
    // The view looks as the account does (columns, fields shown); without settings it has the
    // defaults.
    if (QFileInfo::exists(accountSettingsFile))
        CopyPrivately(accountSettingsFile, folder.filePath(name + QStringLiteral(".ini")), text);
    return copy;
}

} // namespace kv
