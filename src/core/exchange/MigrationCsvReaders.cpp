#include "core/exchange/MigrationCsv.h"
#include "core/exchange/MigrationReaders.h"
#include "core/tree/RecordModel.h"

#include <QDateTime>
#include <QUrl>

namespace kv {
namespace {

// What a column of an export means.
enum TColumnRole {
    crExtra, // kept as a field of its own
    crTitle,
    crLogin,
    crPassword,
    crUrl,     // one address
    crUrlList, // addresses separated by commas
    crNotes,
    crFolder, // a folder path "A/B"
    crTotp,   // an authenticator seed, kept as a secret field
    crType,   // Bitwarden's item type
    crFields, // Bitwarden's custom fields, "name: value" per line
    crFavourite,
    crChangedIso,    // a date of the last change, ISO 8601
    crChangedMillis, // the same in milliseconds since 1970
    crIgnore,        // bookkeeping of the source with no meaning here
};

struct TColumn {
    const char* Name;
    TColumnRole Role;
};

// The columns each export writes; a column not listed becomes a field of its own. The header
// must name the `Required` columns, so that a file of another format is refused.
struct TCsvLayout {
    TMigrationFormat Format;
    std::initializer_list<TColumn> Columns;
    std::initializer_list<const char*> Required;
};

const TCsvLayout kLayouts[] = {
    {mfKeePassCsv,
     {{"Group", crFolder},
      {"Title", crTitle},
      {"Account", crTitle},
      {"Username", crLogin},
      {"User Name", crLogin},
      {"Login Name", crLogin},
      {"Password", crPassword},
      {"URL", crUrl},
      {"Web Site", crUrl},
      {"Notes", crNotes},
      {"Comments", crNotes},
      {"TOTP", crTotp},
      {"Icon", crIgnore},
      {"Created", crIgnore},
      {"Last Modified", crChangedIso}},
     {"Password"}},
    {mfBitwardenCsv,
     {{"folder", crFolder},
      {"favorite", crFavourite},
      {"type", crType},
      {"name", crTitle},
      {"notes", crNotes},
      {"fields", crFields},
      {"reprompt", crIgnore},
      {"login_uri", crUrlList},
      {"login_username", crLogin},
      {"login_password", crPassword},
      {"login_totp", crTotp}},
     {"name", "login_password", "type"}},
    {mfFirefoxCsv,
     {{"url", crUrl},
      {"username", crLogin},
      {"password", crPassword},
      {"guid", crIgnore},
      {"timeCreated", crIgnore},
      {"timeLastUsed", crIgnore},
      {"timePasswordChanged", crChangedMillis}},
     {"url", "username", "password"}},
    {mfChromiumCsv,
     {{"name", crTitle}, {"url", crUrl}, {"username", crLogin}, {"password", crPassword}, {"note", crNotes}},
     {"name", "url", "username", "password"}},
};

const TCsvLayout& LayoutOf(TMigrationFormat format) {
    for (const TCsvLayout& layout : kLayouts)
        if (layout.Format == format)
            return layout;
    return kLayouts[0];
}

TColumnRole RoleOf(const TCsvLayout& layout, const QByteArray& header) {
    for (const TColumn& column : layout.Columns)
        if (QString::fromUtf8(header).trimmed().compare(QLatin1String(column.Name), Qt::CaseInsensitive) == 0)
            return column.Role;
    return crExtra;
}

// Bitwarden's custom fields: one "name: value" per line.
void AddCustomFields(TMigrationEntry& entry, const QByteArray& text) {
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (line.trimmed().isEmpty())
            continue;
        const qsizetype colon = line.indexOf(": ");
        TMigrationField field;
        field.Name = colon < 0 ? QByteArray() : line.left(colon);
        field.Value = colon < 0 ? line : line.mid(colon + 2);
        field.Secret = LooksSecret(field.Name);
        entry.Extra.append(field);
    }
}

// The host of the first address, for a record the export gives no name.
QByteArray HostOf(const QList<QByteArray>& urls) {
    return urls.isEmpty() ? QByteArray() : QUrl(QString::fromUtf8(urls.first())).host().toUtf8();
}

} // namespace

