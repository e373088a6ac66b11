#pragma once

#include "platform/DesktopIntegration.h"

#include <QString>
#include <QStringList>

namespace kv {

// The freedesktop.org side of the file associations and the autostart entry:
//
// - each registered type is a shared-mime-info package $XDG_DATA_HOME/mime/packages/<name>.xml
//   (the MIME database is rebuilt with update-mime-database when it is installed);
// - $XDG_DATA_HOME/applications/korvane.desktop opens files with this executable and lists
//   the registered types;
// - the default handler is the type's line in [Default Applications] of
//   $XDG_CONFIG_HOME/mimeapps.list; every other line of that file stays as it was;
// - the autostart entry is $XDG_CONFIG_HOME/autostart/korvane.desktop.
//
// An empty or unset XDG variable takes its default below $HOME, as the base-directory rules say.
class TLinuxDesktopIntegration : public TDesktopIntegration {
public:
    // `executable` is the absolute path that the entries start.
    TLinuxDesktopIntegration(QString executable, bool portable);

    TAssociationState AssociationState(const QString& extension) override;
    bool RegisterAssociation(const QString& extension, const QString& typeName, const QString& description) override;
    bool RemoveAssociation(const QString& extension) override;

    bool AutostartPresent() override;
    bool WriteAutostartEntry(const QString& autoLogonAccount) override;
    bool RemoveAutostartEntry() override;

    // $DESKTOP/<account>.desktop: Type=Application, the account's name, Exec running this
    // executable with the account file, mode 0755 so desktops treat it as a trusted launcher.
    QString WriteAccountLauncher(const QString& accountName, const QString& accountFile) override;

    // The files it works with (for tests and messages).
    QString MimePackageFile(const QString& extension) const;
    QString DesktopEntryFile() const;
    QString MimeAppsFile() const;
    QString AutostartFile() const;
    // The user's desktop folder (XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop).
    QString DesktopFolder() const;

private:
    QString DataHome() const;
    QString ConfigHome() const;
    // The desktop entry of a handler id ("korvane.desktop"), looked for as the lookup rules say.
    QString FindDesktopEntry(const QString& id) const;
    bool WriteDesktopEntry();
    void UpdateMimeDatabase() const;

    QString FExecutable;
    bool FPortable;
};

// --- desktop entry helpers, public for tests ---

// The file name of an account's launcher: the name with "/" and control characters turned
// into "_" and leading dots dropped (no hidden file, no path), then ".desktop".
QString LauncherFileName(const QString& accountName);

// One argument of an Exec key, quoted as the Desktop Entry rules require: always in double
// quotes, with `"`, `` ` ``, `$` and `\` escaped by a backslash and `%` written as `%%`.
QString QuoteExecArgument(const QString& argument);
// A value as a key file stores it: `\` as `\\`, line breaks and tabs as `\n`, `\r`, `\t`.
// Empty when the text holds another control character, which a key file cannot carry.
QString EscapeKeyFileValue(const QString& value, bool* ok = nullptr);
// The arguments of a stored Exec value: the key-file escapes undone, split at blanks outside
// quotes, quotes and backslash escapes removed, `%%` turned into `%` and field codes dropped.
QStringList ParseExecValue(const QString& storedValue);

// The value of `key` in the group `[group]` of a key file's text; empty when it is not there.
QString KeyFileValue(const QString& text, const QString& group, const QString& key);
// The text with `key` set to `value` in `[group]` (added at the group's end, the group added at
// the end of the file when missing), or removed when `value` is empty. Every other line stays.
QString SetKeyFileValue(const QString& text, const QString& group, const QString& key, const QString& value);

} // namespace kv
