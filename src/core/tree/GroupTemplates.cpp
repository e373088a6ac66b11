/*
 * Reads, validates, writes and deletes group templates, which are INI files named after the
 * template in one folder, and turns them into group entries. Read finds the file through PathOf,
 * caps its size and hands the bytes to Parse, which checks every field rule before it fills the
 * entry. Save goes the other way through Format, merging into the existing file's bytes so that
 * sections other than the four template sections survive. List and IsValid fully parse each file,
 * so only templates that would load are offered. LoadDefault falls back to BuiltInDefault whenever
 * the default template is missing or refused.
 */
#include "core/tree/GroupTemplates.h"

#include "core/settings/IniFile.h"
#include "core/settings/Language.h"
#include "core/tree/GroupDefinition.h"
#include "core/util/OwnFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace kv {
namespace {

// Section names of the template file. Parse, Format and Save use them, and Format erases exactly
// these four before it rewrites them.
const QString kFields = QStringLiteral("Fields");
const QString kDefaultValues = QStringLiteral("Default Values");
const QString kAutoFill = QStringLiteral("AutoFill Options");
const QString kExpire = QStringLiteral("Expire Settings");
// Appended to a template name to make its file name, and its length counts against the 255-byte
// file name limit in IsValidTemplateName.
const QString kExtension = QStringLiteral(".gtm");

// "=" would end an INI key, so field names, the mask and the script are written with it replaced
// by "%61", and DecodeEquals reverses this on reading.
QString EncodeEquals(const QString& text) {
    QString result = text;
    return result.replace(QLatin1Char('='), QLatin1String("%61"));
}

QString DecodeEquals(const QString& text) {
    QString result = text;
    return result.replace(QLatin1String("%61"), QLatin1String("="));
}

QByteArray DecodeEqualsUtf8(const QString& text) {
    return DecodeEquals(text).toUtf8();
}

// Every failure path of Read and Parse leaves this in the entry, so callers always get an entry of
// kind group.
TPasswordEntry EmptyGroup() {
    TPasswordEntry entry;
    entry.Kind = nkGroup;
    return entry;
}

// The date as the platform writes a floating-point number: the locale's decimal separator, no
// digit grouping, up to 15 significant digits.
QString FormatDate(double date) {
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    return locale.toString(date, 'g', 15);
}

// Tries the current locale first and then the C locale, so a file holding "45000.5" still reads as
// 45000.5 under a locale whose separator is a comma. Text that reads under neither, or a value
// that is negative, infinite or above the upper bound, gives 0.
double ParseDate(const QString& text) {
    QLocale locale;
    bool ok = false;
    double value = locale.toDouble(text, &ok);
    if (!ok)
        value = QLocale::c().toDouble(text, &ok);
    // Anything that is no sensible day count means "no date".
    if (!ok || !std::isfinite(value) || value < 0 || value > 2958465.0)
        return 0;
    return value;
}

} // namespace

QString TemplateStatusText(TTemplateStatus status) {
    switch (status) {
    case tsValid:
        return QStringLiteral("valid");
    case tsMissing:
        return QStringLiteral("no such template");
    case tsUnreadable:
        return QStringLiteral("the template file cannot be read or is too large");
    case tsNoFields:
        return QStringLiteral("the template has no fields");
    case tsTwoLogins:
        return QStringLiteral("the template has more than one Login field");
    case tsTwoPasswords:
        return QStringLiteral("the template has more than one Password field");
    case tsBadField:
        return QStringLiteral("the template has a field name that is too long, holds a backslash or repeats");
    case tsBadFieldType:
        return QStringLiteral("the template has a field type other than 0-8");
    }
    // Reached only for a value outside the enum, and the result is then empty.
    return QString();
}

const QString TGroupTemplates::DefaultTemplateName = QStringLiteral("Default Template");

// The trailing "/" lets PathOf and Save join folder and file name by plain concatenation. An empty
// folder is left empty.
TGroupTemplates::TGroupTemplates(const QString& folder) : FFolder(folder) {
    if (!FFolder.isEmpty() && !FFolder.endsWith(QLatin1Char('/')))
        FFolder += QLatin1Char('/');
}

