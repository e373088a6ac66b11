/*
 * Works out where the program, its resources, plug-ins, data and the user's documents live. Detect
 * gathers the running executable's path and the environment and hands them to ForExecutable, which
 * holds all the rules so they can be applied to any path. The folder getters search
 * case-insensitively below the stored roots, and ExpandRootPlaceholder and EnsureUserTemplates
 * build on a finished TFolders.
 */
#include "core/settings/Folders.h"

#include "core/util/ProgramPath.h"
#include "core/util/ResourceFolder.h"
#include "core/util/OwnFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace kv {
namespace {

// An empty folder stays empty rather than becoming "/".
QString WithSlash(QString folder) {
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool IsPortableExecutable(const QString& executablePath) {
    // The whole file name is compared, so "kvportable" counts but "KVPortable.bin" does not.
    return QFileInfo(executablePath).fileName().compare(QLatin1String("KVPortable"), Qt::CaseInsensitive) == 0;
}

} // namespace

TFolders TFolders::Detect() {
    const QString exe = RunningProgramPath();
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return ForExecutable(exe, qEnvironmentVariable("XDG_DATA_HOME"), QDir::homePath(), documents);
}

TFolders TFolders::ForExecutable(const QString& executablePath, const QString& xdgDataHome, const QString& home,
                                 const QString& documents) {
    TFolders folders;
    folders.Program = WithSlash(QFileInfo(executablePath).absolutePath());
    folders.Portable = IsPortableExecutable(executablePath);
    // The running program's own layout decides where its resources are; another executable
    // (as in tests) keeps them beside itself.
    const bool running = QFileInfo(executablePath).absolutePath() + QLatin1Char('/') == ProgramFolder();
    folders.Resources = running ? ResourceFolder() : folders.Program;
    folders.Plugins = running ? PluginRootFolder() : folders.Program;
    if (folders.Portable) {
        folders.Data = folders.Program;
    } else {
        // An empty XDG_DATA_HOME falls back to home + "/.local/share"; cleanPath removes doubled
        // and trailing slashes before one slash is added back.
        const QString dataHome = xdgDataHome.isEmpty() ? home + QStringLiteral("/.local/share") : xdgDataHome;
        folders.Data = WithSlash(QDir::cleanPath(dataHome + QStringLiteral("/Korvane")));
    }
    folders.Documents = WithSlash(documents.isEmpty() ? home + QStringLiteral("/Documents") : documents);
    return folders;
}

QString TFolders::EncryptionPluginFolder() const {
    return WithSlash(FindPathNoCase(Plugins, QStringLiteral("Plugins/Encryption")));
}

QString TFolders::BiometricPluginFolder() const {
    return WithSlash(FindPathNoCase(Plugins, QStringLiteral("Plugins/Biometric")));
}

QString TFolders::LanguageFolder() const {
    return WithSlash(FindPathNoCase(Resources, QStringLiteral("Language")));
}

QString ExpandRootPlaceholder(const QString& folder, const QString& programFolder) {
    QString root = programFolder;
    // Trailing slashes are trimmed so "%KVRoot%/Accounts" does not become "/opt/kv//Accounts"; a
    // root of just "/" is kept.
    while (root.size() > 1 && root.endsWith(QLatin1Char('/')))
        root.chop(1);
    QString expanded = folder;
    expanded.replace(QStringLiteral("%KVRoot%"), root, Qt::CaseInsensitive);
    return WithSlash(expanded);
}

bool EnsureUserTemplates(const TFolders& folders) {
    const QString target = folders.Data + QStringLiteral("Templates");
    // Any existing entry of that name, file or folder, ends the work with success, so templates
    // are copied at most once.
    if (QFileInfo::exists(target))
        return true;
    if (!MakeOwnFolder(target))
        return false;
    // When the shipped folder holds no "*.gtm" files, the new folder stays empty and true is
    // returned.
    const QDir shipped(FindPathNoCase(folders.Resources, QStringLiteral("Templates")));
    const QStringList files = shipped.entryList({QStringLiteral("*.gtm")}, QDir::Files);
    bool ok = true;
    for (const QString& file : files)
        ok = QFile::copy(shipped.filePath(file), target + QLatin1Char('/') + file) && ok;
    return ok;
}

} // namespace kv
