#include "commands/OptionsCommand.h"

#include "commands/CliCommon.h"
#include "core/settings/Folders.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/Options.h"
#include "core/storage/FileLock.h"

#include <QFileInfo>

namespace kv::cli {
namespace {

const char kUsageText[] = "usage: korvex-cli options FILE.pwd [--get SECTION/KEY] [--set SECTION/KEY=VALUE]";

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

void RefuseWhenInUse(const QString& accountFile) {
    switch (AccountFileAccessState(accountFile)) {
    case asReadOnlyInUse:
    case asLockedElsewhere:
        Fail(esRefused,
             QStringLiteral("\"%1\" is in use by another program; its options are left as they are").arg(accountFile));
    case asReadOnlyMedium:
        Fail(esRefused, QStringLiteral("the folder of \"%1\" is read-only").arg(accountFile));
    case asFree:
        break;
    }
}

} // namespace

int TOptionsCommand::Run(const QStringList& arguments) {
    const TArguments args(arguments, {QStringLiteral("--get"), QStringLiteral("--set")}, {});
    const std::optional<QString> get = args.Value(QStringLiteral("--get"));
    const std::optional<QString> set = args.Value(QStringLiteral("--set"));
    if (args.Positional().size() != 1 || (get && set))
        Fail(esUsage, QLatin1String(kUsageText));
    const QString file = args.Positional().first();
    if (!file.endsWith(QLatin1String(".pwd"), Qt::CaseInsensitive))
        Fail(esUsage, QStringLiteral("an account file's name ends in \".pwd\""));
    if (!QFileInfo(file).isFile())
        Fail(esFileUnusable, QStringLiteral("\"%1\" does not exist").arg(file));
    const QString settingsFile = file.left(file.size() - 4) + QStringLiteral(".ini");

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
    RefuseWhenInUse(file);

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
