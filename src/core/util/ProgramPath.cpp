/*
 * Finds the running program's file by looking up which mapping in /proc/self/maps holds the
 * program headers the kernel reported, and falls back to the target of the /proc/self/exe link.
 */
#include "core/util/ProgramPath.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <sys/auxv.h>

namespace kv {

QString MappedFileAt(const QByteArray& maps, quintptr address) {
    // Each line: "start-end perms offset dev inode   path"; the path may hold spaces.
    const QList<QByteArray> lines = maps.split('\n');
    for (const QByteArray& line : lines) {
        const qsizetype dash = line.indexOf('-');
        const qsizetype space = line.indexOf(' ');
        // Lines without an address range before the first space are skipped rather than parsed.
        if (dash <= 0 || space <= dash)
            continue;
        bool okStart = false;
        bool okEnd = false;
        const quintptr start = line.left(dash).toULongLong(&okStart, 16);
        const quintptr end = line.mid(dash + 1, space - dash - 1).toULongLong(&okEnd, 16);
        if (!okStart || !okEnd || address < start || address >= end)
            continue;
        // The first range holding the address decides: the path runs from its first slash, and a
        // mapping without one, such as [stack], gives an empty name.
        const qsizetype path = line.indexOf('/');
        if (path < 0)
            return QString();
        return QString::fromUtf8(line.mid(path));
    }
    return QString();
}

QString RunningProgramPath() {
    const QString exe = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    QFile maps(QStringLiteral("/proc/self/maps"));
    const quintptr headers = getauxval(AT_PHDR);
    if (headers != 0 && maps.open(QIODevice::ReadOnly)) {
        const QString mapped = MappedFileAt(maps.readAll(), headers);
        // The mapped name is taken only when it still names an existing file; otherwise the exe
        // link's target is returned.
        if (!mapped.isEmpty() && QFileInfo(mapped).isFile())
            return mapped;
    }
    return exe;
}

} // namespace kv
