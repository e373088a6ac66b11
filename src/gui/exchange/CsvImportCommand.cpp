/*
 * Runs the CSV import command. It asks for a file, starting in the documents folder, and reads it
 * into a buffer that is wiped when the function returns. It passes the buffer to ImportCsv behind
 * a wait window, then shows every refusal key and any store error. It returns whether anything was
 * imported.
 */
#include "gui/exchange/CsvImportCommand.h"

#include "core/settings/Folders.h"
#include "core/settings/Language.h"
#include "core/util/SecureMemory.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/QXFileDialogs.h"

#include <QFile>

namespace kv {
namespace {

QString MainText(const char* key) {
    return GetText(QStringLiteral("frmMain"), QLatin1String(key));
}

} // namespace

bool RunCsvImport(QWidget* parent, TKVTree& tree, const TStoreKey& key, const TFolders& folders,
                  const QByteArray& trashName) {
    const QString filter = MainText("stropndlgCSVFilter") + QStringLiteral(";;") +
                           GetText(QStringLiteral("frmMain"), QStringLiteral("strAllFiles")) + QStringLiteral(" (*)");
    const QString file = QXFileDialogs::OpenFile(parent, MainText("strdlgTitle"), folders.Documents, filter);
    if (file.isEmpty())
        return false;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        QXDialogs::Error(QStringLiteral("Can't open file ") + file, parent);
        return false;
    }
    // The file holds the exported secrets in the clear: its bytes are wiped after the import.
    QByteArray data;
    // Declared right after the buffer, so every return below wipes the plain-text contents, the
    // early error returns included.
    const TWipeOnExit wipe(data);
    // The size is checked before reading. An oversized file and a failed read both get the same
    // "too large" message.
    if (in.size() > kMaxCsvImportFileSize || !ReadCsvImportFile(in, data)) {
        QXDialogs::Error(GetText(QStringLiteral("Global"), QStringLiteral("msgImportCSVTooLarge")), parent);
        return false;
    }
    TCsvImportResult result;
    {
        const auto wait = QXDialogs::ShowWait(MainText("msgWaitingLoadFromCSV"), parent);
        result = ImportCsv(tree, key, data, trashName);
    }
    for (const QString& error : result.ErrorKeys)
        QXDialogs::Error(GetText(QStringLiteral("Global"), error), parent);
    // A store error is shown even when some rows were imported, so the result can be true after
    // error dialogs.
    if (!result.StoreError.isEmpty())
        QXDialogs::Error(result.StoreError, parent);
    return result.Imported;
}

} // namespace kv
