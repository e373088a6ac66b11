/*
 * Imports another password manager's export as one new group. Run resolves --from to a format,
 * reads the input file into a buffer that is wiped on exit and parses it before the account is
 * opened. A parse error therefore ends the command before any account file is touched. The
 * migration is planned and then applied to the tree, the account is saved once, and the plan's
 * losses and the counts are printed.
 */
#include "commands/ImportCommand.h"

#include "commands/CliCommands.h"
#include "commands/CliCommon.h"
#include "commands/CliSession.h"
#include "core/exchange/MigrationImport.h"
#include "core/exchange/MigrationTexts.h"
#include "core/util/SecureMemory.h"

#include <QFile>

namespace kv::cli {

// For each format, its name plus a description built from the part after the last '-',
// upper-cased, e.g. a name ending in "-csv" shows "CSV".
QStringList TImportCommand::Values() {
    QList<QPair<QString, QString>> formats;
    for (int f = 0; f < kMigrationFormatCount; ++f) {
        const QString name = MigrationFormatName(TMigrationFormat(f));
        formats.append({name, QStringLiteral("the %1 export of %2")
                                  .arg(name.section(QLatin1Char('-'), -1).toUpper(),
                                       QString::fromUtf8(MigrationSourceName(TMigrationFormat(f))))});
    }
    return ValueLines(QStringLiteral("FORMAT"), formats);
}

int TImportCommand::Run(const QStringList& arguments) {
    const QString usage = CommandUsage(QStringLiteral("import"));
    const QString from = QStringLiteral("--from");
    const TArguments args(arguments, {from, QString::fromLatin1(kWaitOption)}, {}, usage);
    const std::optional<QString> formatName = args.Value(from);
    if (args.Positional().size() != 2 || !formatName)
        Fail(esUsage, usage);
    // An unknown --from value lists every format name that is accepted.
    const std::optional<TMigrationFormat> format = MigrationFormatFromName(*formatName);
    if (!format) {
        QStringList names;
        for (int f = 0; f < kMigrationFormatCount; ++f)
            names << MigrationFormatName(TMigrationFormat(f));
        Fail(esUsage, QStringLiteral("--from takes one of: ") + names.join(QStringLiteral(", ")));
    }
    QFile in(args.Positional()[1]);
    if (!in.open(QIODevice::ReadOnly))
        Fail(esFileUnusable, QStringLiteral("Can't open file ") + args.Positional()[1]);
    // Larger files are refused without reading them whole.
    if (in.size() > kMaxMigrationFileSize)
        Fail(esRefused, MigrationErrorText(TMigrationError("msgMigrationFileTooLarge")));
    // The size check above comes first, and this read is bounded by the same limit.
    QByteArray data = in.read(kMaxMigrationFileSize + 1);
    const TWipeOnExit wipe(data);
    std::optional<TMigrationSource> source;
    // Parse errors end the command with esRefused and their text, before the account is opened.
    try {
        source.emplace(ReadMigrationSource(*format, data));
    } catch (const TMigrationError& error) {
        Fail(esRefused, MigrationErrorText(error));
    }
    TYesQuestions questions;
    TCliSession session(args.Positional()[0], TAccountUse::Writing(WaitSeconds(args)), questions);
    const TMigrationNames names = MigrationNames();
    // The plan supplies both the losses and the group name printed below.
    const TMigrationPlan plan = PlanMigration(session.Tree(), *source, names);
    TMigrationResult result;
    try {
        // Any std::exception thrown while the migration is applied ends the command with
        // esRefused.
        result = ApplyMigration(session.Tree(), *source, plan, names);
    } catch (const std::exception& failure) {
        Fail(esRefused, QString::fromUtf8(failure.what()));
    }
    // Saved once, after the whole migration; a failed save ends with esFileUnusable and the last
    // save error.
    if (!session.Session().Saver().SaveNow(true))
        Fail(esFileUnusable, session.Session().LastSaveError());
    // Losses go to standard error, and only after a successful save.
    for (const QString& line : MigrationLossLines(plan.Losses))
        PrintWarning(TerminalText(line));
    PrintLine(QStringLiteral("imported into group \"%1\": %2 folders, %3 records")
                  .arg(TerminalText(plan.Group.Name))
                  .arg(result.Folders)
                  .arg(result.Records));
    return esSuccess;
}

} // namespace kv::cli