TGroupTemplates TGroupTemplates::ForFolders(const TFolders& folders) {
    return TGroupTemplates(folders.Data + QStringLiteral("Templates/"));
}

// Example: a name of 252 UTF-8 bytes plus the 4 characters of ".gtm" makes 256 and is refused,
// while 251 bytes passes. The trimmed test refuses names made only of spaces.
bool TGroupTemplates::IsValidTemplateName(const QString& name) {
    if (name.trimmed().isEmpty())
        return false;
    // The file name NAME.gtm must fit the file system's 255 bytes.
    if (name.toUtf8().size() + kExtension.size() > 255)
        return false;
    for (const QChar c : name) {
        if (QStringLiteral("/\\<>\"|*?:").contains(c) || c == QChar(0) || c == QLatin1Char('\r') ||
            c == QLatin1Char('\n'))
            return false;
    }
    return true;
}

QString TGroupTemplates::PathOf(const QString& name) const {
    if (!IsValidTemplateName(name))
        return QString();
    // Looks for an existing file whose name matches without regard to case, hidden files included.
    // So "work" finds "Work.gtm", and Save overwrites that file instead of creating a second one.
    // With no match, the name is used as given.
    const QString wanted = name + kExtension;
    const QDir folder(FFolder);
    const QStringList files = folder.entryList({QStringLiteral("*") + kExtension}, QDir::Files | QDir::Hidden);
    for (const QString& file : files) {
        if (file.compare(wanted, Qt::CaseInsensitive) == 0)
            return FFolder + file;
    }
    return FFolder + wanted;
}

