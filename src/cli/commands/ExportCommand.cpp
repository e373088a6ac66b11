/*
 * Exports an account to a CSV, HTML or text file. It parses the options, checks the target path
 * and its --replace rule, and only then opens the account for reading, which asks for the
 * password. It ticks the items chosen with --select, or keeps the selection as built, and passes
 * everything to WriteExportFile. The kFormats and kLineEnds tables feed both the parsing and the
 * help text. Attached file contents are fetched through a batch that is opened on the first
 * request only.
 */
#include "commands/ExportCommand.h"

#include "commands/CliCommands.h"
#include "commands/CliCommon.h"
#include "commands/CliSession.h"
#include "core/exchange/CsvExport.h"
#include "core/exchange/ExportJob.h"
#include "core/exchange/ExportSelection.h"
#include "core/exchange/ExportTexts.h"
#include "core/settings/Language.h"
#include "core/tree/AttachmentStore.h"
#include "core/tree/RecordModel.h"

#include <QFileInfo>
#include <QLocale>

#include <memory>
#include <optional>

namespace kv::cli {
namespace {

const QString kFormat = QStringLiteral("--format");
const QString kDelimiter = QStringLiteral("--delimiter");
const QString kLineEnd = QStringLiteral("--line-end");
const QString kSelect = QStringLiteral("--select");
const QString kReplace = QStringLiteral("--replace");

// The values of --format, --delimiter and --line-end: the parser and the help read the same tables.
const struct {
    const char* Name;
    TExportFormat Format;
    const char* Meaning;
} kFormats[] = {
    {"csv", efCsv, "the groups with their fields, as import-csv reads them back (attached files included)"},
    {"html", efHtml, "a web page for reading or printing"},
    {"txt", efText, "plain text for reading or printing"},
};

const struct {
    const char* Name;
    TLineEnd LineEnd;
    const char* Meaning;
} kLineEnds[] = {
    {"windows", leWindows, "CR LF (the default)"},
    {"unix", leUnix, "LF"},
    {"mac", leMac, "CR"},
};

// A missing --format is an empty optional, which compares unequal to every name, so the format is
// required and its absence is a usage error.
TExportFormat FormatOf(const std::optional<QString>& name) {
    for (const auto& format : kFormats)
        if (name == QLatin1String(format.Name))
            return format.Format;
    Fail(esUsage, QStringLiteral("--format takes csv, html or txt\n") + CommandUsage(QStringLiteral("export")));
}

// The match is exact and case-sensitive: "Unix" is refused.
TLineEnd LineEndOf(const QString& name) {
    for (const auto& lineEnd : kLineEnds)
        if (name == QLatin1String(lineEnd.Name))
            return lineEnd.LineEnd;
    Fail(esUsage, QStringLiteral("--line-end takes windows, unix or mac"));
}

} // namespace

QStringList TExportCommand::Values() {
    QList<QPair<QString, QString>> formats, delimiters, lineEnds;
    for (const auto& format : kFormats)
        formats.append({QLatin1String(format.Name), QLatin1String(format.Meaning)});
    // The first entry of kCsvDelimiters is labelled as the default in the help.
    for (const char delimiter : kCsvDelimiters)
        delimiters.append({QString(QLatin1Char(delimiter)),
                           delimiter == kCsvDelimiters[0] ? QStringLiteral("(the default)") : QString()});
    for (const auto& lineEnd : kLineEnds)
        lineEnds.append({QLatin1String(lineEnd.Name), QLatin1String(lineEnd.Meaning)});
    return ValueLines(QStringLiteral("--format"), formats) +
           ValueLines(QStringLiteral("--delimiter (csv only)"), delimiters) +
           ValueLines(QStringLiteral("--line-end (txt only)"), lineEnds);
}

int TExportCommand::Run(const QStringList& arguments) {
    const TArguments args(arguments, {kFormat, kDelimiter, kLineEnd, kSelect}, {kReplace});
    if (args.Positional().size() != 2)
        Fail(esUsage, CommandUsage(QStringLiteral("export")));
    TExportFileJob job;
    job.Format = FormatOf(args.Value(kFormat));
    if (const auto delimiter = args.Value(kDelimiter)) {
        // Accepted only with csv, only as a single character, and only when IsCsvDelimiter takes
        // its Latin-1 byte. All arguments are parsed before this point, so the order of --format
        // and --delimiter on the command line does not matter.
        if (job.Format != efCsv || delimiter->size() != 1 || !IsCsvDelimiter(delimiter->at(0).toLatin1()))
            Fail(esUsage, QStringLiteral("--delimiter takes \";\", \",\" or \".\" with --format csv"));
        job.Delimiter = delimiter->at(0).toLatin1();
    }
    if (const auto lineEnd = args.Value(kLineEnd)) {
        // Refused with csv or html; without the option the job keeps its own line end.
        if (job.Format != efText)
            Fail(esUsage, QStringLiteral("--line-end goes with --format txt"));
        job.LineEnd = LineEndOf(*lineEnd);
    }
    // Made absolute so the existence check, the messages and the write all use one path.
    job.Path = QFileInfo(args.Positional().at(1)).absoluteFilePath();
    if (!IsValidExportPath(job.Path))
        Fail(esUsage, QStringLiteral("\"%1\" is not a valid path for the exported file").arg(args.Positional().at(1)));
    // exists() follows links and is false for a dangling one, so the symlink test makes a dangling
    // link need --replace too.
    if ((QFileInfo::exists(job.Path) || QFileInfo(job.Path).isSymLink()) && !args.Flag(kReplace))
        Fail(esRefused, QStringLiteral("\"%1\" exists already; --replace replaces it").arg(job.Path));

    TYesQuestions questions;
    // A reading session takes no write lock; the password is asked for here, after every usage
    // check has passed.
    TCliSession session(args.Positional().first(), TAccountUse::Reading(), questions);
    const TKVTree& tree = session.Tree();
    TExportSelection selection(tree);
    const QStringList paths = args.All(kSelect);
    // With --select, everything is unticked first and only the named items are ticked back; an
    // unknown path ends the command as a refusal (3).
    if (!paths.isEmpty()) {
        selection.SetAll(false);
        for (const QString& path : paths) {
            const int index = selection.IndexOf(tree.FindPath(path.toUtf8()));
            if (index < 0)
                Fail(esRefused, QStringLiteral("no item at \"%1\"").arg(path));
            selection.SetTicked(index, true);
        }
    }
    // A separate English language object, read from the current language's folder, gives the
    // export texts and the refusal below in English.
    TLanguage english(Language()->Folder());
    english.SetDefaultLanguage(TLanguage::EnglishFile);
    english.SetCurrentLanguage(TLanguage::EnglishFile);
    if (selection.TickedCount() == 0)
        Fail(esRefused, ExportText(english, QStringLiteral("msgNothingSelect")));

    // The attachment store is opened once, and only when a CSV file carries attached files.
    std::unique_ptr<TAttachmentBatch> attachments;
    TExportSource source{
        tree, selection, session.Account().Name(), LoadExportTexts(english), NowDayNumber(), QLocale::system(), {}, {}};
    // The batch is created inside the first call and reused afterwards; the lambda captures
    // `attachments` and `session` by reference, and both live until WriteExportFile returns.
    source.AttachmentContent = [&](const QByteArray& fileName, const QByteArray& id, bool& found) {
        if (!attachments)
            attachments =
                std::make_unique<TAttachmentBatch>(session.Session().Tree().Attachments(), session.StoreKey());
        return attachments->Find(fileName, id, found);
    };
    QString error;
    // Any result other than erWritten ends the command (2) with the error text from
    // WriteExportFile.
    if (WriteExportFile(source, job, &error) != erWritten)
        Fail(esFileUnusable, error);
    return esSuccess;
}

} // namespace kv::cli
