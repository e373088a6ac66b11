#pragma once

#include "core/tree/Tree.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include <sys/wait.h>
#include <unistd.h>

namespace kvtest {

// A group with the named, typed fields (in order) and its trash; the group's id.
inline kv::TNodeId AddTestGroup(kv::TKVTree& tree, const QByteArray& name,
                                const QList<QPair<QByteArray, std::uint8_t>>& fields) {
    kv::TPasswordEntry group;
    group.Kind = kv::nkGroup;
    group.Name = name;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        group.Fields[size_t(i)] = fields[i].first;
        group.FieldTypes[size_t(i)] = fields[i].second;
    }
    const kv::TNodeId id = tree.InsertNode(kv::kNoNode, -1, group);
    tree.AddTrash(id, "Trash");
    return id;
}

inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void WriteAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

inline QString HelperPath(const char* name) {
    return QStringLiteral(KORVANE_TEST_HELPERS_DIR "/") + QLatin1String(name);
}

// A child process holding a lock on a file until it is destroyed.
class TLockHolder {
public:
    TLockHolder(const QString& file, bool write) {
        FProcess.start(HelperPath("kv-lock-holder"), {file, write ? QStringLiteral("write") : QStringLiteral("read")});
        FLocked = FProcess.waitForReadyRead(10000) && FProcess.readLine().trimmed() == "locked";
    }
    ~TLockHolder() {
        FProcess.closeWriteChannel();
        if (!FProcess.waitForFinished(5000))
            FProcess.kill();
        FProcess.waitForFinished(5000);
    }
    bool Locked() const { return FLocked; }

private:
    QProcess FProcess;
    bool FLocked = false;
};

// Runs `body` in a forked child as an ordinary user (the "nobody" user when the tests run as
// root, who would otherwise write into read-only folders) and gives its result, or -1 when the
// child did not end normally. Folders the child must reach need to be readable by others.
inline int RunUnprivileged(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(120);
        _exit(body());
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace kvtest
