/*
 * Turns a record of the tree into plain text for export: field values as UTF-8 strings, attached
 * files shown by their file name, and dates in the locale's short format. Day numbers are read
 * without any time-zone conversion. TReadableRecord wipes its field values when it is destroyed.
 */
#include "core/exchange/ExportContent.h"

#include "core/util/SecureMemory.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace kv {

QDate ExportDate(double day) {
    // The whole days count from 30 December 1899; the fraction is the time of day. Taken without
    // a time-zone conversion, which would cost more than the rest of a record's export.
    return QDate(1899, 12, 30).addDays(qint64(std::trunc(day)));
}

// Day 0, and any day number that lands in 1899, counts as no date.
bool ExportDatePresent(double day) {
    return day != 0 && ExportDate(day).year() != 1899;
}

QString ReadableDate(double day, const QLocale& locale) {
    if (!ExportDatePresent(day))
        return QString();
    return locale.toString(ExportDate(day), QLocale::ShortFormat);
}

// Field values can hold secrets, so each one is wiped before the memory is freed.
TReadableRecord::~TReadableRecord() {
    for (TReadableField& field : Fields)
        WipeText(field.Value);
}

void ReadRecord(const TExportSource& source, TNodeId record, TReadableRecord& result) {
    const TKVTree& tree = source.Tree;
    const TUnmaskedEntry entry = tree.Entry(record);
    const TGroupFields& fields = tree.GroupFields(record);
    result.Name = QString::fromUtf8(entry->Name);
    // Only the first kReadableFieldCount fields are read, and empty values are left out, so the
    // order of Fields follows the field order but not the field indices.
    for (int i = 0; i < kReadableFieldCount; ++i) {
        const QByteArray& value = entry->Fields[size_t(i)];
        if (value.isEmpty())
            continue;
        TReadableField field;
        field.Name = QString::fromUtf8(fields.Names[size_t(i)]);
        field.Type = entry->FieldTypes[size_t(i)];
        if (field.Type == ftFile) {
            // A File value that does not split into a valid reference is shown as it is.
            const TAttachmentRef ref = SplitAttachmentValue(value);
            field.Value = QString::fromUtf8(ref.Valid ? ref.FileName : value);
        } else {
            field.Value = QString::fromUtf8(value);
        }
        result.Fields.push_back(std::move(field));
    }
    result.Comment = QString::fromUtf8(entry->Comment);
    result.ExpireDate = ReadableDate(entry->ExpireDate, source.Locale);
    // The comparison uses the raw day number, fraction included, and only when an expiry date is
    // shown.
    result.ExpireDatePassed = !result.ExpireDate.isEmpty() && source.Now > entry->ExpireDate;
    result.LastChanged = ReadableDate(entry->LastChanged, source.Locale);
}

QStringList SplitLines(const QString& value) {
    // A value without CR or LF is returned as one line, without running the regular expression.
    if (!value.contains(QLatin1Char('\r')) && !value.contains(QLatin1Char('\n')))
        return {value};
    // CR LF comes before CR in the pattern, so the pair counts as one break.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    return value.split(breaks);
}

} // namespace kv
