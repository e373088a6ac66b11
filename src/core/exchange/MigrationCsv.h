#pragma once

#include <QByteArray>
#include <QList>

namespace kv {

// The rows of a comma-separated export: cells quoted with double quotes where needed, a doubled
// quote inside quotes for a quote, line breaks inside quotes kept, rows ended by LF or CR LF.
// Refuses (TMigrationError) an unclosed quote, text after a closing quote, a cell longer than
// kMaxMigrationValueLength, a row of more than kMaxMigrationFieldsPerEntry cells and more rows
// than kMaxMigrationEntries. Empty lines are skipped. `data` is UTF-8 without a BOM.
QList<QList<QByteArray>> ReadMigrationCsv(const QByteArray& data);

} // namespace kv