QStringList TGroupTemplates::List() const {
    const QDir folder(FFolder);
    // The files are sorted by name before the cap, so the first kMaxTemplateFiles names are kept.
    // Each remaining name is fully read and parsed by IsValid, and of names that differ only in
    // case, only the first one seen is kept.
    QStringList files = folder.entryList({QStringLiteral("*") + kExtension}, QDir::Files, QDir::Name);
    if (files.size() > kMaxTemplateFiles)
        files = files.mid(0, kMaxTemplateFiles);
    QStringList names;
    QSet<QString> seen;
    for (const QString& file : files) {
        const QString name = file.left(file.size() - kExtension.size());
        if (seen.contains(name.toCaseFolded()) || !IsValid(name))
            continue;
        seen.insert(name.toCaseFolded());
        names.append(name);
    }
    // The final order ignores case, unlike the QDir::Name order used above.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

// Resets entry first, so any early return leaves an empty group. The result is built in a separate
// entry and moved in only after every check passes.
TTemplateStatus TGroupTemplates::Parse(const QByteArray& bytes, TPasswordEntry& entry) {
    entry = EmptyGroup();
    if (bytes.size() > kMaxTemplateFileSize)
        return tsUnreadable;
    const TIniFile ini = TIniFile::FromBytes(bytes);
    TPasswordEntry result = EmptyGroup();
    const QList<QPair<QString, QString>> fields = ini.SectionValues(kFields);
    // Fields past kMaxFields are ignored, not refused.
    const int count = std::min<int>(int(fields.size()), kMaxFields);
    int logins = 0;
    int passwords = 0;
    QSet<QString> names;
    TTemplateStatus status = tsValid;
    for (int i = 0; i < count; ++i) {
        const QString& key = fields[i].first;
        const QByteArray name = DecodeEqualsUtf8(key);
        // An empty first name means the template has no fields, and an empty later name is a bad
        // field. Either one ends the loop at once.
        if (name.isEmpty())
            return i == 0 ? tsNoFields : tsBadField;
        // A type that is no number reads as Login, as the INI reader's default does.
        bool isNumber = false;
        int type = fields[i].second.toInt(&isNumber);
        if (!isNumber)
            type = 0;
        // A bad type or bad name only records the first such problem and reading goes on, because
        // the Login and Password counts, checked after the loop, take precedence. For example, a
        // type of 12 is remembered as tsBadFieldType, and the clamp below only keeps the stored
        // byte in range, since the entry is refused anyway.
        if (type < 0 || type > kMaxFieldType)
            status = status == tsValid ? tsBadFieldType : status;
        const QString folded = QString::fromUtf8(name).toCaseFolded();
        // Names compare case-folded, so "PIN" after "pin" counts as a repeat. A name's length is
        // counted in characters, not bytes.
        if (name.contains('\\') || CharacterCount(name) > kMaxFieldNameLength || names.contains(folded))
            status = status == tsValid ? tsBadField : status;
        names.insert(folded);
        logins += type == ftLogin;
        passwords += type == ftPassword;
        result.Fields[size_t(i)] = name;
        result.FieldTypes[size_t(i)] = std::uint8_t(std::clamp(type, 0, int(kMaxFieldType)));
        result.DefaultValues[size_t(i)] = DecodeEqualsUtf8(ini.ReadString(kDefaultValues, key));
    }
    // The refusals come in this order: no fields, then two Logins, then two Passwords, then the
    // first bad name or type found.
    if (count == 0)
        return tsNoFields;
    if (logins > 1)
        return tsTwoLogins;
    if (passwords > 1)
        return tsTwoPasswords;
    if (status != tsValid)
        return status;

    // An AutoFillType outside 0..aftDummy becomes disabled, and a period outside
    // 1..kMaxExpirePeriod becomes 0, so these numbers are replaced here instead of refused.
    const int autoFillType = ini.ReadInteger(kAutoFill, QStringLiteral("AutoFillType"), 0);
    result.AutoFill.AutoFillType =
        autoFillType >= 0 && autoFillType <= aftDummy ? TAutoFillType(autoFillType) : aftAutoFillDisabled;
    result.AutoFill.UseWildcards = ini.ReadBool(kAutoFill, QStringLiteral("UseWildCards"), false);
    result.AutoFill.Mask = DecodeEqualsUtf8(ini.ReadString(kAutoFill, QStringLiteral("MatchesString")));
    result.AutoFill.Script = DecodeEqualsUtf8(ini.ReadString(kAutoFill, QStringLiteral("Sequency")));
    const int period = ini.ReadInteger(kExpire, QStringLiteral("Period"), 0);
    result.ExpirePeriod = period > 0 && period <= kMaxExpirePeriod ? std::uint16_t(period) : 0;
    result.ExpireDate = ParseDate(ini.ReadString(kExpire, QStringLiteral("Date")));
    // A template carries no change time, so LastChanged is 0 for every parsed entry.
    result.LastChanged = 0;
    entry = std::move(result);
    return tsValid;
}

// Starts from the existing bytes and erases the four template sections, so any other section of
// the file comes through unchanged.
QByteArray TGroupTemplates::Format(const TPasswordEntry& entry, const QByteArray& existing) {
    TIniFile ini = TIniFile::FromBytes(existing);
    for (const QString& section : {kFields, kDefaultValues, kAutoFill, kExpire})
        ini.EraseSection(section);
    // Only the first FieldCount fields are written, in index order, and Parse reads them back in
    // that same order.
    const int count = entry.FieldCount();
    for (int i = 0; i < count; ++i)
        ini.WriteInteger(kFields, EncodeEquals(QString::fromUtf8(entry.Fields[size_t(i)])),
                         entry.FieldTypes[size_t(i)]);
    // Empty default values get no key.
    for (int i = 0; i < count; ++i) {
        if (!entry.DefaultValues[size_t(i)].isEmpty())
            ini.WriteString(kDefaultValues, EncodeEquals(QString::fromUtf8(entry.Fields[size_t(i)])),
                            QString::fromUtf8(entry.DefaultValues[size_t(i)]));
    }
    ini.WriteInteger(kAutoFill, QStringLiteral("AutoFillType"), entry.AutoFill.AutoFillType);
    ini.WriteBool(kAutoFill, QStringLiteral("UseWildCards"), entry.AutoFill.UseWildcards);
    ini.WriteString(kAutoFill, QStringLiteral("MatchesString"), EncodeEquals(QString::fromUtf8(entry.AutoFill.Mask)));
    ini.WriteString(kAutoFill, QStringLiteral("Sequency"), EncodeEquals(QString::fromUtf8(entry.AutoFill.Script)));
    ini.WriteInteger(kExpire, QStringLiteral("Period"), entry.ExpirePeriod);
    // A date of 0 is written as "0" instead of going through FormatDate, and ParseDate reads it
    // back as 0.
    ini.WriteString(kExpire, QStringLiteral("Date"),
                    entry.ExpireDate == 0 ? QStringLiteral("0") : FormatDate(entry.ExpireDate));
    return ini.ToBytes();
}

TTemplateStatus TGroupTemplates::Read(const QString& name, TPasswordEntry& entry) const {
    entry = EmptyGroup();
    const QString path = PathOf(name);
    if (path.isEmpty())
        return tsMissing;
    const QFileInfo info(path);
    if (!info.exists())
        return tsMissing;
    // Directories and oversized files are refused before anything is opened.
    if (!info.isFile() || info.size() > kMaxTemplateFileSize)
        return tsUnreadable;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return tsUnreadable;
    // Read at most one byte past the cap: the file may have grown since it was looked at.
    const QByteArray bytes = file.read(kMaxTemplateFileSize + 1);
    return Parse(bytes, entry);
}

bool TGroupTemplates::Load(const QString& name, TPasswordEntry& entry) const {
    return Read(name, entry) == tsValid;
}

// Parses the whole file just to give this answer, and the entry is then discarded.
bool TGroupTemplates::IsValid(const QString& name) const {
    TPasswordEntry entry;
    return Read(name, entry) == tsValid;
}

bool TGroupTemplates::Exists(const QString& name) const {
    const QString path = PathOf(name);
    // Only checks that a regular file exists at the path found without regard to case, not that it
    // parses.
    return !path.isEmpty() && QFileInfo(path).isFile();
}

bool TGroupTemplates::Save(const TPasswordEntry& entry, const QString& name, QString* error) const {
    const QString path = PathOf(name);
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("invalid template name");
        return false;
    }
    // The folder is created when needed, before the file is written.
    if (!MakeOwnFolder(FFolder)) {
        if (error)
            *error = QStringLiteral("cannot create the folder \"%1\"").arg(FFolder);
        return false;
    }
    QByteArray existing;
    QFile file(path);
    // An existing file is read only when it is a regular file within the size cap. Otherwise
    // Format starts from empty bytes, and no other sections are kept.
    if (QFileInfo(path).isFile() && QFileInfo(path).size() <= kMaxTemplateFileSize && file.open(QIODevice::ReadOnly))
        existing = file.readAll();
    file.close();
    // Format's bytes are parsed again into a TIniFile so that its Save can write the path and
    // report an error text.
    TIniFile ini = TIniFile::FromBytes(Format(entry, existing));
    return ini.Save(path, error);
}

