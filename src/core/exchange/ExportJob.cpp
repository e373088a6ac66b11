/*
 * Decides where and how an export file is written, and writes it. It gives each format its
 * extension and proposed name, checks that a typed path names a file in an existing folder, and
 * clamps typed print margins. WriteExportFile opens a TExportFile, hands it to the format's writer
 * and commits it only when the writer finished. The printout has no extension and no file writer,
 * so WriteExportFile reports it as cancelled.
 */
#include "core/exchange/ExportJob.h"

#include "core/exchange/CsvExport.h"
#include "core/exchange/ExportFile.h"
#include "core/settings/NewAccount.h"

#include <QFileInfo>

#include <algorithm>

namespace kv {

QString ExportExtension(TExportFormat format) {
    switch (format) {
    case efHtml:
        return QStringLiteral(".html");
    case efText:
        return QStringLiteral(".txt");
    case efCsv:
        return QStringLiteral(".csv");
    case efPrint:
        break;
    }
    return QString();
}

QString DefaultExportFile(const QString& documentsFolder, const QString& accountName, TExportFormat format) {
    QString folder = documentsFolder;
    // An empty folder adds no slash, so the proposed name is then relative, e.g. "Korvane export
    // (Main).html".
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("Korvane export (") + accountName + QLatin1Char(')') + ExportExtension(format);
}

bool IsValidExportPath(const QString& path) {
    if (!IsValidFolderPath(path) || path.endsWith(QLatin1Char('/')))
        return false;
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (info.isDir())
        return false;
    // The parent folder must already exist, because nothing here creates folders.
    return QFileInfo(info.absolutePath()).isDir();
}

int ClampMargin(const QString& text) {
    bool ok = false;
    // toLongLong fails on an empty box, on text that is not a number and on a number too big for
    // qlonglong, and each of these gives the minimum: " 70 " gives 50, "2" gives 4, "abc" gives 4.
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok)
        return kMinPrintMargin;
    return int(std::clamp<qlonglong>(value, kMinPrintMargin, kMaxPrintMargin));
}

TExportResult WriteExportFile(const TExportSource& source, const TExportFileJob& job, QString* error) {
    TExportFile file;
    if (!file.Open(job.Path)) {
        if (error)
            *error = file.Error();
        return erFailed;
    }
    bool complete = false;
    switch (job.Format) {
    case efHtml:
        complete = WriteHtmlExport(source, job.Html, file);
        break;
    case efText:
        complete = WriteTextExport(source, job.LineEnd, file);
        break;
    case efCsv:
        complete = WriteCsvExport(source, job.Delimiter, file);
        break;
    case efPrint:
        break;
    }
    // A cancel from Progress, or efPrint, leaves complete false, and Abort drops the temporary
    // file so no partial export remains.
    if (!complete) {
        file.Abort();
        return erCancelled;
    }
    // Commit writes what is still buffered and renames the file, so a write error during the
    // export only shows up here.
    if (!file.Commit()) {
        if (error)
            *error = file.Error();
        return erFailed;
    }
    return erWritten;
}

} // namespace kv
