#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace kv {

// The kind byte of a tree node.
enum TNodeKind : std::uint8_t {
    nkGroup = 0,
    nkFolder = 1,
    nkRecord = 2,
    nkTrash = 3,
};

// The field type bytes of a group's fields.
enum TFieldType : std::uint8_t {
    ftLogin = 0,
    ftPassword = 1,
    ftURL = 2,
    ftCommandLine = 3,
    ftEmail = 4,
    ftFile = 5,
    ftText = 6,
    ftAdditionalPassword = 7,
    ftIPAddress = 8,
};

// Fixed limits every part of the tree relies on.
inline constexpr int kMaxFields = 20;
inline constexpr int kMaxFieldType = 8;
inline constexpr int kMaxFieldNameLength = 50;  // characters
inline constexpr int kMaxGroupNameLength = 80;  // characters
inline constexpr int kMaxItemNameLength = 80;   // characters, folders and records
inline constexpr int kMaxCommentLength = 50000; // characters, group and folder comments
inline constexpr int kMaxBookmarks = 20;        // bookmarked records per account
inline constexpr int kMaxBookmarksInMenu = 22;  // shown in the bookmark menus
inline constexpr int kMaxExpirePeriod = 33333;  // days
inline constexpr int kAttachmentIdSize = 3;     // bytes
inline constexpr int kPasswordRecordSize = 192; // bytes of the flat panel form
inline constexpr int kPasswordRecordNameSize = 100;

// Twenty names (of a group) or values (of a record), indexed 0-19.
using TRecordFields = std::array<QByteArray, kMaxFields>;
// Twenty field type bytes (TFieldType values; loaded files are checked to hold 0-8).
using TFieldTypes = std::array<std::uint8_t, kMaxFields>;

// True for the types whose values are held masked in memory: Password (1), Additional password (7).
bool IsMaskedFieldType(std::uint8_t type);

enum TAutoFillType : std::uint8_t {
    aftAutoFillDisabled = 0,
    aftWindowCaption = 1,
    aftURL = 2,
    aftDummy = 3,
};

// The auto-fill settings of a record (a group's are the defaults for new records). Several
// items are packed into Mask with AutoFillType 0 (the auto-fill engine owns that form).
struct TAutoFillOptions {
    bool UseWildcards = false;
    TAutoFillType AutoFillType = aftAutoFillDisabled;
    QByteArray Mask;
    QByteArray Script;

    bool operator==(const TAutoFillOptions&) const = default;
};

// True when a record's auto-fill can run: a single item (AutoFillType not 0) with a script, or
// a non-empty packed list of items (AutoFillType 0).
bool HasAutoFill(const TAutoFillOptions& options);

// The one record every tree node carries, in its complete, unmasked exchange form. Texts are
// UTF-8 byte strings; values may carry binary parts (attachment ids, see below).
// For a record, FieldTypes and DefaultValues are those of its group: the tree fills them in
// when it hands an entry out and ignores them when it takes one in.
struct TPasswordEntry {
    QByteArray Name;
    TNodeKind Kind = nkRecord;
    TRecordFields Fields;        // group: field names (an empty name ends the list); record: values
    TFieldTypes FieldTypes{};    // group: the field types; record: the group's
    TRecordFields DefaultValues; // group: defaults for new records; record: the group's
    QByteArray Comment;
    double LastChanged = 0;         // days since 1899-12-30, time of day as the fraction
    std::uint16_t ExpirePeriod = 0; // days after LastChanged; 0 = no period
    double ExpireDate = 0;          // day the record expires; 0 = no date
    TAutoFillOptions AutoFill;
    std::uint8_t Flag = 0; // group: sort records automatically; record: bookmarked
    QByteArray TrashPath;  // non-empty: lies in the trash (see MakeTrashPath)

    bool operator==(const TPasswordEntry&) const = default;
    // Number of fields of a group entry: the index of the first empty name (at most 20).
    int FieldCount() const;
    // Overwrites the values of masked types with zeros before they are freed.
    void WipeSecrets();
};

// ---- Attached files ------------------------------------------------------------------------

