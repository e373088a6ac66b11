/*
 * Prints the export's text lines onto a QPrinter, or into a PDF file. PrintExport sets the
 * document name and page margins, then draws each line from ForEachTextLine at the top of the
 * printable area. FittingPieces splits a line into pieces that fit the page width. A new page
 * starts when the next piece would pass the bottom. PrintExportToPdf sends the same printout into
 * a private temporary file, and the file is committed only after printing succeeds.
 */
#include "gui/exchange/ExportPrinting.h"

#include "core/exchange/PrivateTempFile.h"
#include "core/exchange/TextExport.h"
#include "core/util/SecureMemory.h"

#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>

namespace kv {
namespace {

// The pieces of `line` that fit into `width`, broken at blanks where possible.
QStringList FittingPieces(const QString& line, const QFontMetricsF& metrics, qreal width) {
    QStringList pieces;
    QString rest = line;
    // Each pass cuts one piece off the front of rest. fit starts one short of the whole text and
    // shrinks while it is above 1 and the text up to fit is still too wide.
    while (!rest.isEmpty() && metrics.horizontalAdvance(rest) > width) {
        qsizetype fit = rest.size() - 1;
        while (fit > 1 && metrics.horizontalAdvance(rest.left(fit)) > width)
            --fit;
        // Example: exactly ten characters fit and the line is "hello world again". fit shrinks to
        // 10 ("hello worl"), and the last blank at or before index 9 is at 5, so the piece is
        // "hello " with its blank. "world again" is then cut into "world " and "again".
        const qsizetype blank = rest.lastIndexOf(QLatin1Char(' '), fit - 1);
        // A blank at index 0 is not used, since it would leave a piece holding only that blank.
        if (blank > 0)
            fit = blank + 1;
        pieces << rest.left(fit);
        rest = rest.mid(fit);
    }
    // The part that already fits is the last piece. An empty line still yields one empty piece, so
    // it takes up one line of height on the page.
    pieces << rest;
    return pieces;
}

} // namespace

bool PrintExport(QPrinter& printer, const TExportSource& source, const TPrintSettings& settings) {
    const TPrintMargins& m = settings.Margins;
    printer.setDocName(QLatin1String(kPrintDocumentName));
    printer.setPageMargins(QMarginsF(m.Left, m.Top, m.Right, m.Bottom), QPageLayout::Millimeter);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The font is tied to the printer device, so its point size is measured at the printer's
    // resolution and not the screen's.
    painter.setFont(QFont(settings.Font, painter.device()));
    const QFontMetricsF metrics(painter.font(), painter.device());
    const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
    const qreal width = page.width();
    const qreal height = page.height();
    const qreal step = metrics.lineSpacing();
    qreal y = 0;
    const bool complete = ForEachTextLine(source, [&](const QString& line) {
        QStringList pieces = FittingPieces(line, metrics, width);
        for (QString& piece : pieces) {
            // The y > 0 test puts at least one piece on every page, even when a single line is
            // taller than the page.
            if (y + step > height && y > 0) {
                printer.newPage();
                y = 0;
            }
            // drawText takes the baseline, so the piece is lowered by the ascent to keep its top
            // at y.
            painter.drawText(QPointF(0, y + metrics.ascent()), piece);
            y += step;
            // Each piece is wiped once it has been drawn.
            WipeText(piece);
        }
    });
    painter.end();
    return complete;
}

bool PrintExportToPdf(const QString& path, const TExportSource& source, const TPrintSettings& settings,
                      QString* error) {
    TPrivateTempFile file;
    if (!file.Create(path)) {
        if (error)
            *error = file.Error();
        return false;
    }
    {
        // This block ends the printer's life before Commit runs, and the file is only committed
        // after the whole printout is written.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file.Path());
        if (!PrintExport(printer, source, settings)) {
            if (error)
                *error = QStringLiteral("Can't create file ") + path;
            return false;
        }
    }
    if (!file.Commit()) {
        if (error)
            *error = file.Error();
        return false;
    }
    return true;
}

} // namespace kv
