/*
 * Reads an unencrypted Bitwarden JSON export into a TMigrationSource. Folders come first and are
 * kept by id with their split paths, then the items follow, of which only logins and secure notes
 * become entries. Other item types, password history, attachments and favourites are not carried
 * over but recorded in Losses under the item's title. Input is bounded by bracket depth, item
 * count, fields per item and value length, and each failure is thrown as a TMigrationError with a
 * message key.
 */
#include "core/exchange/MigrationReaders.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kv {
namespace {

// Refuses nesting deeper than the cap before the parser builds anything: brackets outside
// strings are counted.
void CheckJsonDepth(const QByteArray& data) {
    int depth = 0;
    bool inString = false;
    for (qsizetype i = 0; i < data.size(); ++i) {
        // Inside a string a backslash skips the next character, so an escaped quote does not end
        // the string, and brackets inside strings are never counted.
        const char c = data[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            // The cap is checked on every opening bracket, so the parse is refused as soon as the
            // nesting gets too deep, before QJsonDocument sees the data.
            if (++depth > kMaxMigrationDepth)
                throw TMigrationError("msgMigrationTooDeep");
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
}

QByteArray Utf8(const QJsonValue& value) {
    // A value that is not a string becomes empty text, and CheckValueLength throws on an overlong
    // value.
    QByteArray text = value.toString().toUtf8();
    CheckValueLength(text);
    return text;
}

// Format notes: { "encrypted": false, "folders": [{"id", "name"}], "items": [{ "folderId",
// "type" (1 login, 2 secure note, 3 card, 4 identity, others later), "name", "notes",
// "favorite", "fields": [{"name", "value", "type" (0 text, 1 hidden, 2 boolean, 3 linked)}],
// "login": {"username", "password", "totp", "uris": [{"uri"}]}, "passwordHistory",
// "attachments", "revisionDate" }] }. Folder names use "/" for nesting.
const char* ItemTypeName(int type) {
    switch (type) {
    case 3:
        return "card";
    case 4:
        return "identity";
    case 5:
        return "ssh key";
    default:
        return "unknown";
    }
}

} // namespace

TMigrationSource ReadBitwardenJson(const QByteArray& data) {
    CheckJsonDepth(data);
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        throw TMigrationError("msgMigrationBadJson", QString::number(error.offset));
    // object() of a document that is not an object is empty, and the isObject check that follows
    // still refuses an array root.
    const QJsonObject root = document.object();
    if (!document.isObject() || !root.value(QLatin1String("items")).isArray())
        throw TMigrationError("msgMigrationWrongFormat");
    // A missing or non-boolean "encrypted" counts as false.
    if (root.value(QLatin1String("encrypted")).toBool())
        throw TMigrationError("msgMigrationEncryptedExport");

    TMigrationSource source;
    QHash<QString, QList<QByteArray>> folders;
    for (const QJsonValue& value : root.value(QLatin1String("folders")).toArray()) {
        const QJsonObject folder = value.toObject();
        const QList<QByteArray> path = SplitFolderPath(Utf8(folder.value(QLatin1String("name"))));
        // With duplicate folder ids the later path wins, and every folder's path is added to the
        // source even when no item uses it.
        folders.insert(folder.value(QLatin1String("id")).toString(), path);
        AddFolderPath(source, path);
    }
    const QJsonArray items = root.value(QLatin1String("items")).toArray();
    if (items.size() > kMaxMigrationEntries)
        throw TMigrationError("msgMigrationTooManyEntries");
    for (const QJsonValue& value : items) {
        const QJsonObject item = value.toObject();
        TMigrationEntry entry;
        entry.Title = Utf8(item.value(QLatin1String("name")));
        // A missing or unknown folderId gives an empty path.
        entry.Folder = folders.value(item.value(QLatin1String("folderId")).toString());
        const int type = item.value(QLatin1String("type")).toInt();
        // Only type 1 (login) and type 2 (secure note) become entries. Other types are recorded as
        // losses by name, e.g. 3 gives "card" and 6 gives "unknown".
        if (type != 1 && type != 2) {
            source.Losses.append({mlItemType, entry.Title, ItemTypeName(type)});
            continue;
        }
        entry.Notes = Utf8(item.value(QLatin1String("notes")));
        // revisionDate is handed to IsoDayNumber as Latin-1 bytes.
        entry.LastChanged = IsoDayNumber(item.value(QLatin1String("revisionDate")).toString().toLatin1());
        const QJsonObject login = item.value(QLatin1String("login")).toObject();
        entry.Login = Utf8(login.value(QLatin1String("username")));
        entry.Password = Utf8(login.value(QLatin1String("password")));
        for (const QJsonValue& uri : login.value(QLatin1String("uris")).toArray()) {
            // URIs that are empty, or only white space, are dropped.
            const QByteArray address = Utf8(uri.toObject().value(QLatin1String("uri"))).trimmed();
            if (!address.isEmpty())
                entry.Urls.append(address);
        }
        const QByteArray totp = Utf8(login.value(QLatin1String("totp")));
        // A non-empty TOTP secret is kept as an extra field named "TOTP".
        if (!totp.isEmpty())
            entry.Extra.append({"TOTP", totp, true});
        const QJsonArray fields = item.value(QLatin1String("fields")).toArray();
        // The whole item is refused, not cut short, when it has too many fields.
        if (fields.size() > kMaxMigrationFieldsPerEntry)
            throw TMigrationError("msgMigrationTooManyFields");
        for (const QJsonValue& fieldValue : fields) {
            const QJsonObject field = fieldValue.toObject();
            const QJsonValue content = field.value(QLatin1String("value"));
            TMigrationField extra;
            extra.Name = Utf8(field.value(QLatin1String("name")));
            // A boolean becomes "true" or "false" and a number its text form, e.g. 3 gives "3".
            // Anything else goes through Utf8, so null gives empty text.
            extra.Value = content.isBool()     ? QByteArray(content.toBool() ? "true" : "false")
                          : content.isDouble() ? QByteArray::number(content.toDouble())
                                               : Utf8(content);
            // A field is secret when its type is 1 (hidden) or when LooksSecret accepts its name.
            extra.Secret = field.value(QLatin1String("type")).toInt() == 1 || LooksSecret(extra.Name);
            // A linked field only points at another field of the item and holds no value.
            if (!extra.Value.isEmpty())
                entry.Extra.append(extra);
        }
        // Only the number of password history entries is recorded as a loss, not the old passwords
        // themselves.
        const int history = int(item.value(QLatin1String("passwordHistory")).toArray().size());
        if (history > 0)
            source.Losses.append({mlHistory, entry.Title, QByteArray::number(history)});
        // Each attachment is recorded as a loss under its file name, and its content is not read.
        for (const QJsonValue& attachment : item.value(QLatin1String("attachments")).toArray())
            source.Losses.append(
                {mlAttachment, entry.Title, Utf8(attachment.toObject().value(QLatin1String("fileName")))});
        if (item.value(QLatin1String("favorite")).toBool())
            source.Losses.append({mlFavourite, entry.Title, {}});
        source.Entries.append(std::move(entry));
    }
    return source;
}

} // namespace kv
