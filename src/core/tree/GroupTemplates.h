#pragma once

#include "core/settings/Folders.h"
#include "core/tree/RecordModel.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kv {

// Format notes: a group template is an INI file "NAME.gtm" with four sections. "Fields" holds
// one key per field in field order (its name, "=" written as "%61") with the type code as
// value; "Default Values" the same keys for the non-empty default values (written unchanged);
// "AutoFill Options" the keys AutoFillType, UseWildCards, MatchesString and Sequency (mask and
// script with "=" as "%61"); "Expire Settings" Period (days) and Date (a day count in the
// locale's number form).

// What reading a template gives. Template files are outside input: anything that would break
// a group's rules is refused rather than repaired.
enum TTemplateStatus {
    tsValid,
    tsMissing,      // no such file, or the name is not a valid template name
    tsUnreadable,   // not a regular file, cannot be read, or larger than kMaxTemplateFileSize
    tsNoFields,     // the first field name is empty
    tsTwoLogins,    // more than one field of type Login
    tsTwoPasswords, // more than one field of type Password
    tsBadField,     // a field name with a backslash, longer than 50 characters, or twice
    tsBadFieldType, // a type code other than 0-8
};

// A short English description of a status, for the command line and logs.
QString TemplateStatusText(TTemplateStatus status);

inline constexpr qint64 kMaxTemplateFileSize = 1024 * 1024;
// Files looked at when the templates are listed.
inline constexpr int kMaxTemplateFiles = 1000;

// The group templates in one folder (the data folder's "Templates/"). Template names compare
// without regard to case, as their files do.
class TGroupTemplates {
public:
    // The default template's name ("Default template" names the same file).
    static const QString DefaultTemplateName;

    explicit TGroupTemplates(const QString& folder);
    // The data folder's "Templates/".
    static TGroupTemplates ForFolders(const TFolders& folders);

    const QString& Folder() const { return FFolder; }

    // A name the user may give a template: not blank, none of / \ < > " | * ? : and no NUL or
    // line break, and short enough for a file name.
    static bool IsValidTemplateName(const QString& name);

    // Names of the valid templates, sorted without regard to case.
    QStringList List() const;
    // Reads the template `name` into `entry` (a group entry: fields, types, defaults,
    // auto-fill, expiry; LastChanged 0). On anything but tsValid `entry` is an empty group.
    TTemplateStatus Read(const QString& name, TPasswordEntry& entry) const;
    // Read() == tsValid.
    bool Load(const QString& name, TPasswordEntry& entry) const;
    bool IsValid(const QString& name) const;
    bool Exists(const QString& name) const;
    // Writes the entry's fields, defaults, auto-fill and expiry as the template `name`,
    // keeping other sections of an existing file. False with `error` set on failure.
    bool Save(const TPasswordEntry& entry, const QString& name, QString* error = nullptr) const;
    // Deletes the template file (making it writable first). False when it could not be deleted.
    bool Delete(const QString& name) const;

    // The default template, else the built-in default. With `deleteInvalid` (a group is being
    // created) a default template file that exists but is not valid is deleted first.
    TPasswordEntry LoadDefault(bool deleteInvalid = false) const;
    // Field 0 "strLogin" (type Login), field 1 "strPassword" (type Password), auto-fill
    // disabled, no expiry.
    static TPasswordEntry BuiltInDefault();

    // The template in `bytes` (the file's content), and the file content for an entry over an
    // existing file's content (its four sections replaced).
    static TTemplateStatus Parse(const QByteArray& bytes, TPasswordEntry& entry);
    static QByteArray Format(const TPasswordEntry& entry, const QByteArray& existing = QByteArray());

private:
    // The path of the template's file: an existing file matching without regard to case, else
    // the folder + name + ".gtm". Empty for an invalid name.
    QString PathOf(const QString& name) const;

    QString FFolder;
};

} // namespace kv
