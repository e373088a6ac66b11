/*
 * Implements the tree's record primitives: masked-type checks, the byte layouts of attachment
 * values and trash paths, conversion between date-times and day numbers, and expiry tests. It also
 * covers XOR masking of secret values and the flat 192-byte panel form. Attachment values are
 * built by MakeAttachmentValue and read back by SplitAttachmentValue; trash paths likewise by
 * MakeTrashPath and SplitTrashPath. Day numbers count from a single epoch shared by ToDayNumber
 * and FromDayNumber.
 */
#include "core/tree/RecordModel.h"

#include "core/util/Utf8.h"

#include <QTimeZone>

#include <cmath>

#include <sodium.h>

namespace kv {

bool IsMaskedFieldType(std::uint8_t type) {
    return type == ftPassword || type == ftAdditionalPassword;
}

bool HasAutoFill(const TAutoFillOptions& options) {
    return options.AutoFillType != aftAutoFillDisabled ? !options.Script.isEmpty() : !options.Mask.isEmpty();
}

int TPasswordEntry::FieldCount() const {
    // A gap ends the count, so names after the first empty one are not counted.
    for (int i = 0; i < kMaxFields; ++i) {
        if (Fields[i].isEmpty())
            return i;
    }
    return kMaxFields;
}

void TPasswordEntry::WipeSecrets() {
    for (int i = 0; i < kMaxFields; ++i) {
        if (!IsMaskedFieldType(FieldTypes[i]) || Fields[i].isEmpty())
            continue;
        // A copy still shared with another entry is only released: that entry wipes it.
        if (Fields[i].isDetached())
            sodium_memzero(Fields[i].data(), size_t(Fields[i].size()));
        Fields[i].clear();
    }
}

QByteArray Mark() {
    return QByteArray(kMarkBytes, kMarkSize);
}

QByteArray AutoFillItemMark() {
    QByteArray mark = Mark();
    mark[kMarkSize - 1] = 0x23;
    return mark;
}

QByteArray NewAttachmentId(const std::function<std::uint8_t()>& random) {
    QByteArray id;
    while (id.size() < kAttachmentIdSize) {
        // Byte 13 is drawn again rather than mapped, so each byte stays uniform over the other 255
        // values.
        const std::uint8_t byte = random ? random() : std::uint8_t(randombytes_uniform(256));
        if (byte != 13)
            id.append(char(byte));
    }
    return id;
}

TAttachmentRef SplitAttachmentValue(const QByteArray& value) {
    TAttachmentRef ref;
    // The mark must sit exactly 12 bytes (mark plus id) before the end. Example: "a.txt"+mark+id
    // is 17 bytes, so markAt is 5 and the name is "a.txt". A 12-byte value is valid with an empty
    // name.
    const qsizetype markAt = value.size() - kAttachmentIdSize - kMarkSize;
    if (markAt < 0 || value.mid(markAt, kMarkSize) != Mark())
        return ref;
    ref.Valid = true;
    ref.FileName = value.left(markAt);
    ref.Id = value.right(kAttachmentIdSize);
    return ref;
}

QByteArray MakeAttachmentValue(const QByteArray& fileName, const QByteArray& id) {
    return fileName + Mark() + id;
}

bool SafeAttachmentFileName(const QByteArray& name, QByteArray& result) {
    result.clear();
    // lastIndexOf gives -1 when a separator is absent, so a name without one is kept whole.
    // "C:\dir/a.txt" gives "a.txt", while "dir/" leaves an empty last part and fails.
    const qsizetype cut = std::max(name.lastIndexOf('/'), name.lastIndexOf('\\'));
    const QByteArray last = name.mid(cut + 1);
    if (last.isEmpty() || last == "." || last == ".." || last.contains('\r') || last.contains('\n') ||
        last.contains('\0'))
        return false;
    result = last;
    return true;
}

QByteArray MakeTrashPath(const std::vector<QByteArray>& folders) {
    // Example: {"A", "B"} gives "\rA\rB\r", and no folders gives "\r".
    QByteArray path;
    for (const QByteArray& folder : folders)
        path += '\r' + folder;
    return path + '\r';
}

std::vector<QByteArray> SplitTrashPath(const QByteArray& trashPath) {
    std::vector<QByteArray> folders;
    if (trashPath.size() < 2)
        return folders;
    // Without its first and last character, split at CR.
    const QByteArray inner = trashPath.mid(1, trashPath.size() - 2);
    // "\rA\rB\r" gives A and B. "\r\r" gives one empty name, matching MakeTrashPath({""}).
    for (const QByteArray& name : inner.split('\r'))
        folders.push_back(name);
    return folders;
}

namespace {

const QDateTime& Epoch() {
    static const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0), Qt::LocalTime);
    return epoch;
}

} // namespace

