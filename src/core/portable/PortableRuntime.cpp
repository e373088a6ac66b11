/*
 * Works out which files a portable copy needs beside the program and builds the small text files
 * it writes. CollectRuntimeFiles picks the needed Qt plug-ins and loads them so their libraries
 * are mapped. It then reads the process's memory map through MappedLibraries to pair each loaded
 * object's soname with its path. LibraryClosure walks the needed-library lists from the program
 * and the plug-ins, resolving names only against those mapped objects and skipping host libraries.
 * The plug-ins must be loaded before the map is read, or their dependencies could not be resolved.
 */
#include "core/portable/PortableRuntime.h"

#include "core/portable/ElfInfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <dlfcn.h>

namespace kv {
namespace {

// Name prefixes of host libraries (see IsHostLibrary).
const char* const kHostPrefixes[] = {
    // C library family
    "ld-linux",
    "ld64.so",
    "libc.so",
    "libm.so",
    "libdl.so",
    "libpthread.so",
    "librt.so",
    "libresolv.so",
    "libutil.so",
    "libanl.so",
    "libnsl.so",
    "libmvec.so",
    "libBrokenLocale.so",
    "libnss_",
    "libthread_db.so",
    "libcrypt.so",
    "libmemusage.so",
    "libpcprofile.so",
    "libSegFault.so",
    "libc_malloc_debug.so",
    // C++ runtime
    "libstdc++.so",
    "libgcc_s.so",
    // graphics and driver stack
    "libGL.so",
    "libGLX",
    "libGLdispatch.so",
    "libEGL",
    "libOpenGL.so",
    "libGLES",
    "libglapi.so",
    "libdrm",
    "libgbm.so",
    "libvulkan.so",
    "libnvidia",
    "libva",
    "libvdpau",
    "libwayland-",
    // sanitizer runtimes
    "libasan.so",
    "libubsan.so",
    "liblsan.so",
    "libtsan.so",
    "libclang_rt",
};

struct TQtPlugin {
    const char* Kind;
    const char* File;
};

// Each entry is looked up on its own; one found in no folder is simply left out of the copy.
const TQtPlugin kQtPlugins[] = {
    {"platforms", "libqxcb.so"},       {"imageformats", "libqsvg.so"},
    {"imageformats", "libqico.so"},    {"imageformats", "libqjpeg.so"},
    {"iconengines", "libqsvgicon.so"}, {"platforminputcontexts", "libcomposeplatforminputcontextplugin.so"},
};

// A path without '/' makes lastIndexOf return -1, so the whole string is returned.
QString FileName(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

bool IsHostLibrary(const QString& soname) {
    // A prefix match: "libc.so.6" matches "libc.so", and "libGLX_mesa.so.0" matches "libGLX".
    for (const char* prefix : kHostPrefixes) {
        if (soname.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

QStringList MappedLibraries(const QByteArray& maps) {
    QStringList libraries;
    QSet<QString> seen;
    for (const QByteArray& line : maps.split('\n')) {
        // The path is everything from a line's first '/'; lines naming no file, such as anonymous
        // mappings, hold none and are skipped.
        const qsizetype slash = line.indexOf('/');
        if (slash < 0)
            continue;
        const QString path = QString::fromUtf8(line.mid(slash));
        // Any file name containing ".so" counts, so versioned names like "libz.so.1" pass; the set
        // keeps each path once, in first-seen order.
        if (!FileName(path).contains(QLatin1String(".so")) || seen.contains(path))
            continue;
        seen.insert(path);
        libraries << path;
    }
    return libraries;
}

std::vector<TBundledFile> QtPluginFiles(const QStringList& pluginFolders) {
    std::vector<TBundledFile> files;
    for (const TQtPlugin& plugin : kQtPlugins) {
        const QString relative = QLatin1String(plugin.Kind) + QLatin1Char('/') + QLatin1String(plugin.File);
        for (const QString& folder : pluginFolders) {
            const QString path = folder + QLatin1Char('/') + relative;
            // The first folder holding the plug-in wins, and it goes to "qtplugins/<kind>" under
            // its own file name.
            if (QFileInfo(path).isFile()) {
                files.push_back(
                    {path, QStringLiteral("qtplugins/") + QLatin1String(plugin.Kind), QLatin1String(plugin.File)});
                break;
            }
        }
    }
    return files;
}

std::vector<TBundledFile> LibraryClosure(const QStringList& roots, const QList<QPair<QString, QString>>& loaded,
                                         QStringList* missing) {
    QHash<QString, QString> bySoname;
    // A soname listed twice keeps its last path, since QHash::insert replaces.
    for (const auto& [soname, path] : loaded)
        bySoname.insert(soname, path);
    std::vector<TBundledFile> files;
    QSet<QString> seen;
    QStringList pending;
    for (const QString& root : roots) {
        if (const std::optional<TElfInfo> info = ReadElfInfo(root))
            pending << info->Needed;
    }
    // pending is a first-in, first-out queue, so the walk is breadth-first. A soname enters seen
    // before it is resolved, so cycles end and a missing name is reported once. Host libraries
    // never enter seen, and their own needs are never followed. The roots themselves are not
    // returned, only what they need.
    while (!pending.isEmpty()) {
        const QString soname = pending.takeFirst();
        if (seen.contains(soname) || IsHostLibrary(soname))
            continue;
        seen.insert(soname);
        const QString path = bySoname.value(soname);
        if (path.isEmpty()) {
            if (missing)
                *missing << soname;
            continue;
        }
        files.push_back({path, QStringLiteral("lib"), soname});
        // A library whose ELF data cannot be read is still bundled, but its own needs are not
        // followed.
        if (const std::optional<TElfInfo> info = ReadElfInfo(path))
            pending << info->Needed;
    }
    return files;
}

std::vector<TBundledFile> CollectRuntimeFiles(const QString& programFile) {
    std::vector<TBundledFile> files = QtPluginFiles(QCoreApplication::libraryPaths());
    QStringList roots{programFile};
    for (const TBundledFile& plugin : files) {
        // Loaded (and kept) so that the libraries it needs are mapped and can be found below;
        // the xcb platform plug-in is loaded already whenever the program runs on X11.
        dlopen(QFile::encodeName(plugin.Source).constData(), RTLD_LAZY | RTLD_LOCAL);
        roots << plugin.Source;
    }
    QFile maps(QStringLiteral("/proc/self/maps"));
    QList<QPair<QString, QString>> loaded;
    // When the map cannot be opened, loaded stays empty, every needed library goes unresolved
    // without notice, and only the plug-ins are returned.
    if (maps.open(QIODevice::ReadOnly)) {
        for (const QString& path : MappedLibraries(maps.readAll())) {
            const std::optional<TElfInfo> info = ReadElfInfo(path);
            // Keyed by the soname the ELF file declares, else by its file name.
            loaded.append({info && !info->Soname.isEmpty() ? info->Soname : FileName(path), path});
        }
    }
    const std::vector<TBundledFile> libraries = LibraryClosure(roots, loaded);
    files.insert(files.end(), libraries.begin(), libraries.end());
    return files;
}

// The path is taken in the local file-name encoding and must consist of letters, digits, '/', '.',
// '-' and '_' only. A refusal is an empty script, and the plan then has no launcher;
// "/lib64/ld-linux-x86-64.so.2" passes.
QByteArray LauncherScript(const QString& interpreter) {
    const QByteArray loader = QFile::encodeName(interpreter);
    // Only a plain absolute path goes into the script unquoted.
    if (!loader.startsWith('/'))
        return QByteArray();
    for (char c : loader) {
        if (!(QChar::isLetterOrNumber(uchar(c)) || c == '/' || c == '.' || c == '-' || c == '_'))
            return QByteArray();
    }
    // The script finds its own folder with symbolic links resolved, exits if that fails, and
    // replaces itself with the loader running KVPortable from there, passing all arguments on.
    return "#!/bin/sh\n"
           "# Starts the portable copy of Korvane beside this script. The program is run through\n"
           "# the system's dynamic loader, so it starts also where the drive allows no executable\n"
           "# files (FAT); it finds its libraries in lib/ beside it.\n"
           "here=$(CDPATH= cd -- \"$(dirname -- \"$0\")\" && pwd -P) || exit 1\n"
           "exec " +
           loader + " \"$here/KVPortable\" \"$@\"\n";
}

QByteArray LauncherEntry() {
    // %k is this file's own path; the command runs the script in the same folder.
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Korvane (portable)\n"
           "Comment=Password manager\n"
           "Exec=sh -c \"exec sh \\\\\"\\\\${1%%/*}/KVPortable.sh\\\\\"\" sh %k\n"
           "Terminal=false\n"
           "Categories=Utility;Security;\n";
}

QByteArray QtConfiguration() {
    // Relative entries here are resolved against the program's folder, so the copy finds plug-ins
    // in qtplugins/ and libraries in lib/ beside it.
    return "[Paths]\n"
           "Prefix = .\n"
           "Plugins = qtplugins\n"
           "Libraries = lib\n";
}

QString ProgramInterpreter(const QString& programFile) {
    // An empty string when the file cannot be read as ELF; LauncherScript then gives no script.
    const std::optional<TElfInfo> info = ReadElfInfo(programFile);
    return info ? info->Interpreter : QString();
}

} // namespace kv
