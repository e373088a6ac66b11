#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <stdexcept>

namespace kv {

// The exports of other password managers that can be imported.
enum TMigrationFormat {
    mfKeePassCsv,
    mfKeePassXml,
    mfBitwardenCsv,
    mfBitwardenJson,
    mfFirefoxCsv,
    mfChromiumCsv,
};
inline constexpr int kMigrationFormatCount = 6;

// The format's name on the command line ("keepass-csv", ...), and back (nothing when unknown).
QString MigrationFormatName(TMigrationFormat format);
std::optional<TMigrationFormat> MigrationFormatFromName(const QString& name);
// The name the new group starts from ("KeePass", "Bitwarden", "Firefox", "Chromium").
QByteArray MigrationSourceName(TMigrationFormat format);

// What outside input may make the readers allocate; a file beyond them is refused whole.
inline constexpr qint64 kMaxMigrationFileSize = 32 * 1024 * 1024;
inline constexpr int kMaxMigrationValueLength = 1024 * 1024; // bytes of one value
inline constexpr int kMaxMigrationDepth = 64;                // XML elements or JSON containers
inline constexpr int kMaxMigrationFolderDepth = 32;          // folders below the group
inline constexpr int kMaxMigrationFieldsPerEntry = 1000;     // columns or custom fields
inline constexpr int kMaxMigrationEntries = 200000;

// One field a record carries beyond login, password and address.
struct TMigrationField {
    QByteArray Name;
    QByteArray Value;
    bool Secret = false;
};

// One record as the source described it, before it is fitted into a group.
struct TMigrationEntry {
    QList<QByteArray> Folder; // folder names below the group, outermost first (in the trash when Deleted)
    bool Deleted = false;     // it lay in the source's recycle bin: it goes into the group's trash
    QByteArray Title;
    QByteArray Login;
    QByteArray Password;
    QList<QByteArray> Urls;
    QByteArray Notes;
    QList<TMigrationField> Extra;
    double LastChanged = 0; // day number; 0 = unknown

    // Overwrites the secrets with zeros before they are freed.
    void Wipe();
};

// Why something of the source has no place in the account (language keys of the wizard).
enum TMigrationLossKind {
    mlAttachment,   // an attached file
    mlHistory,      // earlier versions of an entry
    mlItemType,     // an item that is not a login or a note (card, identity, ...)
    mlFieldToNotes, // more fields than a group holds: the value went into the comment
    mlFavourite,    // a favourite mark
    mlEmptyEntry,   // an entry without any value
};

struct TMigrationLoss {
    TMigrationLossKind Kind = mlAttachment;
    QByteArray Entry;  // the entry's title
    QByteArray Detail; // the attachment's or field's name, the item type, the number of versions
};

// Everything read from one export.
struct TMigrationSource {
    TMigrationFormat Format = mfKeePassCsv;
    QList<QList<QByteArray>> Folders; // every folder path, also the empty ones
    QList<TMigrationEntry> Entries;
    QList<TMigrationLoss> Losses;
    QSet<QByteArray> FolderKeys; // the paths of Folders, parts joined by NUL, for finding them

    ~TMigrationSource();
    TMigrationSource() = default;
    TMigrationSource(TMigrationSource&&) = default;
    TMigrationSource& operator=(TMigrationSource&&) = default;
    TMigrationSource(const TMigrationSource&) = delete;
    TMigrationSource& operator=(const TMigrationSource&) = delete;
};

// A refused file: the wizard's language key of the reason and a detail (a line number, a name).
class TMigrationError : public std::runtime_error {
public:
    TMigrationError(const char* key, QString detail = QString())
        : std::runtime_error(key), Key(QLatin1String(key)), Detail(std::move(detail)) {}
    QString Key;
    QString Detail;
};

// Reads an export of `format`. Refuses with TMigrationError: a file too large, not UTF-8, of
// another format, badly quoted or nested, or beyond a cap. A leading UTF-8 BOM is skipped.
TMigrationSource ReadMigrationSource(TMigrationFormat format, const QByteArray& data);

} // namespace kv