double ToDayNumber(const QDateTime& dateTime) {
    // Count calendar days and the local time of day, as the platform's date-time does.
    const QDateTime local = dateTime.toLocalTime();
    const qint64 days = QDate(1899, 12, 30).daysTo(local.date());
    const double fraction = local.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the epoch the fraction is subtracted, not added. So 1899-12-29 06:00 is -1 - 0.25 =
    // -1.25, which FromDayNumber reads back through the fraction's absolute value.
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

QDateTime FromDayNumber(double days) {
    const double whole = std::trunc(days);
    const double fraction = std::fabs(days - whole);
    const QDate date = Epoch().date().addDays(qint64(whole));
    const int ms = int(std::llround(fraction * 86400000.0));
    // Capped one millisecond short of midnight so that rounding a fraction near 1 cannot roll into
    // the next day.
    return QDateTime(date, QTime(0, 0), Qt::LocalTime).addMSecs(std::min(ms, 86399999));
}

double NowDayNumber() {
    return ToDayNumber(QDateTime::currentDateTime());
}

bool IsExpired(double lastChanged, std::uint16_t expirePeriod, double expireDate, double now) {
    // A period takes precedence over a date, and both comparisons are strict. Example: last
    // changed 45000.5 with period 30 expires only once now exceeds 45030.5.
    if (expirePeriod != 0)
        return lastChanged + expirePeriod < now;
    if (expireDate != 0)
        return now > expireDate;
    return false;
}

bool IsExpired(const TPasswordEntry& record, double now) {
    return IsExpired(record.LastChanged, record.ExpirePeriod, record.ExpireDate, now);
}

TMaskKeys TMaskKeys::Make(double creationTime) {
    TMaskKeys keys;
    // Uses ten decimals, so 45000.5 gives the 16-byte key "45000.5000000000".
    keys.TimeKey = QByteArray::number(creationTime, 'f', 10);
    keys.RandomKey.resize(4);
    randombytes_buf(keys.RandomKey.data(), 4);
    return keys;
}

void MaskValue(QByteArray& value, const TMaskKeys& keys) {
    if (value.isEmpty())
        return;
    MaskBytes(value.data(), value.size(), keys);
}

void MaskBytes(char* bytes, qsizetype size, const TMaskKeys& keys) {
    // Both keys in one pass, with running key indexes instead of a division per byte: searches
    // unmask every password.
    const qsizetype timeSize = keys.TimeKey.size();
    const qsizetype randomSize = keys.RandomKey.size();
    const char* timeKey = keys.TimeKey.constData();
    const char* randomKey = keys.RandomKey.constData();
    // If one key is empty, the other is used alone; if both are empty, the bytes stay unchanged.
    if (timeSize == 0 || randomSize == 0) {
        const char* key = timeSize ? timeKey : randomKey;
        const qsizetype keySize = timeSize ? timeSize : randomSize;
        for (qsizetype i = 0, k = 0; keySize && i < size; ++i) {
            bytes[i] = char(bytes[i] ^ key[k]);
            if (++k == keySize)
                k = 0;
        }
        return;
    }
    for (qsizetype i = 0, t = 0, r = 0; i < size; ++i) {
        bytes[i] = char(bytes[i] ^ timeKey[t] ^ randomKey[r]);
        if (++t == timeSize)
            t = 0;
        if (++r == randomSize)
            r = 0;
    }
}

QByteArray FlattenPasswordRecord(const TPasswordRecord& record) {
    QByteArray flat(kPasswordRecordSize, '\0');
    const QByteArray name = Utf8Prefix(record.Name, kPasswordRecordNameSize);
    std::copy(name.begin(), name.end(), flat.begin());
    auto put32 = [&flat](int at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            flat[at + i] = char((value >> (8 * i)) & 0xFF);
    };
    // Written little-endian whatever the host, with a negative Level in two's complement. Example:
    // Level 2 gives bytes 02 00 00 00 at offset 100. Bytes 110-191 stay zero from construction.
    put32(100, std::uint32_t(record.Level));
    put32(104, record.Handle);
    flat[108] = char(record.Kind);
    flat[109] = char(record.State);
    return flat;
}

} // namespace kv
