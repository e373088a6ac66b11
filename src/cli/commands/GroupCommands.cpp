/*
 * Runs add-group and mv on an account opened for writing through TGroupSession, which answers
 * every question yes. add-group parses NAME:TYPE fields, builds the group in TGroupEditor
 * (starting from the default template when no field is given), has the editor check it against the
 * tree and adds it through the session's tree operations. mv parses FIELD=VALUE link decisions and
 * checks each source field exists in the item's group. It then installs a group-transfer callback
 * so that MoveToFolder runs TransferToGroup with hooks that answer the field-link question from
 * those decisions. Text saved in `stopped` by the hooks becomes the failure message when the move
 * is not done.
 */
#include "commands/GroupCommands.h"

#include "commands/CliCommands.h"
#include "commands/CliCommon.h"
#include "commands/CliSession.h"
#include "core/settings/Folders.h"
#include "core/settings/Language.h"
#include "core/settings/Options.h"
#include "core/settings/StorageSettings.h"
#include "core/storage/AccountFile.h"
#include "core/storage/FileLock.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/tree/GroupDefinition.h"
#include "core/tree/GroupLinking.h"
#include "core/tree/GroupTemplates.h"
#include "core/tree/Payload.h"
#include "core/tree/SavePolicy.h"
#include "core/tree/TreeOperations.h"
#include "core/tree/TreeSort.h"
#include "core/util/SecureMemory.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>

