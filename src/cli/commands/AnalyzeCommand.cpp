#include "commands/AnalyzeCommand.h"

#include "commands/CliCommands.h"
#include "commands/CliCommon.h"
#include "commands/CliSession.h"
#include "core/tools/PasswordAnalyzer.h"

namespace kv::cli {

int TAnalyzeCommand::Run(const QStringList& arguments) {
    const TArguments args(arguments, {}, {});
    if (args.Positional().size() != 1)
        Fail(esUsage, CommandUsage(QStringLiteral("analyze")));
    TYesQuestions questions;
    TCliSession session(args.Positional().first(), TAccountUse::Reading(), questions);
    const TKVTree& tree = session.Tree();
    for (const TAnalyzedRecord& record : AnalyzePasswords(tree)) {
        const QString path = TerminalText(tree.PathOf(record.Node));
        for (const TAnalyzedField& field : record.Fields)
            PrintLine(QStringLiteral("%1\t%2\t%3\t%4%")
                          .arg(path, TerminalText(field.FieldName))
                          .arg(field.Bits)
                          .arg(field.Percent));
    }
    return esSuccess;
}

} // namespace kv::cli
