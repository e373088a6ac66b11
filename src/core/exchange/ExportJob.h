#pragma once

#include "core/exchange/ExportContent.h"
#include "core/exchange/HtmlExport.h"
#include "core/exchange/TextExport.h"

#include <QString>

namespace kv {

// What the export writes: the three file formats and the printout.
enum TExportFormat { efHtml, efText, efCsv, efPrint };

// ".html", ".txt", ".csv" (empty for the printout).
QString ExportExtension(TExportFormat format);
// The proposed file: the documents folder (ending in "/"), "Korvane export (" + account name +
// ")" and the format's extension.
QString DefaultExportFile(const QString& documentsFolder, const QString& accountName, TExportFormat format);
// A path the export may write: absolute, no control characters, naming a file (not a folder)
// inside an existing folder.
bool IsValidExportPath(const QString& path);

// The printout's margins in millimetres, each from 4 to 50.
struct TPrintMargins {
    int Top = 20;
    int Left = 20;
    int Right = 15;
    int Bottom = 20;
};
inline constexpr int kMinPrintMargin = 4;
inline constexpr int kMaxPrintMargin = 50;
// A margin as typed: out of range set to the nearest bound, an empty or unreadable box to 4.
int ClampMargin(const QString& text);
// Printer font sizes the print page accepts.
inline constexpr int kPrintFontMinSize = 8;
inline constexpr int kPrintFontMaxSize = 20;

// One export into a file.
struct TExportFileJob {
    TExportFormat Format = efHtml;
    QString Path;
    THtmlStyle Html;
    TLineEnd LineEnd = leWindows;
    char Delimiter = ';';
};

// The result of writing an export file.
enum TExportResult { erWritten, erCancelled, erFailed };

// Writes the selection into the job's file (a new file of mode 0600 that takes the name only
// when complete). On failure `error` holds "Can't create file " + path or the writer's error.
TExportResult WriteExportFile(const TExportSource& source, const TExportFileJob& job, QString* error = nullptr);

} // namespace kv
