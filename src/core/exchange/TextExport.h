#pragma once

#include "core/exchange/ExportContent.h"
#include "core/exchange/ExportFile.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace kv {

// The line ends the text export offers.
enum TLineEnd { leWindows, leUnix, leMac };
QByteArray LineEndBytes(TLineEnd lineEnd);

// The lines of the text form, in order, without line ends: the head, then per item its name
// and, for a record, its fields, comment and dates, each item followed by an empty line. A value
// of several lines continues on the next lines under the column after its label. The printout
// draws the same lines. False when the progress callback stopped it.
bool ForEachTextLine(const TExportSource& source, const std::function<void(const QString& line)>& line);

// The text file: every line followed by the chosen line end.
bool WriteTextExport(const TExportSource& source, TLineEnd lineEnd, TExportOutput& output);

} // namespace kv
