/*
 * Locates the program's resource and plug-in folders: the executable's own folder, or, when that
 * looks like an installed bin folder, the share and lib folders under its prefix. Plug-in
 * subfolders are resolved with FindPathNoCase, which walks the path one component at a time and
 * matches existing entries without regard to case.
 */
#include "core/util/ResourceFolder.h"

#include "core/util/ProgramPath.h"

#include <QDir>
#include <QFileInfo>

namespace kv {
namespace {

QString WithSlash(QString folder) {
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// An installed executable sits in <prefix>/bin and has no resource folders beside it.
bool LooksInstalled(const QString& programFolder) {
    const QDir dir(programFolder);
    // Example: /usr/bin/ with no Language entry beside it and an existing
    // /usr/bin/../share/korvane counts as installed; a bin folder that holds Language does not.
    return dir.dirName() == QLatin1String("bin") &&
           !QFileInfo::exists(FindPathNoCase(programFolder, QStringLiteral("Language"))) &&
           QFileInfo::exists(programFolder + QStringLiteral("../share/korvane"));
}

} // namespace

QString ProgramFolder() {
    return WithSlash(QFileInfo(RunningProgramPath()).absolutePath());
}

QString ResourceFolder() {
    const QString program = ProgramFolder();
    if (LooksInstalled(program))
        return WithSlash(QDir::cleanPath(program + QStringLiteral("../share/korvane")));
    return program;
}

QString PluginRootFolder() {
    const QString program = ProgramFolder();
    if (LooksInstalled(program))
        return WithSlash(QDir::cleanPath(program + QStringLiteral("../lib/korvane")));
    return program;
}

QString EncryptionPluginFolder() {
    return WithSlash(FindPathNoCase(PluginRootFolder(), QStringLiteral("Plugins/Encryption")));
}

QString BiometricPluginFolder() {
    return WithSlash(FindPathNoCase(PluginRootFolder(), QStringLiteral("Plugins/Biometric")));
}

QString FloatingPanelFolder() {
    return WithSlash(FindPathNoCase(PluginRootFolder(), QStringLiteral("Plugins/FloatingPanels")));
}

QString FindPathNoCase(const QString& base, const QString& relative) {
    QString current = WithSlash(base);
    const QStringList parts = relative.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts[i];
        QString match;
        // An exact-case hit skips the folder listing; hidden and system entries are listed too, so
        // names of those kinds can match as well.
        if (QFileInfo::exists(current + part)) {
            match = part;
        } else {
            const QStringList entries =
                QDir(current).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            for (const QString& entry : entries) {
                if (entry.compare(part, Qt::CaseInsensitive) == 0) {
                    match = entry;
                    break;
                }
            }
        }
        // A single missing component abandons the walk and gives the untouched input rather than a
        // partly resolved path; e.g. base /opt/kv and plugins/encryption with no Plugins folder
        // gives /opt/kv/plugins/encryption.
        if (match.isEmpty())
            return WithSlash(base) + relative;
        current += match;
        // No slash follows the last part, so a resolved file keeps a plain path; the folder
        // getters add the slash through WithSlash.
        if (i + 1 < parts.size())
            current += QLatin1Char('/');
    }
    return current;
}

} // namespace kv
