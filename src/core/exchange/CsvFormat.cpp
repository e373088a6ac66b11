/*
 * Turns field values into CSV cells and back again: EscapeCsvValue and UnescapeCsvValue form a
 * reversible pair that keeps quotes and line breaks out of cells, and the remaining functions
 * split a line into its quoted cells and write or read dates, booleans and attached-file Base64.
 * The escape words are first swapped for protected forms built from one shared control-byte
 * prefix, so that text which already holds an escape word comes back unchanged.
 */
#include "core/exchange/CsvFormat.h"

#include "core/tree/RecordModel.h"

#include <QDate>

#include <cmath>

namespace kv {
namespace {

const QByteArray kProtectHead = QByteArray::fromRawData("\x07\x0B\x03\x03\x07\x07\x0B", 7);

// Every protected form is the shared prefix, then the word wrapped in "%%*" and "*%%".
QByteArray Protected(const char* word) {
    return kProtectHead + "%%*" + word + "*%%";
}

// The protected forms of the escape words, so that a value holding one of them literally
// survives the round trip.
const QByteArray& ProtectedLineBreak() {
    // Built once on first use and shared by both escaping directions.
    static const QByteArray text = Protected("lnbreak");
    return text;
}
const QByteArray& ProtectedQuote() {
    static const QByteArray text = Protected("quot");
    return text;
}
const QByteArray& ProtectedMoveHome() {
    static const QByteArray text = Protected("movehome");
    return text;
}

} // namespace

// Literal escape words are protected before any quote or break is escaped, so the escapes added
// below are never protected by mistake. For example, a"b CR LF c becomes a&quot;b&linebreak;c.
QByteArray EscapeCsvValue(const QByteArray& value) {
    QByteArray text = value;
    text.replace("&linebreak;", ProtectedLineBreak());
    text.replace("&quot;", ProtectedQuote());
    text.replace("&movehome", ProtectedMoveHome());
    text.replace("\"", "&quot;");
    // CR LF is replaced before a lone CR, so the pair becomes one "&linebreak;" rather than one
    // followed by "&movehome".
    text.replace("\r\n", "&linebreak;");
    text.replace("\r", "&linebreak;");
    text.replace("\n", "&movehome");
    return text;
}

QByteArray UnescapeCsvValue(const QByteArray& cell) {
    // Most cells hold no escape word at all.
    if (!cell.contains('&') && !cell.contains('\x07'))
        return cell;
    // Runs in the reverse order of EscapeCsvValue: the escape words become text first, then the
    // protected forms turn back into literal escape words, which are not decoded again.
    QByteArray text = cell;
    text.replace("&movehome", "\n");
    text.replace("&quot;", "\"");
    text.replace("&linebreak;", "\r\n");
    text.replace(ProtectedLineBreak(), "&linebreak;");
    text.replace(ProtectedQuote(), "&quot;");
    text.replace(ProtectedMoveHome(), "&movehome");
    return text;
}

QByteArray ExchangeBase64(const QByteArray& content) {
    // An empty content is written as four characters so that it still passes the length check in
    // ParseExchangeBase64.
    if (content.isEmpty())
        return QByteArrayLiteral("A===");
    return content.toBase64();
}

std::optional<QByteArray> ParseExchangeBase64(const QByteArray& cell) {
    if (cell.size() < 4 || cell.size() % 4 != 0)
        return std::nullopt;
    // Only the character set is checked; "=" is accepted in any position.
    for (const char c : cell)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/' ||
              c == '='))
            return std::nullopt;
    return QByteArray::fromBase64(cell);
}

QList<QByteArray> CsvCells(const QByteArray& line) {
    QList<QByteArray> cells;
    qsizetype open = line.indexOf('"');
    // Each cell runs from one quote to the next, and whatever lies between cells (the delimiter)
    // is skipped. For example, "a";"b" gives a and b, and an unclosed final quote drops that last
    // cell.
    while (open >= 0) {
        const qsizetype close = line.indexOf('"', open + 1);
        if (close < 0)
            break;
        cells.append(line.mid(open + 1, close - open - 1));
        open = line.indexOf('"', close + 1);
    }
    return cells;
}

bool IsCsvItemLine(const QByteArray& line) {
    return line.size() > 2 && line[0] == '"' && (line[1] == '0' || line[1] == '1' || line[1] == '2');
}

// Day numbers count whole days from 30 December 1899; taken without a time-zone conversion,
// which would cost more than the rest of a record.
const QDate kDayZero(1899, 12, 30);

QByteArray CsvDate(double dayNumber) {
    // The fraction, which is the time of day, is dropped. Day 1 gives 31.12.1899, which is written
    // as an empty cell because its year is 1899.
    const QDate date = kDayZero.addDays(qint64(std::trunc(dayNumber)));
    if (dayNumber == 0 || date.year() == 1899)
        return {};
    return date.toString(QStringLiteral("dd.MM.yyyy")).toLatin1();
}

std::optional<double> ParseCsvDate(const QByteArray& cell) {
    const QByteArray text = cell.trimmed();
    if (text.isEmpty())
        return 0.0;
    // "d.m.yyyy" with one or two digits for day and month.
    const QList<QByteArray> parts = text.split('.');
    // For example, "1.1.1900" passes this check and reads as day 2.
    if (parts.size() != 3 || parts[0].size() > 2 || parts[1].size() > 2 || parts[2].size() != 4)
        return std::nullopt;
    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = !parts[i].isEmpty();
        for (const char c : parts[i])
            ok = ok && c >= '0' && c <= '9';
        if (!ok)
            return std::nullopt;
        numbers[i] = parts[i].toInt();
    }
    const QDate date(numbers[2], numbers[1], numbers[0]);
    if (!date.isValid())
        return std::nullopt;
    return double(kDayZero.daysTo(date));
}

std::optional<bool> ParseCsvBool(const QByteArray& cell) {
    // Surrounding spaces and case are ignored, so " TRUE " reads as true and "-1" as true.
    const QByteArray text = cell.trimmed().toLower();
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return value != 0;
}

} // namespace kv
