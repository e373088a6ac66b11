/*
 * Splits comma-separated bytes into rows of cells in one pass, tracking the current cell, the
 * current row and the line number. The addCell and endRow lambdas close a cell or a row and
 * enforce the field and entry limits. A quoted cell is read by an inner loop that turns doubled
 * quotes into one quote and counts the line breaks inside it. Errors name the line where the cell
 * at fault began.
 */
#include "core/exchange/MigrationCsv.h"

#include "core/exchange/MigrationSource.h"

namespace kv {
namespace {

QString LineText(int line) {
    return QString::number(line);
}

} // namespace

QList<QList<QByteArray>> ReadMigrationCsv(const QByteArray& data) {
    QList<QList<QByteArray>> rows;
    QList<QByteArray> row;
    QByteArray cell;
    int line = 1;
    qsizetype at = 0;
    const qsizetype size = data.size();
    bool rowHasText = false;
    const auto addCell = [&] {
        if (row.size() >= kMaxMigrationFieldsPerEntry)
            throw TMigrationError("msgMigrationTooManyFields", LineText(line));
        row.append(cell);
        cell.clear();
    };
    const auto endRow = [&] {
        addCell();
        // A line with nothing on it is no row.
        if (rowHasText || row.size() > 1) {
            if (rows.size() >= kMaxMigrationEntries)
                throw TMigrationError("msgMigrationTooManyEntries");
            rows.append(row);
        }
        row.clear();
        rowHasText = false;
    };
    while (at < size) {
        const char c = data[at];
        // A quote opens a quoted cell only at the start of a cell; a quote in the middle of a cell
        // is refused in the last branch below.
        if (c == '"' && cell.isEmpty()) {
            // A quoted cell runs to the quote that is not doubled.
            const int startLine = line;
            ++at;
            for (;;) {
                if (at >= size)
                    throw TMigrationError("msgMigrationBadQuoting", LineText(startLine));
                const char q = data[at];
                if (q == '"') {
                    if (at + 1 < size && data[at + 1] == '"') {
                        cell.append('"');
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                if (q == '\n')
                    ++line;
                if (cell.size() >= kMaxMigrationValueLength)
                    throw TMigrationError("msgMigrationValueTooLong", LineText(startLine));
                cell.append(q);
                ++at;
            }
            // This keeps a line holding only "" as a row with one empty cell.
            rowHasText = true;
            // Only a separator or the end of the row may follow a closing quote.
            if (at < size && data[at] != ',' && data[at] != '\n' && data[at] != '\r')
                throw TMigrationError("msgMigrationBadQuoting", LineText(line));
            // At the end of the data the cell stays open, and the endRow after the loop closes it.
            if (at >= size)
                break;
            continue;
        }
        if (c == ',') {
            addCell();
            rowHasText = true;
            ++at;
        } else if (c == '\n' || c == '\r') {
            endRow();
            // CR LF counts as one line break; a lone CR or a lone LF also ends a row.
            at += (c == '\r' && at + 1 < size && data[at + 1] == '\n') ? 2 : 1;
            ++line;
        } else {
            if (c == '"')
                throw TMigrationError("msgMigrationBadQuoting", LineText(line));
            if (cell.size() >= kMaxMigrationValueLength)
                throw TMigrationError("msgMigrationValueTooLong", LineText(line));
            cell.append(c);
            rowHasText = true;
            ++at;
        }
    }
    // Data that does not end in a line break leaves its last row open. For example, "a,b" leaves
    // row ["a"] and cell "b", which are closed here.
    if (!cell.isEmpty() || !row.isEmpty() || rowHasText)
        endRow();
    return rows;
}

} // namespace kv