bool TGroupTemplates::Delete(const QString& name) const {
    const QString path = PathOf(name);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    // Owner write permission is added first so that a read-only template file can still be
    // removed. The result of this call is not checked.
    QFile::setPermissions(path, QFile::permissions(path) | QFileDevice::WriteOwner);
    return QFile::remove(path);
}

// The field names come from the language texts, so the built-in default follows the interface
// language.
TPasswordEntry TGroupTemplates::BuiltInDefault() {
    TPasswordEntry entry = EmptyGroup();
    entry.Fields[0] = GetText(QStringLiteral("Global"), QStringLiteral("strLogin")).toUtf8();
    entry.FieldTypes[0] = ftLogin;
    entry.Fields[1] = GetText(QStringLiteral("Global"), QStringLiteral("strPassword")).toUtf8();
    entry.FieldTypes[1] = ftPassword;
    return entry;
}

TPasswordEntry TGroupTemplates::LoadDefault(bool deleteInvalid) const {
    TPasswordEntry entry;
    const TTemplateStatus status = Read(DefaultTemplateName, entry);
    if (status == tsValid)
        return entry;
    // A missing file is never deleted. Any other failure deletes the file only when deleteInvalid
    // is set, and the built-in default is returned either way.
    if (deleteInvalid && status != tsMissing)
        Delete(DefaultTemplateName);
    return BuiltInDefault();
}

} // namespace kv
