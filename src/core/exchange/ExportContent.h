#pragma once

#include "core/exchange/ExportSelection.h"
#include "core/exchange/ExportTexts.h"
#include "core/tree/Tree.h"

#include <QByteArray>
#include <QDate>
#include <QLocale>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace kv {

// What every export format reads: the account's tree, the selection and the texts around it.
struct TExportSource {
    const TKVTree& Tree;
    const TExportSelection& Selection;
    QString AccountName;
    TExportTexts Texts;
    // The moment an expiry date is compared with (a day number).
    double Now = 0;
    // Dates of the readable formats are written in this locale's short date format.
    QLocale Locale;
    // The content of an attached file (CSV only); `found` false when it is missing.
    std::function<QByteArray(const QByteArray& fileName, const QByteArray& id, bool& found)> AttachmentContent;
    // Told how many of the items are written; false stops the export.
    std::function<bool(int done, int total)> Progress;

    bool Continue(int done, int total) const { return !Progress || Progress(done, total); }
};

// The readable formats (HTML, text, print) write the first ten fields of a record.
inline constexpr int kReadableFieldCount = 10;
// Their indentation: per level of the selection tree.
inline constexpr int kIndentSpaces = 4;
inline constexpr int kIndentEntities = 8;

// The calendar day of a day number.
QDate ExportDate(double day);
// A date as the readable formats write it, or empty when it is absent (0, or in the year 1899).
QString ReadableDate(double day, const QLocale& locale);
// True when a date counts as present.
bool ExportDatePresent(double day);

struct TReadableField {
    QString Name;
    QString Value; // a File value is its file name
    std::uint8_t Type = ftText;
};

// A record as the readable formats show it. Its values are wiped when it goes away.
struct TReadableRecord {
    QString Name;
    std::vector<TReadableField> Fields; // the first ten fields that hold a value
    QString Comment;
    QString ExpireDate; // empty when absent
    bool ExpireDatePassed = false;
    QString LastChanged; // empty when absent

    TReadableRecord() = default;
    ~TReadableRecord();
    TReadableRecord(const TReadableRecord&) = delete;
    TReadableRecord& operator=(const TReadableRecord&) = delete;
};

void ReadRecord(const TExportSource& source, TNodeId record, TReadableRecord& result);

// Splits a value at its line breaks (CR LF, a lone CR or a lone LF).
QStringList SplitLines(const QString& value);

} // namespace kv
