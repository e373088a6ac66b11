/*
 * Lists every item that matches TEXT by running the tree search again and again. The flags fill a
 * TTreeViewSearchOptions and the account opens for reading. TTreeSearch::Find is first called from
 * the start, then from the pre-order successor of each hit, until nothing more is found or the
 * tree ends. The paths are collected first and printed only after the walk, so a matcher error met
 * midway prints no partial list.
 */
#include "commands/SearchCommand.h"

#include "commands/CliCommands.h"
#include "commands/CliCommon.h"
#include "commands/CliSession.h"
#include "core/storage/AccountFile.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/tree/Payload.h"
#include "core/tree/RecordModel.h"
#include "core/tree/Search.h"
#include "core/tree/Tree.h"
#include "core/util/SecureMemory.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QTime>

namespace kv::cli {

int TSearchCommand::Run(const QStringList& arguments) {
    const QString changedAfterOption = QStringLiteral("--changed-after");
    const TArguments args(arguments, {changedAfterOption},
                          {QStringLiteral("--names"), QStringLiteral("--field-names"), QStringLiteral("--values"),
                           QStringLiteral("--whole"), QStringLiteral("--wildcards"), QStringLiteral("--expired")});
    if (args.Positional().size() != 2)
        Fail(esUsage, CommandUsage(QStringLiteral("search")));

    TTreeViewSearchOptions options;
    options.Text = args.Positional().at(1).toUtf8();
    options.InNames = args.Flag(QStringLiteral("--names"));
    options.InFieldNames = args.Flag(QStringLiteral("--field-names"));
    options.InFieldValues = args.Flag(QStringLiteral("--values"));
    // With no scope flag all three scopes are searched; giving only --values, for example,
    // searches field values alone.
    if (!options.InNames && !options.InFieldNames && !options.InFieldValues)
        options.InNames = options.InFieldNames = options.InFieldValues = true;
    options.WholeString = args.Flag(QStringLiteral("--whole"));
    options.UseWildcards = args.Flag(QStringLiteral("--wildcards"));
    options.OnlyExpired = args.Flag(QStringLiteral("--expired"));
    options.FromStart = true;
    options.KeepPosition = false;
    if (const auto date = args.Value(changedAfterOption)) {
        const QDate day = QDate::fromString(*date, Qt::ISODate);
        if (!day.isValid())
            Fail(esUsage, QStringLiteral("--changed-after takes a date YYYY-MM-DD"));
        // The date is taken at midnight, local time, and turned into the day number that
        // ChangedAfter compares against.
        options.ChangedAfter = ToDayNumber(QDateTime(day, QTime(0, 0)));
    }

    TYesQuestions questions;
    TCliSession session(args.Positional().first(), TAccountUse::Reading(), questions);
    TKVTree& tree = session.Tree();
    // As the advanced search does: each result once, the next walk from the item after it.
    TTreeSearch search(tree);
    // One "now" serves the whole walk, so every item is tested for expiry against the same moment.
    const double now = NowDayNumber();
    QStringList paths;
    while (true) {
        const TFindResult found = search.Find(options, now);
        // A malformed mask reports its error through found.Error, which ends the command before
        // any path is printed.
        if (!found.Error.isEmpty())
            Fail(esUsage, found.Error);
        if (!found.Found())
            break;
        paths << TerminalText(tree.PathOf(found.Item));
        // Continuing from the next item in pre-order lists each match once. kNoNode means the hit
        // was the last node, so there is nothing left to search.
        options.StartItem = tree.NextPreOrder(found.Item);
        if (options.StartItem == kNoNode)
            break;
    }
    for (const QString& path : paths)
        PrintLine(path);
    return esSuccess;
}

} // namespace kv::cli
