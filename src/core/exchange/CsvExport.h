#pragma once

#include "core/exchange/ExportContent.h"
#include "core/exchange/ExportFile.h"

#include <QByteArray>

namespace kv {

// The delimiters the CSV export offers; the first is the default.
inline constexpr char kCsvDelimiters[] = {';', ',', '.'};
bool IsCsvDelimiter(char delimiter);

// The number of type cells a group's types line holds: up to the second field of type 0 (so a
// group without a Login field shows one extra "0"), but never fewer than the group's fields, so
// a group with two Login fields keeps the types of the fields after them.
int CsvTypeCellCount(const TGroupFields& fields);

// The exchange file that the CSV import reads again: every selected item in tree order with its
// detail lines, then the attached files of the written records in Base64. Every value is
// escaped; lines end with CR LF.
bool WriteCsvExport(const TExportSource& source, char delimiter, TExportOutput& output);

} // namespace kv