// The 9-byte separator between an attached file's name and its attachment id, and between the
// id and the content in the attachment store.
inline constexpr char kMarkBytes[] = "\x07\x0B\x03\x03\x07\x07\x25\x25\x2A";
inline constexpr int kMarkSize = 9;
QByteArray Mark();
// The same bytes with 0x23 as the last byte: separates serialised auto-fill items.
QByteArray AutoFillItemMark();

// A new attachment id: three random bytes (libsodium), none of them 13 (the store's line
// separator). `random` replaces the source of one random byte in tests.
QByteArray NewAttachmentId(const std::function<std::uint8_t()>& random = {});

// A File field value split into its name and id. Valid is false when the value is empty or
// does not end in MARK + a 3-byte id.
struct TAttachmentRef {
    bool Valid = false;
    QByteArray FileName;
    QByteArray Id;
};
TAttachmentRef SplitAttachmentValue(const QByteArray& value);
// file name + MARK + id.
QByteArray MakeAttachmentValue(const QByteArray& fileName, const QByteArray& id);

// The bare file name an attached file may be given on disk or in the tree: only the last path
// component of `name` (after the last "/" or "\"). Returns false (and leaves `result` empty)
// for "", "." and "..", and for names holding CR, LF or NUL.
bool SafeAttachmentFileName(const QByteArray& name, QByteArray& result);

// ---- Trash paths ---------------------------------------------------------------------------

// The trash path of an item whose ancestors below its group are `folders`, outermost first:
// each name preceded by byte 13, then a final 13 ("\r" alone directly in the group).
QByteArray MakeTrashPath(const std::vector<QByteArray>& folders);
// The folder names of a trash path, outermost first; empty for "\r" and for an empty path.
std::vector<QByteArray> SplitTrashPath(const QByteArray& trashPath);

// ---- Expiry --------------------------------------------------------------------------------

// Dates are days since 1899-12-30 with the time of day as the fraction.
double ToDayNumber(const QDateTime& dateTime);
QDateTime FromDayNumber(double days);
// The local date-time now, as a day number.
double NowDayNumber();

// Expired when ExpirePeriod > 0 and LastChanged + ExpirePeriod < now; otherwise when
// ExpireDate > 0 and now > ExpireDate; otherwise never.
bool IsExpired(double lastChanged, std::uint16_t expirePeriod, double expireDate, double now);
bool IsExpired(const TPasswordEntry& record, double now);

// ---- Masking -------------------------------------------------------------------------------

// The two masking keys a tree makes when it is created: the decimal text of the creation time
// and four random bytes.
struct TMaskKeys {
    QByteArray TimeKey;
    QByteArray RandomKey;
    // Keys from the given creation time (a day number) and libsodium's random bytes.
    static TMaskKeys Make(double creationTime);
};

// XORs each byte of `value` with the bytes of each key in turn, each key repeated along the
// value. Masking twice gives the value back.
void MaskValue(QByteArray& value, const TMaskKeys& keys);
// The same on `size` bytes in place.
void MaskBytes(char* bytes, qsizetype size, const TMaskKeys& keys);

// ---- Flat panel form -----------------------------------------------------------------------

enum TPasswordRecordState : std::uint8_t {
    prsNone = 0,
    prsBookmarked = 1,
    prsExpired = 2,
};

// One node in the 192-byte flat form handed to floating panels. The last 80 bytes of the flat
// form are TRecordFields handles, which do not exist outside the process: FlattenPasswordRecord
// writes zeros there and the names travel beside it in FieldNames.
struct TPasswordRecord {
    QByteArray Name; // at most 100 bytes, cut at a UTF-8 character boundary
    std::int32_t Level = 0;
    std::uint32_t Handle = 0;
    std::uint8_t Kind = 0;
    std::uint8_t State = prsNone;
    TRecordFields FieldNames; // record: the group's field name where the record has a value
};
using TPasswordRecords = std::vector<TPasswordRecord>;
// The 192 bytes: name (100, zero-filled), level (32-bit little-endian), handle (32-bit), kind,
// state, 2 zero bytes, 80 zero bytes where the field array lies.
QByteArray FlattenPasswordRecord(const TPasswordRecord& record);

} // namespace kv
