#include "commands/OptionsCommand.h"

#include "commands/CliCommands.h"
#include "commands/CliCommon.h"
#include "commands/CliSession.h"
#include "core/settings/Folders.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/Options.h"
#include "core/storage/FileLock.h"

#include <QFileInfo>

namespace kv::cli {
namespace {

QString NameOf(const TOptionEntry& entry) {
    return entry.Section + QLatin1Char('/') + entry.Key;
}

// The stored option named "Section/Key" (any case); fails with a usage error when there is none.
TOptionEntry FindEntry(const TOptions& options, const QString& name) {
    for (const TOptionEntry& entry : options.Entries())
        if (NameOf(entry).compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return entry;
    Fail(esUsage, QStringLiteral("unknown option \"%1\"; \"korvex-cli options FILE.pwd\" lists them").arg(name));
}

} // namespace

int TOptionsCommand::Run(const QStringList& arguments) {
    const TArguments args(arguments,
                          {QStringLiteral("--get"), QStringLiteral("--set"), QString::fromLatin1(kWaitOption)}, {});
    const std::optional<QString> get = args.Value(QStringLiteral("--get"));
    const std::optional<QString> set = args.Value(QStringLiteral("--set"));
    if (args.Positional().size() != 1 || (get && set))
        Fail(esUsage, CommandUsage(QStringLiteral("options")));
    const QString file = args.Positional().first();
    if (!file.endsWith(QLatin1String(".pwd"), Qt::CaseInsensitive))
        Fail(esUsage, QStringLiteral("an account file's name ends in \".pwd\""));
    if (!QFileInfo(file).isFile())
        Fail(esFileUnusable, QStringLiteral("\"%1\" does not exist").arg(file));
    const QString settingsFile = file.left(file.size() - 4) + QStringLiteral(".ini");
    // A change holds the account's lock from reading the options to writing them, as every
    // writer of the account does, so two changes at once never drop one another.
    TFileLock lock;
    if (set)
        lock = LockAccountForWriting(file, WaitSeconds(args));

    const TFolders folders = TFolders::Detect();
    TGlobalOptions global(folders);
    global.Load(folders.GlobalSettingsFile());
    TOptions options(folders, global.DefaultLanguage);
    options.Load(settingsFile);

    if (get) {
        PrintLine(FindEntry(options, *get).Value);
        return esSuccess;
    }
    if (!set) {
        for (const TOptionEntry& entry : options.Entries())
            PrintLine(NameOf(entry) + QLatin1Char('=') + entry.Value);
        return esSuccess;
    }

    const qsizetype equals = set->indexOf(QLatin1Char('='));
    if (equals < 0)
        Fail(esUsage, QStringLiteral("--set takes SECTION/KEY=VALUE"));
    const TOptionEntry entry = FindEntry(options, set->left(equals));
    const QString value = set->mid(equals + 1).trimmed();

    // The value must read back as given: read the file with it the way the program will.
    // Every option is put in place first, so a new file keeps the order Save writes.
    TIniFile changed = options.Ini();
    for (const TOptionEntry& current : options.Entries())
        changed.WriteString(current.Section, current.Key, current.Value);
    changed.WriteString(entry.Section, entry.Key, value);
    TOptions updated(folders, global.DefaultLanguage);
    updated.LoadFrom(changed);
    if (updated.Rejected().contains(NameOf(entry)))
        Fail(esRefused, QStringLiteral("\"%1\" is not a valid value for %2").arg(value, NameOf(entry)));
    QString error;
    if (!updated.Save(settingsFile, &error))
        Fail(esFileUnusable, QStringLiteral("cannot write \"%1\": %2").arg(settingsFile, error));
    PrintLine(NameOf(entry) + QLatin1Char('=') + FindEntry(updated, NameOf(entry)).Value);
    return esSuccess;
}

} // namespace kv::cli