TMigrationSource ReadMigrationCsvExport(TMigrationFormat format, const QByteArray& data) {
    const TCsvLayout& layout = LayoutOf(format);
    QList<QList<QByteArray>> rows = ReadMigrationCsv(data);
    if (rows.isEmpty())
        throw TMigrationError("msgMigrationWrongFormat");
    const QList<QByteArray> header = rows.takeFirst();
    for (const char* required : layout.Required) {
        bool found = false;
        for (const QByteArray& name : header)
            found =
                found || QString::fromUtf8(name).trimmed().compare(QLatin1String(required), Qt::CaseInsensitive) == 0;
        if (!found)
            throw TMigrationError("msgMigrationWrongFormat");
    }
    QList<TColumnRole> roles;
    for (const QByteArray& name : header)
        roles.append(RoleOf(layout, name));

    TMigrationSource source;
    QList<QList<QByteArray>> folders;
    for (QList<QByteArray>& row : rows) {
        TMigrationEntry entry;
        QByteArray type;
        bool favourite = false;
        for (int c = 0; c < row.size(); ++c) {
            const QByteArray& value = row[c];
            // A cell beyond the header has no name: it is kept under a made-up one.
            const TColumnRole role = c < roles.size() ? roles[c] : crExtra;
            switch (role) {
            case crTitle:
                entry.Title = value;
                break;
            case crLogin:
                entry.Login = value;
                break;
            case crPassword:
                entry.Password = value;
                break;
            case crUrl:
                if (!value.trimmed().isEmpty())
                    entry.Urls.append(value.trimmed());
                break;
            case crUrlList:
                for (const QByteArray& url : value.split(','))
                    if (!url.trimmed().isEmpty())
                        entry.Urls.append(url.trimmed());
                break;
            case crNotes:
                entry.Notes = value;
                break;
            case crFolder:
                entry.Folder = SplitFolderPath(value);
                break;
            case crTotp:
                if (!value.isEmpty())
                    entry.Extra.append({"TOTP", value, true});
                break;
            case crType:
                type = value.trimmed().toLower();
                break;
            case crFields:
                AddCustomFields(entry, value);
                break;
            case crFavourite:
                favourite = value.trimmed() == "1" || value.trimmed().toLower() == "true";
                break;
            case crChangedIso:
                entry.LastChanged = IsoDayNumber(value);
                break;
            case crChangedMillis: {
                bool ok = false;
                const qint64 millis = value.trimmed().toLongLong(&ok);
                if (ok && millis > 0)
                    entry.LastChanged = ToDayNumber(QDateTime::fromMSecsSinceEpoch(millis).toLocalTime());
                break;
            }
            case crIgnore:
                break;
            case crExtra:
                if (!value.isEmpty())
                    entry.Extra.append({c < header.size() ? header[c].trimmed() : QByteArray(), value,
                                        c < header.size() && LooksSecret(header[c])});
                break;
            }
        }
        if (entry.Title.isEmpty())
            entry.Title = HostOf(entry.Urls);
        if (favourite)
            source.Losses.append({mlFavourite, entry.Title, {}});
        // Bitwarden writes logins and notes to its CSV; anything else is not a record here.
        if (format == mfBitwardenCsv && !type.isEmpty() && type != "login" && type != "note") {
            source.Losses.append({mlItemType, entry.Title, type});
            entry.Wipe();
            continue;
        }
        folders.append(entry.Folder);
        source.Entries.append(std::move(entry));
    }
    // KeePass names its root group in every path ("Root/Mail"): the group takes its place.
    if (format == mfKeePassCsv && !folders.isEmpty()) {
        const QByteArray root = folders.first().value(0);
        bool shared = !root.isEmpty();
        for (const QList<QByteArray>& path : folders)
            shared = shared && path.value(0) == root;
        if (shared)
            for (TMigrationEntry& entry : source.Entries)
                entry.Folder.removeFirst();
    }
    for (const TMigrationEntry& entry : source.Entries)
        AddFolderPath(source, entry.Folder);
    return source;
}

} // namespace kv
