#pragma once

#include "core/exchange/ExportContent.h"
#include "core/exchange/ExportJob.h"

#include <QFont>
#include <QString>

class QPrinter;

namespace kv {

// How the export is printed: the printer font and the margins of every page.
struct TPrintSettings {
    QFont Font;
    TPrintMargins Margins;
};

// The document name of a printout.
inline constexpr char kPrintDocumentName[] = "Korvane export ";

// Prints the text form of the export line by line on `printer` (already set up): the margins in
// millimetres, the printer font for every line, a new page when the next line does not fit; a
// line wider than the page continues on the next line. False when the printer could not start
// or the progress callback stopped it.
bool PrintExport(QPrinter& printer, const TExportSource& source, const TPrintSettings& settings);

// Prints into a PDF file through Qt's PDF printer, for desktops without a printer. The file is
// private (mode 0600) from its first byte and takes its name only when the printout is complete.
// False with `error` set when it could not be written.
bool PrintExportToPdf(const QString& path, const TExportSource& source, const TPrintSettings& settings,
                      QString* error = nullptr);

} // namespace kv
