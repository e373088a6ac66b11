/*
 * Registers the program with a freedesktop-style desktop through files: a shared-mime-info package
 * per file type, a desktop entry naming the handled types, defaults in mimeapps.list, an autostart
 * entry, and per-account launchers in the desktop folder. Paths follow the XDG base directories
 * read from the environment at each call. The key-file helpers read, edit and escape these files
 * as text, and ParseExecValue reads an entry's Exec line back so AssociationState can tell whether
 * the handler is this executable. Register and Remove each rewrite the mime package, then the
 * desktop entry (whose MimeType list is rebuilt from the packages present), then the defaults,
 * running the database tools in between.
 */
#include "platform/linux/DesktopIntegration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace kv {
namespace {

// One name serves as the desktop entry's file name, its id in mimeapps.list, and the autostart
// file's name.
const QString kEntryId = QStringLiteral("korvane.desktop");
const QString kDefaultGroup = QStringLiteral("Default Applications");
const QString kEntryGroup = QStringLiteral("Desktop Entry");
// How long the database tools may take before the desktop is left to notice the change itself.
constexpr int kToolTimeoutMs = 30000;

// An XDG base directory: the variable when it holds an absolute path, else the default below HOME.
QString BaseDirectory(const char* variable, const QString& fallbackBelowHome) {
    const QString value = qEnvironmentVariable(variable);
    // A relative value is ignored, so XDG_DATA_HOME=data falls back to HOME/.local/share.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    QString home = qEnvironmentVariable("HOME");
    // An unset or empty HOME falls back to Qt's home path.
    if (home.isEmpty())
        home = QDir::homePath();
    return QDir::cleanPath(home + QLatin1Char('/') + fallbackBelowHome);
}

// A list of XDG directories: the variable's absolute entries, else the defaults.
QStringList DirectoryList(const char* variable, const QStringList& defaults) {
    QStringList result;
    for (const QString& entry : qEnvironmentVariable(variable).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(entry))
            result.append(QDir::cleanPath(entry));
    // XDG_DATA_DIRS=":relative:/opt/share" gives only /opt/share; if no entry is absolute, the
    // defaults are used.
    return result.isEmpty() ? defaults : result;
}

// The lower-case names of the running desktop ("gnome", "kde"), for desktop-specific lists.
QStringList CurrentDesktops() {
    QStringList names;
    for (const QString& name : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        names.append(name.toLower());
    return names;
}

QString ReadText(const QString& path) {
    QFile file(path);
    // A missing or unreadable file reads as empty text, which the key-file helpers treat as a file
    // with no groups.
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

bool WriteText(const QString& path, const QString& text) {
    // Parent folders are created first. QSaveFile writes to a temporary file and replaces the
    // target only on commit, so a failed write leaves the old file in place.
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

bool IsControl(QChar c) {
    // Only C0 controls and DEL count; other Unicode control characters pass.
    return c.unicode() < 0x20 || c.unicode() == 0x7f;
}

QString XmlEscaped(const QString& text) {
    // Escapes &, <, > and double quotes; used both for element text and inside the XML comment.
    return text.toHtmlEscaped();
}

// The handler ids of a mimeapps.list value ("a.desktop;b.desktop;").
QStringList HandlerIds(const QString& value) {
    // Empty pieces are skipped, so a trailing ";" or ";;" adds no id.
    return value.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

void RunTool(const QString& tool, const QStringList& arguments) {
    // A tool not found on PATH is skipped silently; the exit status of a tool that runs is never
    // checked.
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return;
    QProcess process;
    // The tool's errors reach this program's stderr, and its output is discarded.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(kToolTimeoutMs))
        process.kill();
}

QString SameFileKey(const QString& path) {
    const QFileInfo info(path);
    // Symlinks are resolved so two paths to one file compare equal. A path that does not exist has
    // no canonical form and falls back to its cleaned absolute path.
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

// Always wraps the argument in double quotes, so blanks need no escaping. Inside, '"', '`', '$'
// and '\' get a backslash and '%' is doubled so it is not read as a field code: a$b%c becomes
// "a\$b%%c". Callers then escape the whole command again as a key-file value.
QString QuoteExecArgument(const QString& argument) {
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        else if (c == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
}

// '/' and control characters become '_' so the name stays one file inside the desktop folder, and
// leading dots are stripped so the launcher is not hidden: "../x" becomes "_x.desktop".
QString LauncherFileName(const QString& accountName) {
    QString name;
    for (const QChar c : accountName)
        name += c == QLatin1Char('/') || IsControl(c) ? QLatin1Char('_') : c;
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    // A name left empty or made only of blanks gets a fixed name.
    if (name.trimmed().isEmpty())
        name = QStringLiteral("Korvane account");
    return name + QStringLiteral(".desktop");
}

// Key-file escaping for one value: backslash, newline, carriage return and tab become
// two-character escapes. Any other control character makes the value unrepresentable, giving an
// empty result with *ok false, so callers must check ok rather than the text.
QString EscapeKeyFileValue(const QString& value, bool* ok) {
    QString escaped;
    escaped.reserve(value.size() + 8);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\\'))
            escaped += QStringLiteral("\\\\");
        else if (c == QLatin1Char('\n'))
            escaped += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            escaped += QStringLiteral("\\r");
        else if (c == QLatin1Char('\t'))
            escaped += QStringLiteral("\\t");
        else if (c == QLatin1Char(' ') && i == 0)
            escaped += QStringLiteral("\\s"); // a leading blank would be trimmed when read
        else if (IsControl(c)) {
            if (ok)
                *ok = false;
            return QString();
        } else
            escaped += c;
    }
    if (ok)
        *ok = true;
    return escaped;
}

// Works in two passes. The first undoes key-file escapes (\s, \n, \t, \r, \\), keeping any other
// backslash pair as it is for the second pass. The second splits the command on unquoted blanks:
// double quotes group, a backslash makes the next character literal, and "%%" gives "%".
QStringList ParseExecValue(const QString& storedValue) {
    // The key file's own escapes come first; the quoting rules apply to the result.
    QString value;
    for (qsizetype i = 0; i < storedValue.size(); ++i) {
        const QChar c = storedValue[i];
        // A lone backslash at the very end is kept as an ordinary character.
        if (c != QLatin1Char('\\') || i + 1 == storedValue.size()) {
            value += c;
            continue;
        }
        const QChar next = storedValue[++i];
        if (next == QLatin1Char('s'))
            value += QLatin1Char(' ');
        else if (next == QLatin1Char('n'))
            value += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            value += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            value += QLatin1Char('\r');
        else if (next == QLatin1Char('\\'))
            value += QLatin1Char('\\');
        else
            value += QLatin1Char('\\') + QString(next);
    }

    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool onlyFieldCodes = true; // an unquoted field code on its own is dropped with its argument
    bool quoted = false;
    const auto finish = [&] {
        // An argument is kept unless it held nothing but field codes: `app %f` gives ["app"],
        // while `app ""` gives ["app", ""] because the quotes count as content.
        if (inArgument && !(current.isEmpty() && onlyFieldCodes))
            arguments.append(current);
        current.clear();
        inArgument = false;
        onlyFieldCodes = true;
    };
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n'))) {
            finish();
            continue;
        }
        inArgument = true;
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            onlyFieldCodes = false;
        } else if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            current += value[++i];
            onlyFieldCodes = false;
        } else if (c == QLatin1Char('%') && i + 1 < value.size()) {
            // Any other field code, such as %f or %u, adds nothing; a '%' as the last character
            // falls to the plain branch and stays.
            if (value[++i] == QLatin1Char('%')) {
                current += QLatin1Char('%');
                onlyFieldCodes = false;
            }
        } else {
            current += c;
            onlyFieldCodes = false;
        }
    }
    finish();
    return arguments;
}

// Returns the first trimmed value of key inside [group], or empty when absent, so an empty value
// and a missing key look alike. Lines before any header belong to no group, '#' starts a comment,
// and the key must match exactly, so a localized key such as Name[de] is not Name.
QString KeyFileValue(const QString& text, const QString& group, const QString& key) {
    bool inGroup = false;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // A repeated header switches the group back on, so keys in a second [group] section
            // are found too.
            inGroup = line == QLatin1Char('[') + group + QLatin1Char(']');
            continue;
        }
        if (!inGroup || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equal = line.indexOf(QLatin1Char('='));
        if (equal > 0 && line.left(equal).trimmed() == key)
            return line.mid(equal + 1).trimmed();
    }
    return QString();
}

// Sets one key of one group in key-file text and returns the new text, always ending in a single
// newline; an empty value removes the key instead. Only the first section with that header is
// edited: the first matching line is replaced, later duplicates are dropped, and a missing key
// goes after the section's last non-blank line. A missing group is appended after a blank line,
// unless the value is empty, in which case the text comes back unchanged.
QString SetKeyFileValue(const QString& text, const QString& group, const QString& key, const QString& value) {
    QStringList lines = text.split(QLatin1Char('\n'));
    // A trailing newline splits into a final empty piece, which is dropped so the join below does
    // not double it.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const QString header = QLatin1Char('[') + group + QLatin1Char(']');
    const QString newLine = key + QLatin1Char('=') + value;
    qsizetype begin = -1;
    qsizetype end = lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString trimmed = lines[i].trimmed();
        if (begin < 0 && trimmed == header) {
            begin = i;
        } else if (begin >= 0 && trimmed.startsWith(QLatin1Char('['))) {
            end = i;
            break;
        }
    }
    if (begin < 0) {
        if (value.isEmpty())
            return text;
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
            lines.append(QString());
        lines.append(header);
        lines.append(newLine);
        // "a=1\n" with group G, key k and value v becomes "a=1\n\n[G]\nk=v\n"; empty text becomes
        // "[G]\nk=v\n".
        return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
    }
    bool written = false;
    qsizetype lastFilled = begin;
    // end stops at the next header, so lines of later groups are never touched.
    for (qsizetype i = begin + 1; i < end; ++i) {
        const QString trimmed = lines[i].trimmed();
        const qsizetype equal = trimmed.indexOf(QLatin1Char('='));
        if (!trimmed.startsWith(QLatin1Char('#')) && equal > 0 && trimmed.left(equal).trimmed() == key) {
            // When removing, every matching line goes; when setting, only the first is rewritten
            // and the rest are removed.
            if (written || value.isEmpty()) {
                lines.removeAt(i);
                --i;
                --end;
                continue;
            }
            lines[i] = newLine;
            written = true;
        }
        // lastFilled follows the last non-blank line, so an added key lands before the blank lines
        // that separate the next group.
        if (!lines[i].trimmed().isEmpty())
            lastFilled = i;
    }
    if (!written && !value.isEmpty())
        lines.insert(lastFilled + 1, newLine);
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

TLinuxDesktopIntegration::TLinuxDesktopIntegration(QString executable, bool portable)
    : FExecutable(std::move(executable)), FPortable(portable) {}

// XDG_DATA_HOME, or HOME/.local/share when it is unset or relative.
QString TLinuxDesktopIntegration::DataHome() const {
    return BaseDirectory("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

QString TLinuxDesktopIntegration::ConfigHome() const {
    return BaseDirectory("XDG_CONFIG_HOME", QStringLiteral(".config"));
}

// One package per type, named from the extension without its dot: an extension ".abc" gives
// korvane-abc.xml.
QString TLinuxDesktopIntegration::MimePackageFile(const QString& extension) const {
    QString name = FileTypeOfExtension(extension).Extension.mid(1);
    return DataHome() + QStringLiteral("/mime/packages/korvane-") + name + QStringLiteral(".xml");
}

QString TLinuxDesktopIntegration::DesktopEntryFile() const {
    return DataHome() + QStringLiteral("/applications/") + kEntryId;
}

QString TLinuxDesktopIntegration::MimeAppsFile() const {
    return ConfigHome() + QStringLiteral("/mimeapps.list");
}

QString TLinuxDesktopIntegration::AutostartFile() const {
    return ConfigHome() + QStringLiteral("/autostart/") + kEntryId;
}

QString TLinuxDesktopIntegration::DesktopFolder() const {
    return QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

// Resolves a desktop-file id to a file. Ids containing '/' or not ending in .desktop are refused.
// The user's data folder is searched before XDG_DATA_DIRS, and the first existing file wins.
QString TLinuxDesktopIntegration::FindDesktopEntry(const QString& id) const {
    if (id.contains(QLatin1Char('/')) || !id.endsWith(QLatin1String(".desktop")))
        return QString();
    QStringList roots{DataHome()};
    roots += DirectoryList("XDG_DATA_DIRS", {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")});
    // An id "vendor-app.desktop" may also be the file vendor/app.desktop.
    const QStringList names{id, QString(id).replace(QLatin1Char('-'), QLatin1Char('/'))};
    // Every dash is replaced in the second name, so "a-b-c.desktop" is also looked up as
    // a/b/c.desktop.
    for (const QString& root : roots)
        for (const QString& name : names) {
            const QString path = root + QStringLiteral("/applications/") + name;
            if (QFileInfo(path).isFile())
                return path;
        }
    return QString();
}

TAssociationState TLinuxDesktopIntegration::AssociationState(const QString& extension) {
    const TFileType type = FileTypeOfExtension(extension);
    if (type.MimeType.isEmpty())
        return asNone;
    // The lists in the order the desktop consults them; the first installed handler wins.
    QStringList lists;
    // For each config folder, then each applications folder, desktop-specific lists come before
    // the general one: with XDG_CURRENT_DESKTOP=GNOME, gnome-mimeapps.list in the config home is
    // read before mimeapps.list there, then /etc/xdg follows.
    const QStringList desktops = CurrentDesktops();
    QStringList folders{ConfigHome()};
    folders += DirectoryList("XDG_CONFIG_DIRS", {QStringLiteral("/etc/xdg")});
    folders.append(DataHome() + QStringLiteral("/applications"));
    for (const QString& dir :
         DirectoryList("XDG_DATA_DIRS", {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")}))
        folders.append(dir + QStringLiteral("/applications"));
    for (const QString& folder : folders) {
        for (const QString& desktop : desktops)
            lists.append(folder + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list"));
        lists.append(folder + QStringLiteral("/mimeapps.list"));
    }
    for (const QString& list : lists) {
        const QString value = KeyFileValue(ReadText(list), kDefaultGroup, type.MimeType);
        // Ids whose entry file is missing or hidden are skipped; the first usable id decides the
        // answer, so later lists are never read.
        for (const QString& id : HandlerIds(value)) {
            const QString entry = FindDesktopEntry(id);
            if (entry.isEmpty())
                continue;
            const QString text = ReadText(entry);
            if (KeyFileValue(text, kEntryGroup, QStringLiteral("Hidden")) == QLatin1String("true"))
                continue;
            const QStringList command = ParseExecValue(KeyFileValue(text, kEntryGroup, QStringLiteral("Exec")));
            // An entry with no usable command is still a handler, just not this one.
            if (command.isEmpty())
                return asOtherProgram;
            QString program = command.first();
            // A bare program name is looked up on PATH; if it is not found, program stays empty
            // and the comparison below fails.
            if (!program.contains(QLatin1Char('/')))
                program = QStandardPaths::findExecutable(program);
            // Both sides are compared after resolving symlinks, so a link to this executable
            // counts as this program.
            if (!program.isEmpty() && SameFileKey(program) == SameFileKey(FExecutable))
                return asThisProgram;
            const QString name = QFileInfo(command.first()).fileName();
            // A different executable bearing one of these file names counts as asOtherCopy.
            if (name.compare(QLatin1String("korvex"), Qt::CaseInsensitive) == 0 ||
                name.compare(QLatin1String("KVPortable"), Qt::CaseInsensitive) == 0)
                return asOtherCopy;
            return asOtherProgram;
        }
    }
    return asNone;
}

// Rebuilds the entry from the mime packages present, so its MimeType list holds exactly the types
// still registered. With none left it deletes the entry instead and reports whether it is gone.
bool TLinuxDesktopIntegration::WriteDesktopEntry() {
    QString types;
    for (const TFileType& type : {AccountFileType(), TemplateFileType()})
        if (QFileInfo::exists(MimePackageFile(type.Extension)))
            types += type.MimeType + QLatin1Char(';');
    if (types.isEmpty()) {
        QFile::remove(DesktopEntryFile());
        RunTool(QStringLiteral("update-desktop-database"), {QFileInfo(DesktopEntryFile()).absolutePath()});
        return !QFileInfo::exists(DesktopEntryFile());
    }
    bool ok = false;
    // The Exec line passes the opened file as %f after the quoted executable; a control character
    // in the executable's path makes the write fail.
    const QString exec = EscapeKeyFileValue(QuoteExecArgument(FExecutable) + QStringLiteral(" %f"), &ok);
    if (!ok)
        return false;
    // This entry shadows the one an installed copy ships, so it shows the same icon where the
    // installation has it; a build tree or a portable copy has no icon in the theme.
    const QString installedIcon =
        QFileInfo(FExecutable).absolutePath() + QStringLiteral("/../share/icons/hicolor/scalable/apps/korvane.svg");
    // The icon is chosen by whether the themed icon file exists beside the executable.
    const QString icon =
        QFileInfo::exists(installedIcon) ? QStringLiteral("korvane") : QStringLiteral("dialog-password");
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Korvane\n"
                                        "GenericName=Password Manager\n"
                                        "Comment=Keeps logins and passwords in encrypted account files\n"
                                        "Icon=%3\n"
                                        "Exec=%1\n"
                                        "Terminal=false\n"
                                        "Categories=Utility;Security;\n"
                                        "MimeType=%2\n")
                             .arg(exec, types, icon);
    const bool written = WriteText(DesktopEntryFile(), text);
    // The tool runs even when the write failed; only the write decides the result.
    RunTool(QStringLiteral("update-desktop-database"), {QFileInfo(DesktopEntryFile()).absolutePath()});
    return written;
}

void TLinuxDesktopIntegration::UpdateMimeDatabase() const {
    RunTool(QStringLiteral("update-mime-database"), {DataHome() + QStringLiteral("/mime")});
}

// Writes the type's package, then the desktop entry (which reads the packages present, so it must
// come after), then the defaults. ok collects failures, but every step is still attempted.
bool TLinuxDesktopIntegration::RegisterAssociation(const QString& extension, const QString& typeName,
                                                   const QString& description) {
    const TFileType type = FileTypeOfExtension(extension);
    if (type.MimeType.isEmpty())
        return false;
    const QString comment = description.isEmpty() ? type.Description : description;
    const QString package =
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<!-- %1 -->\n"
                       "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                       "  <mime-type type=\"%2\">\n"
                       "    <comment>%3</comment>\n"
                       "    <glob pattern=\"*%4\"/>\n"
                       "  </mime-type>\n"
                       "</mime-info>\n")
            .arg(XmlEscaped(QString(typeName).remove(QStringLiteral("--"))), type.MimeType, XmlEscaped(comment),
                 type.Extension);
    bool ok = WriteText(MimePackageFile(type.Extension), package);
    UpdateMimeDatabase();
    ok = WriteDesktopEntry() && ok;

    // A desktop-specific list overrides the general one, so this type's default leaves it.
    for (const QString& desktop : CurrentDesktops()) {
        const QString list = ConfigHome() + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list");
        const QString text = ReadText(list);
        // Only lists that name a default for this type are rewritten, and the key is removed from
        // them rather than replaced.
        if (!KeyFileValue(text, kDefaultGroup, type.MimeType).isEmpty())
            ok = WriteText(list, SetKeyFileValue(text, kDefaultGroup, type.MimeType, QString())) && ok;
    }
    const QString text = ReadText(MimeAppsFile());
    // The general list in the config home gets this entry's id as the only default for the type,
    // replacing any earlier value.
    return WriteText(MimeAppsFile(),
                     SetKeyFileValue(text, kDefaultGroup, type.MimeType, kEntryId + QLatin1Char(';'))) &&
           ok;
}

// Deletes the package, rebuilds the entry without the type, and takes only this program's id out
// of the default.
bool TLinuxDesktopIntegration::RemoveAssociation(const QString& extension) {
    const TFileType type = FileTypeOfExtension(extension);
    if (type.MimeType.isEmpty())
        return false;
    bool ok = true;
    if (QFileInfo::exists(MimePackageFile(type.Extension))) {
        ok = QFile::remove(MimePackageFile(type.Extension));
        UpdateMimeDatabase();
    }
    ok = WriteDesktopEntry() && ok;
    // Only this program's id leaves the default; a handler the user chose stays.
    const QString text = ReadText(MimeAppsFile());
    QStringList ids = HandlerIds(KeyFileValue(text, kDefaultGroup, type.MimeType));
    if (ids.removeAll(kEntryId) > 0) {
        // "other.desktop;korvane.desktop;" leaves "other.desktop;". If nothing remains the key is
        // removed, and if the id was absent the file is not rewritten.
        const QString value = ids.isEmpty() ? QString() : ids.join(QLatin1Char(';')) + QLatin1Char(';');
        ok = WriteText(MimeAppsFile(), SetKeyFileValue(text, kDefaultGroup, type.MimeType, value)) && ok;
    }
    return ok;
}

bool TLinuxDesktopIntegration::AutostartPresent() {
    // A portable copy never reports an entry, even when the file exists.
    if (FPortable)
        return false;
    const QString text = ReadText(AutostartFile());
    // An entry counts only when it has an Exec value and is not marked Hidden=true.
    return !KeyFileValue(text, kEntryGroup, QStringLiteral("Exec")).isEmpty() &&
           KeyFileValue(text, kEntryGroup, QStringLiteral("Hidden")) != QLatin1String("true");
}

bool TLinuxDesktopIntegration::WriteAutostartEntry(const QString& autoLogonAccount) {
    // A portable copy writes no entry. Otherwise the old entry is removed first, and if it can't
    // be removed nothing is written.
    if (FPortable || !RemoveAutostartEntry())
        return false;
    QString command = QuoteExecArgument(FExecutable) + QStringLiteral(" -autostart");
    // An account Work gives "/path/exe" -autostart -AutoLogin "Work" before key-file escaping.
    if (!autoLogonAccount.isEmpty())
        command += QStringLiteral(" -AutoLogin ") + QuoteExecArgument(autoLogonAccount);
    bool ok = false;
    const QString exec = EscapeKeyFileValue(command, &ok);
    if (!ok)
        return false;
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Korvane\n"
                                        "Comment=Starts Korvane with the desktop session\n"
                                        "Icon=dialog-password\n"
                                        "Exec=%1\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(exec);
    return WriteText(AutostartFile(), text);
}

bool TLinuxDesktopIntegration::RemoveAutostartEntry() {
    QFile::remove(AutostartFile());
    // Success means the file is absent afterwards, which includes the case where there was none.
    return !QFileInfo::exists(AutostartFile());
}

// Writes a launcher that opens the account file with this executable into the desktop folder, and
// returns its path, or empty on any failure. The file name depends only on the account name, so a
// second call for the same name overwrites the first launcher.
QString TLinuxDesktopIntegration::WriteAccountLauncher(const QString& accountName, const QString& accountFile) {
    bool ok = false;
    const QString exec =
        EscapeKeyFileValue(QuoteExecArgument(FExecutable) + QLatin1Char(' ') + QuoteExecArgument(accountFile), &ok);
    if (!ok)
        return QString();
    // The shown name may not break the line it stands on.
    QString shown;
    for (const QChar c : accountName)
        shown += IsControl(c) ? QLatin1Char(' ') : c;
    shown = shown.trimmed();
    if (shown.isEmpty())
        shown = QStringLiteral("Korvane");
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Comment=Korvane account\n"
                                        "Icon=dialog-password\n"
                                        "Exec=%2\n"
                                        "Terminal=false\n")
                             .arg(EscapeKeyFileValue(shown), exec);
    // The file name comes from the raw account name, so "a/b" and "a_b" both map to a_b.desktop.
    const QString path = DesktopFolder() + QLatin1Char('/') + LauncherFileName(accountName);
    if (!WriteText(path, text))
        return QString();
    // Desktops start only launchers that are executable by their owner.
    if (!QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                         QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                         QFileDevice::ExeOther))
        return QString();
    // The path is returned only after the permission change succeeded.
    return path;
}

} // namespace kv