namespace kv::cli {
namespace {

// One account opened for writing; every confirmation is yes.
class TGroupSession : public TCliSession {
public:
    // The account is opened with TAccountUse::Writing, waiting up to waitSeconds; FQuestions
    // answers every confirmation yes.
    TGroupSession(const QString& file, double waitSeconds)
        : TCliSession(file, TAccountUse::Writing(waitSeconds), FQuestions) {}

private:
    TYesQuestions FQuestions;
};

// Ends the command with esRefused and the message's text.
[[noreturn]] void Refuse(const TGroupMessage& message) {
    Fail(esRefused, message.Text());
}

// The English names of the field types, by number.
const char* const kFieldTypeNames[] = {
    "Login", "Password", "URL", "Command line", "E-mail", "File", "Text", "Additional password", "IP address"};

// A field type by number 0-8 or by its English name, without regard to case.
std::uint8_t ParseFieldType(const QString& text) {
    // A number from 0 to kMaxFieldType is tried first, then a trimmed, case-insensitive name, e.g.
    // "command line" gives 3; anything else, such as "9", is a usage failure.
    const auto& names = kFieldTypeNames;
    bool isNumber = false;
    const int number = text.trimmed().toInt(&isNumber);
    if (isNumber && number >= 0 && number <= kMaxFieldType)
        return std::uint8_t(number);
    for (int type = 0; type <= kMaxFieldType; ++type) {
        if (text.trimmed().compare(QLatin1String(names[type]), Qt::CaseInsensitive) == 0)
            return std::uint8_t(type);
    }
    Fail(esUsage, QStringLiteral("unknown field type \"%1\": use 0-8 or Login, Password, URL, \"Command line\", "
                                 "E-mail, File, Text, \"Additional password\", \"IP address\"")
                      .arg(text));
}

// Returns the first field whose UTF-8 name matches case-insensitively, or -1 when none does.
int FieldIndexByName(const TGroupFields& fields, const QString& name) {
    for (int i = 0; i < fields.Count(); ++i) {
        if (QString::fromUtf8(fields.Names[size_t(i)]).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

} // namespace

// One help line per type, pairing its number with its English name.
QStringList TGroupCommands::FieldTypes() {
    QList<QPair<QString, QString>> types;
    for (int type = 0; type <= kMaxFieldType; ++type)
        types.append({QString::number(type), QLatin1String(kFieldTypeNames[type])});
    return ValueLines(QStringLiteral("TYPE (its number or its name)"), types);
}

QStringList TGroupCommands::LinkValues() {
    return ValueLines(QStringLiteral("--link"),
                      {{QStringLiteral("FIELD=DESTFIELD"),
                        QStringLiteral("FIELD's value goes into the destination group's field DESTFIELD")},
                       {QStringLiteral("FIELD=add"), QStringLiteral("FIELD is added to the destination group")},
                       {QStringLiteral("FIELD=remove"), QStringLiteral("FIELD's value is dropped")}});
}

// Takes two positional arguments, the account file and the new group's name, plus any number of
// --field options.
int TGroupCommands::AddGroup(const QStringList& arguments) {
    const QString usage = CommandUsage(QStringLiteral("add-group"));
    const TArguments args(arguments, {QStringLiteral("--field"), QString::fromLatin1(kWaitOption)}, {}, usage);
    if (args.Positional().size() != 2)
        Fail(esUsage, usage);
    QList<QPair<QByteArray, std::uint8_t>> fields;
    for (const QString& field : args.All(QStringLiteral("--field"))) {
        // The last colon splits the option, so a name may itself contain colons: "a:b:Login" gives
        // the name "a:b" and type Login.
        const qsizetype colon = field.lastIndexOf(QLatin1Char(':'));
        if (colon < 0)
            Fail(esUsage, QStringLiteral("--field takes NAME:TYPE"));
        fields.append({field.left(colon).toUtf8(), ParseFieldType(field.mid(colon + 1))});
    }

    TGroupSession session(args.Positional()[0], WaitSeconds(args));
    // Without fields the group starts from the default template, as the group editor does.
    const TGroupTemplates templates = TGroupTemplates::ForFolders(session.Folders());
    // The default template is used only without --field; given fields start from an empty entry.
    TPasswordEntry start = fields.isEmpty() ? templates.LoadDefault(true) : TPasswordEntry();
    start.Kind = nkGroup;
    start.Flag = 1;
    TGroupEditor editor(start, true);
    for (const auto& [name, type] : fields) {
        // Only warns; the full name is still handed to the editor.
        if (CharacterCount(name) > kMaxFieldNameLength)
            PrintWarning(QStringLiteral("the field name \"%1\" is cut to %2 characters")
                             .arg(QString::fromUtf8(name))
                             .arg(kMaxFieldNameLength));
        // A field the editor refuses ends the command before the account is changed.
        const TGroupMessage added = editor.AddField(name, type);
        if (!added.Ok())
            Refuse(added);
    }
    const QByteArray name = args.Positional()[1].toUtf8();
    if (CharacterCount(name) > kMaxGroupNameLength)
        PrintWarning(QStringLiteral("the group name is cut to %1 characters").arg(kMaxGroupNameLength));
    editor.SetName(name);
    // The editor checks the finished group against the account's tree before it is added; a
    // refusal ends with esRefused.
    const TGroupMessage accepted = editor.Accept(session.Tree(), kNoNode, {});
    if (!accepted.Ok())
        Refuse(accepted);
    return session.Finish(session.Ops().AddGroup(editor.Entry()));
}

// Takes three positional arguments: the account file, the item to move and the target; --copy
// copies instead of moving.
int TGroupCommands::Move(const QStringList& arguments) {
    const QString usage = CommandUsage(QStringLiteral("mv"));
    const TArguments args(arguments, {QStringLiteral("--link"), QString::fromLatin1(kWaitOption)},
                          {QStringLiteral("--copy")}, usage);
    if (args.Positional().size() != 3)
        Fail(esUsage, usage);
    QList<QPair<QString, QString>> decisions;
    for (const QString& link : args.All(QStringLiteral("--link"))) {
        // The first '=' splits the option, so the destination part may contain '='; "=x" (empty
        // source) and "x=" (empty destination) are both usage failures.
        const qsizetype equals = link.indexOf(QLatin1Char('='));
        if (equals <= 0 || equals + 1 >= link.size())
            Fail(esUsage, QStringLiteral("--link takes SOURCEFIELD=DESTFIELD, SOURCEFIELD=add or SOURCEFIELD=remove"));
        decisions.append({link.left(equals), link.mid(equals + 1)});
    }
    const bool copy = args.Flag(QStringLiteral("--copy"));

    TGroupSession session(args.Positional()[0], WaitSeconds(args));
    const TNodeId item = session.Find(args.Positional()[1]);
    const TNodeId target = session.Find(args.Positional()[2]);
    const TGroupFields& sourceFields = session.Tree().GroupFields(item);
    // Every --link source must name a field of the item's group, or the command ends with
    // esNotFound before anything is moved.
    for (const auto& [source, destination] : decisions) {
        if (FieldIndexByName(sourceFields, source) < 0)
            Fail(esNotFound,
                 QStringLiteral("the group of \"%1\" has no field \"%2\"").arg(args.Positional()[1], source));
    }

    // Why the transfer stopped, when it did.
    QString stopped;
    TGroupTransferHooks hooks;
    // Keeps only the latest warning text, which is reported if the transfer stops.
    hooks.Warn = [&stopped](const TGroupMessage& warning) { stopped = warning.Text(); };
    hooks.SortContainer = [&session](TNodeId container) { SortChildren(session.Tree(), container, false); };
    // Counts calls to DecideLinks, so every call after the first returns false.
    int rounds = 0;
    hooks.DecideLinks = [&](TFieldsLinks& links) {
        // Decisions do not change between rounds: a second round would only repeat the refusal.
        if (rounds++ > 0)
            return false;
        const TNodeId group = session.Tree().GroupOf(target);
        const TGroupFields& destination = session.Tree().GroupFields(group);
        QStringList undecided;
        // Rows of the source fields that need a decision.
        const std::vector<int> rows = links.DialogRows();
        // Each row is set from its --link alone, not from the defaults of the rows before it.
        for (const int row : rows)
            links.Source[size_t(row)].Link = lnRemove;
        for (const int row : rows) {
            const QString name = QString::fromUtf8(sourceFields.Names[size_t(row)]);
            const auto decision = std::find_if(decisions.begin(), decisions.end(), [&](const auto& d) {
                return d.first.compare(name, Qt::CaseInsensitive) == 0;
            });
            if (decision == decisions.end()) {
                undecided << name;
                continue;
            }
            // A destination field name is tried first, so "add" or "remove" become lnAdd or
            // lnRemove only when no destination field has that name.
            int link = FieldIndexByName(destination, decision->second);
            if (link < 0 && decision->second.compare(QLatin1String("add"), Qt::CaseInsensitive) == 0)
                link = lnAdd;
            else if (link < 0 && decision->second.compare(QLatin1String("remove"), Qt::CaseInsensitive) == 0)
                link = lnRemove;
            // The chosen link must be one of LinkChoices for this row; otherwise the allowed names
            // are listed in `stopped` and no further row is decided.
            const std::vector<int> choices = LinkChoices(links, destination, row);
            if (std::find(choices.begin(), choices.end(), link) == choices.end()) {
                stopped = QStringLiteral("\"%1\" cannot go to \"%2\"; choose one of: ").arg(name, decision->second);
                QStringList names;
                for (const int choice : choices)
                    names << (choice >= 0       ? QString::fromUtf8(destination.Names[size_t(choice)])
                              : choice == lnAdd ? QStringLiteral("add")
                                                : QStringLiteral("remove"));
                stopped += names.join(QStringLiteral(", "));
                return false;
            }
            links.Source[size_t(row)].Link = link;
        }
        // Rows without a --link are reported all together, but only after every decided row has
        // been checked.
        if (!undecided.isEmpty()) {
            stopped = QStringLiteral("the fields %1 need a link: add --link FIELD=DESTFIELD, FIELD=add or "
                                     "FIELD=remove for each")
                          .arg(undecided.join(QStringLiteral(", ")));
            return false;
        }
        return true;
    };
    // The store key is taken once and captured by reference for every transfer.
    const TStoreKey key = session.StoreKey();
    // Copies and moves into another group go through TransferToGroup with these hooks; its Done
    // value is what the operation sees.
    session.Ops().SetGroupTransfer([&](TKVTree& tree, TNodeId what, TNodeId where, bool asCopy) {
        return TransferToGroup(tree, what, where, {asCopy, false, !asCopy}, hooks, key).Done;
    });
    const TTreeResult result = session.Ops().MoveToFolder(item, target, copy);
    // A move that is not done fails with the hooks' reason when there is one; otherwise Finish
    // reports the result.
    if (!result.Done() && !stopped.isEmpty())
        Fail(esRefused, stopped);
    return session.Finish(result);
}

} // namespace kv::cli
