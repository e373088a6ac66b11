/*
 * Adds a CSV file in this program's export format to an account opened for writing. The file is
 * read into a buffer wiped on exit, ImportCsv adds its groups to the tree, and the account is
 * saved once; when the import fails, its reasons become the esRefused message.
 */
#include "commands/ImportCsvCommand.h"

#include "commands/CliCommands.h"
#include "commands/CliCommon.h"
#include "commands/CliSession.h"
#include "core/exchange/CsvImport.h"
#include "core/settings/Language.h"
#include "core/tree/Payload.h"
#include "core/util/SecureMemory.h"

#include <QFile>

namespace kv::cli {

int TImportCsvCommand::Run(const QStringList& arguments) {
    const QString usage = CommandUsage(QStringLiteral("import-csv"));
    const TArguments args(arguments, {QString::fromLatin1(kWaitOption)}, {}, usage);
    if (args.Positional().size() != 2)
        Fail(esUsage, usage);
    QFile in(args.Positional()[1]);
    if (!in.open(QIODevice::ReadOnly))
        Fail(esFileUnusable, QStringLiteral("Can't open file ") + args.Positional()[1]);
    QByteArray data;
    const TWipeOnExit wipe(data);
    // A file over kMaxCsvImportFileSize and a failed read both give the same "too large" message.
    if (in.size() > kMaxCsvImportFileSize || !ReadCsvImportFile(in, data))
        Fail(esRefused, GetText(QStringLiteral("Global"), QStringLiteral("msgImportCSVTooLarge")));
    TYesQuestions questions;
    TCliSession session(args.Positional()[0], TAccountUse::Writing(WaitSeconds(args)), questions);
    const TCsvImportResult result = ImportCsv(session.Tree(), session.StoreKey(), data, TrashCaption());
    // The reasons are the translated error keys plus any store error; with neither, a generic
    // message is used.
    if (!result.Imported) {
        QStringList reasons;
        for (const QString& key : result.ErrorKeys)
            reasons << GetText(QStringLiteral("Global"), key);
        if (!result.StoreError.isEmpty())
            reasons << result.StoreError;
        Fail(esRefused, reasons.isEmpty() ? QStringLiteral("the file is not a CSV file of this program")
                                          : reasons.join(QLatin1Char('\n')));
    }
    // A failed save ends with esFileUnusable and the last save error.
    if (!session.Session().Saver().SaveNow(true))
        Fail(esFileUnusable, session.Session().LastSaveError());
    PrintLine(QStringLiteral("imported %1 groups, %2 folders, %3 records, %4 attached files")
                  .arg(result.Groups)
                  .arg(result.Folders)
                  .arg(result.Records)
                  .arg(result.Files));
    return esSuccess;
}

} // namespace kv::cli
