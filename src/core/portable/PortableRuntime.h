#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace kv {

// A file a portable copy takes from the running installation: where it comes from, the folder
// it goes to (relative to the copy, "" for its root) and its name there.
struct TBundledFile {
    QString Source;
    QString Folder;
    QString Name;
};

// Libraries that come from the machine the copy runs on, never from the copy: the C library
// family and its loader, the C++ runtime (a newer one on the host serves older programs, and
// the host's own graphics libraries may need it), the graphics and driver stack, which must
// match the host's kernel and hardware, and sanitizer runtimes. The rest (Qt, ICU, libsodium,
// the X11/xcb libraries, whose ABI only grows) travels with the copy, because another
// distribution's desktop may lack Qt's xcb helper libraries or carry other versions.
bool IsHostLibrary(const QString& soname);

// The shared objects mapped in a process, from the text of /proc/<pid>/maps, each once.
QStringList MappedLibraries(const QByteArray& maps);

// The Qt plug-ins a copy needs on X11 (the xcb platform, the svg, ico and jpeg image formats,
// the svg icon engine and the compose input context), looked up in `pluginFolders` in order:
// under "qtplugins/<kind>/" of the copy (apart from the program's own "Plugins/", which a FAT
// stick would not tell from "plugins").
std::vector<TBundledFile> QtPluginFiles(const QStringList& pluginFolders);

// The libraries reachable from `roots` through their needed libraries, resolved to the files
// `loaded` (soname -> path) names, without host libraries and without descending into them:
// under "lib/" of the copy, named by soname (a FAT stick has no symbolic links). A needed
// library that `loaded` lacks is left out and listed in `missing` when given.
std::vector<TBundledFile> LibraryClosure(const QStringList& roots, const QList<QPair<QString, QString>>& loaded,
                                         QStringList* missing = nullptr);

// Everything the running program needs beside its own file: the Qt plug-ins (loaded now, so
// their libraries are mapped) and the library closure of `programFile` and those plug-ins.
std::vector<TBundledFile> CollectRuntimeFiles(const QString& programFile);

// "KVPortable.sh": starts the copy through `interpreter` (the program's dynamic loader), which
// works where the stick allows no executable files; the program finds its libraries through
// its run path "$ORIGIN/lib".
QByteArray LauncherScript(const QString& interpreter);
// "KVPortable.desktop": runs the script beside it, wherever the stick is mounted.
QByteArray LauncherEntry();
// "qt.conf": points Qt at the copy's plug-ins when the program is started directly.
QByteArray QtConfiguration();

// The loader of the running program, as its file names it ("/lib64/ld-linux-x86-64.so.2").
QString ProgramInterpreter(const QString& programFile);

} // namespace kv
