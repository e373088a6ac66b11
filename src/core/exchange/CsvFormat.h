#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

namespace kv {

// The CSV layout that export writes and import reads: quoted cells, one delimiter throughout,
// values escaped so that a cell never holds a double quote or a line break.

// Escapes a value for a cell (literal escape words are protected first, so they come back as
// they were).
QByteArray EscapeCsvValue(const QByteArray& value);
// Undoes EscapeCsvValue.
QByteArray UnescapeCsvValue(const QByteArray& cell);

// Base64 of an attached file in the file section: the standard alphabet with "=" padding; an
// empty content is written "A===" (a cell always holds a group of four).
QByteArray ExchangeBase64(const QByteArray& content);
// Reads a content cell back: at least 4 characters, a multiple of 4, Base64 characters only;
// nothing otherwise.
std::optional<QByteArray> ParseExchangeBase64(const QByteArray& cell);

// The quoted cells of a line, still escaped: the text between each pair of double quotes; a
// label before the first quote is not a cell.
QList<QByteArray> CsvCells(const QByteArray& line);

// A line is an item line when it starts with a double quote, is longer than two characters and
// its second character is the kind: '0' group, '1' folder, '2' record.
bool IsCsvItemLine(const QByteArray& line);

// A day number (days since 1899-12-30) as "dd.mm.yyyy"; 0 as an empty cell.
QByteArray CsvDate(double dayNumber);
// Reads "dd.mm.yyyy" (an empty cell is 0); nothing when it is not a date.
std::optional<double> ParseCsvDate(const QByteArray& cell);
// Booleans are written "-1" and "0"; any whole number reads (non-zero is true), as do "true"
// and "false" in any case.
std::optional<bool> ParseCsvBool(const QByteArray& cell);

} // namespace kv
