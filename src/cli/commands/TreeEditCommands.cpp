/*
 * Implements the commands that change an account's tree (add-folder, add-record, edit, rename, rm,
 * restore, bookmark and attach), as well as extract. Each command parses its arguments with
 * ParseArguments into a TEditArguments and opens a TSession, whose tree questions TCliQuestions
 * answers. It then resolves paths with Find, checks the item's kind and hands the change to
 * session.Ops(); Finish turns the TTreeResult into the returned exit status. Values given with
 * --set-stdin are read only after the session has read the master password. They are applied to an
 * entry copy and wiped once the copy holds them, and the copy's secrets are wiped after the
 * operation.
 */
#include "commands/TreeEditCommands.h"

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
#include "core/tree/DefaultAutoFillScript.h"
#include "core/tree/Payload.h"
#include "core/tree/RecordEditRules.h"
#include "core/tree/TreeOperations.h"
#include "core/util/SecureMemory.h"

#include <QFile>
#include <QFileInfo>

#include <memory>

#include <fcntl.h>
#include <unistd.h>

namespace kv::cli {
namespace {

// Arguments with repeatable "--set FIELD=VALUE", one "--comment TEXT" and plain flags.
struct TEditArguments {
    QStringList Positional;
    // Each --set is split at its first "=", and both sides are kept as UTF-8. They are applied in
    // order, so when one field is named twice the later value wins.
    QList<QPair<QByteArray, QByteArray>> Sets;
    // Fields of "--set-stdin FIELD", in order: their values are lines of standard input after
    // the master password, so no secret stands in the argument list.
    QList<QByteArray> StdinFields;
    // Set only when --comment was given. An empty --comment therefore still replaces the comment,
    // with empty text.
    std::optional<QByteArray> Comment;
    // Only those of the command's own flags that were given, for example "--for-good" for rm.
    QStringList Flags;
    // "--autofill-window|-url|-dummy TARGET" with "--autofill-script" and "--autofill-wildcards":
    // the record's single auto-fill item (the group's default script when none is given).
    std::optional<TAutoFillItem> AutoFill;
    // A writer's account use, with its "--wait SECONDS".
    TAccountUse Use;
};

// The arguments of the command `name`; a writer also takes "--wait SECONDS".
TEditArguments ParseArguments(const QString& name, const QStringList& arguments, const QStringList& flags = {}) {
    // Every command accepts --set and --comment. Writers also take --wait, and only add-record and
    // edit take --set-stdin and the auto-fill options.
    const QString set = QStringLiteral("--set");
    const QString setStdin = QStringLiteral("--set-stdin");
    const QString comment = QStringLiteral("--comment");
    // `name` must be in the command table. Its Writes entry decides both whether --wait is
    // accepted and whether the account opens for writing.
    const TCliCommand* command = FindCliCommand(name);
    const QString window = QStringLiteral("--autofill-window"), url = QStringLiteral("--autofill-url"),
                  dummy = QStringLiteral("--autofill-dummy"), script = QStringLiteral("--autofill-script"),
                  wildcards = QStringLiteral("--autofill-wildcards");
    QStringList options = {set, comment};
    QStringList allFlags = flags;
    if (command->Writes)
        options << QString::fromLatin1(kWaitOption);
    if (name == QLatin1String("add-record") || name == QLatin1String("edit")) {
        options << setStdin << window << url << dummy << script;
        allFlags << wildcards;
    }
    const TArguments parsed(arguments, options, allFlags, CommandUsage(name));
    TEditArguments result;
    result.Positional = parsed.Positional();
    result.Use = command->Writes ? TAccountUse::Writing(WaitSeconds(parsed)) : TAccountUse::Reading();
    for (const QString& flag : flags) {
        if (parsed.Flag(flag))
            result.Flags << flag;
    }
    for (const QString& value : parsed.All(set)) {
        const qsizetype equals = value.indexOf(QLatin1Char('='));
        // equals <= 0 also refuses an empty field name such as "=x". "Login=" is accepted and sets
        // an empty value.
        if (equals <= 0)
            Fail(esUsage, QStringLiteral("--set takes FIELD=VALUE"));
        result.Sets.append({value.left(equals).toUtf8(), value.mid(equals + 1).toUtf8()});
    }
    for (const QString& field : parsed.All(setStdin)) {
        // A name containing "=" looks like FIELD=VALUE and is refused, as is an empty name.
        if (field.isEmpty() || field.contains(QLatin1Char('=')))
            Fail(esUsage, QStringLiteral("--set-stdin takes a field name; its value is read from standard input"));
        result.StdinFields << field.toUtf8();
    }
    if (const std::optional<QString> text = parsed.Value(comment))
        result.Comment = text->toUtf8();
    // At most one of the three target options may be given; a second one, or an empty target, is a
    // usage error. The script and the wildcard flag go with whichever target was given.
    for (const auto& [option, type] : {std::pair{window, aftWindowCaption}, {url, aftURL}, {dummy, aftDummy}}) {
        const std::optional<QString> target = parsed.Value(option);
        if (!target)
            continue;
        if (result.AutoFill || target->isEmpty())
            Fail(esUsage, QStringLiteral("give one non-empty --autofill-window, --autofill-url or --autofill-dummy"));
        TAutoFillItem item;
        item.AutoFillType = type;
        item.Target = target->toUtf8();
        item.Script = parsed.Value(script).value_or(QString()).toUtf8();
        item.UseWildcards = parsed.Flag(wildcards);
        result.AutoFill = item;
    }
    // A script or the wildcard flag given alone has no auto-fill item to belong to.
    if (!result.AutoFill && (parsed.Value(script) || parsed.Flag(wildcards)))
        Fail(esUsage, QStringLiteral("--autofill-script and --autofill-wildcards go with an --autofill-window, "
                                     "--autofill-url or --autofill-dummy"));
    return result;
}

// The CLI is told explicitly what to do, so confirmations are yes; an existing item met while
// restoring keeps its data (the trashed version is dropped, as the program's "No" does).
class TCliQuestions : public TTreeQuestions {
public:
    bool AskYesNo(const QString& key, const QString& name) override {
        if (key != QLatin1String("strPasscardEditRecord1"))
            return true;
        // Printed as a warning so that a script learns which item was not restored over.
        PrintWarning(QStringLiteral("\"%1\" already exists and keeps its data").arg(name));
        return false;
    }
};

// One opened account whose questions are answered as a command line does.
class TSession : public TCliSession {
public:
    // The session's tree questions are answered by this object's own TCliQuestions.
    TSession(const QString& file, TAccountUse use) : TCliSession(file, use, FQuestions) {}

private:
    TCliQuestions FQuestions;
};

// "Group/Folder/name" split into the container's path and the new name.
std::pair<QString, QByteArray> SplitNewPath(const QString& path) {
    // The split is at the last "/": "Group/Folder/name" gives the container "Group/Folder" and the
    // name "name". A path with no slash, only a leading slash, or a trailing slash is refused.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0 || slash + 1 >= path.size())
        Fail(esUsage, QStringLiteral("PATH is the container's path, \"/\" and the new name"));
    return {path.left(slash), path.mid(slash + 1).toUtf8()};
}

// The index of the record's field named `name` (without regard to case).
int FieldIndex(const TKVTree& tree, TNodeId record, const QByteArray& name) {
    const TGroupFields& fields = tree.GroupFields(record);
    for (int i = 0; i < fields.Count(); ++i) {
        // Names are compared without regard to case, so "login" finds a field named "Login". If
        // two names differ only in case, the first one wins.
        if (QString::fromUtf8(fields.Names[size_t(i)]).compare(QString::fromUtf8(name), Qt::CaseInsensitive) == 0)
            return i;
    }
    Fail(esNotFound, QStringLiteral("the group has no field \"%1\"").arg(QString::fromUtf8(name)));
}

// Reads the values of "--set-stdin" once the master password has been read, and adds them to
// the field values to set; the caller wipes them.
void ReadStdinSets(TEditArguments& args) {
    // Each named field takes one line, in the order the options were given. These values come
    // after the --set pairs, so for the same field they win.
    for (const QByteArray& field : args.StdinFields)
        args.Sets.append(
            {field,
             ReadSecretLine(QStringLiteral("%1: ").arg(QString::fromUtf8(field)),
                            QStringLiteral("no value for \"%1\" on standard input").arg(QString::fromUtf8(field)))});
}

// Only the values are wiped; the field names stay as they are.
void WipeSets(TEditArguments& args) {
    for (auto& [field, value] : args.Sets)
        WipeBytes(value);
}

// Field names are looked up in the group fields of `item`: the parent when a record is added, the
// record itself when it is edited.
void ApplySets(const TKVTree& tree, TNodeId item, const TEditArguments& args, TPasswordEntry& entry) {
    for (const auto& [field, value] : args.Sets) {
        const int index = FieldIndex(tree, item, field);
        // File fields are refused here; only attach puts an attachment value into a field.
        if (tree.GroupFields(item).Types[size_t(index)] == ftFile)
            Fail(esUsage, QStringLiteral("\"%1\" holds a file: use attach").arg(QString::fromUtf8(field)));
        entry.Fields[size_t(index)] = value;
    }
    if (args.Comment)
        entry.Comment = *args.Comment;
    if (args.AutoFill) {
        TAutoFillItem autoFill = *args.AutoFill;
        // An item given without --autofill-script gets the script that DefaultAutoFillScript
        // builds from the group's field names and types.
        if (autoFill.Script.isEmpty()) {
            const TGroupFields& fields = tree.GroupFields(item);
            autoFill.Script = DefaultAutoFillScript(fields.Names, fields.Types);
        }
        // The entry's auto-fill becomes this one item, so any items it held before are dropped.
        entry.AutoFill = PackAutoFillItems({autoFill});
    }
}

TNodeId RecordAt(TSession& session, const QString& path) {
    const TNodeId id = session.Find(path);
    // Find ends the command when no item is there; an item that is not a record is refused here.
    if (session.Tree().Kind(id) != nkRecord)
        Fail(esRefused, QStringLiteral("\"%1\" is not a record").arg(path));
    return id;
}

} // namespace

// Help text for the value and auto-fill options, made of two ValueLines blocks joined together.
QStringList TTreeEditCommands::RecordValues() {
    return ValueLines(QStringLiteral("Field values"),
                      {{QStringLiteral("--set FIELD=VALUE"),
                        QStringLiteral("VALUE stands in the argument list, which other users can read")},
                       {QStringLiteral("--set-stdin FIELD"),
                        QStringLiteral("the value is the next line of standard input after the master password "
                                       "(asked without echo on a terminal): use it for passwords")}}) +
           ValueLines(
               QStringLiteral("Auto-fill item"),
               {{QStringLiteral("--autofill-window TARGET"), QStringLiteral("a window whose title matches TARGET")},
                {QStringLiteral("--autofill-url TARGET"), QStringLiteral("a web page whose address matches TARGET")},
                {QStringLiteral("--autofill-dummy TARGET"), QStringLiteral("an item of the icon bar, started by hand")},
                {QStringLiteral("--autofill-script SCRIPT"),
                 QStringLiteral("what is typed; the group's default script when not given")},
                {QStringLiteral("--autofill-wildcards"), QStringLiteral("TARGET holds * and ? wildcards")}});
}

int TTreeEditCommands::AddFolder(const QStringList& arguments) {
    const QString usage = CommandUsage(QStringLiteral("add-folder"));
    const TEditArguments args = ParseArguments(QStringLiteral("add-folder"), arguments);
    if (args.Positional.size() != 2)
        Fail(esUsage, usage);
    // The path is split before the account is opened, so a malformed path fails without taking the
    // lock.
    const auto [container, name] = SplitNewPath(args.Positional[1]);
    TSession session(args.Positional[0], args.Use);
    const TNodeId parent = session.Find(container);
    // Only groups and folders can hold a folder.
    if (session.Tree().Kind(parent) != nkGroup && session.Tree().Kind(parent) != nkFolder)
        Fail(esRefused, QStringLiteral("\"%1\" holds no folders").arg(container));
    return session.Finish(session.Ops().AddFolder(parent, name, true));
}

int TTreeEditCommands::AddRecord(const QStringList& arguments) {
    const QString usage = CommandUsage(QStringLiteral("add-record"));
    TEditArguments args = ParseArguments(QStringLiteral("add-record"), arguments);
    if (args.Positional.size() != 2)
        Fail(esUsage, usage);
    const auto [container, name] = SplitNewPath(args.Positional[1]);
    TSession session(args.Positional[0], args.Use);
    // Read only after the session has taken the master password from the first line, so the values
    // are the lines that follow.
    ReadStdinSets(args);
    const TNodeId parent = session.Find(container);
    if (session.Tree().Kind(parent) != nkGroup && session.Tree().Kind(parent) != nkFolder)
        Fail(esRefused, QStringLiteral("\"%1\" holds no records").arg(container));
    if (!session.Ops().CanAddRecord(parent))
        Fail(esRefused, TreeRefusalText(QStringLiteral("msgCanNotMoveItemHere")));
    // The entry starts as NewRecordEntry builds it for the parent, and then takes the name and the
    // given values.
    TPasswordEntry entry = session.Ops().NewRecordEntry(parent);
    entry.Name = name;
    ApplySets(session.Tree(), parent, args, entry);
    // The values now live in `entry`, so the argument copies are wiped before the tree operation
    // runs.
    WipeSets(args);
    const TTreeResult result = session.Ops().AddRecord(parent, entry, {});
    // The entry's secrets are wiped after AddRecord, whatever its result and before Finish reports
    // it.
    entry.WipeSecrets();
    return session.Finish(result);
}

int TTreeEditCommands::Edit(const QStringList& arguments) {
    const QString usage = CommandUsage(QStringLiteral("edit"));
    TEditArguments args = ParseArguments(QStringLiteral("edit"), arguments);
    // At least one of --set, --set-stdin or --comment is needed; an auto-fill option given alone
    // is a usage error.
    if (args.Positional.size() != 2 || (args.Sets.isEmpty() && args.StdinFields.isEmpty() && !args.Comment))
        Fail(esUsage, usage);
    TSession session(args.Positional[0], args.Use);
    ReadStdinSets(args);
    const TNodeId record = RecordAt(session, args.Positional[1]);
    TUnmaskedEntry entry = session.Tree().Entry(record);
    // Changes go into a copy so the copy can be compared with the original. LastChanged moves only
    // when something differs; setting a field to its present value, for example, leaves the date
    // as it was.
    TPasswordEntry changed = *entry;
    ApplySets(session.Tree(), record, args, changed);
    WipeSets(args);
    if (!(changed == *entry))
        changed.LastChanged = NowDayNumber();
    // The empty attachment list means that no files change.
    const TTreeResult result = session.Ops().EditRecord(record, changed, {});
    changed.WipeSecrets();
    return session.Finish(result);
}

int TTreeEditCommands::Rename(const QStringList& arguments) {
    const QString usage = CommandUsage(QStringLiteral("rename"));
    const TEditArguments args = ParseArguments(QStringLiteral("rename"), arguments);
    if (args.Positional.size() != 3)
        Fail(esUsage, usage);
    TSession session(args.Positional[0], args.Use);
    const TNodeId item = session.Find(args.Positional[1]);
    const QByteArray name = args.Positional[2].toUtf8();
    // A trash is refused before either rename operation. Folders go through RenameFolder and every
    // other kind through RenameInPlace.
    if (session.Tree().Kind(item) == nkTrash)
        Fail(esRefused, QStringLiteral("a trash keeps its name"));
    if (session.Tree().Kind(item) == nkFolder)
        return session.Finish(session.Ops().RenameFolder(item, name));
    return session.Finish(session.Ops().RenameInPlace(item, name));
}

int TTreeEditCommands::Remove(const QStringList& arguments) {
    const QString usage = CommandUsage(QStringLiteral("rm"));
    const TEditArguments args = ParseArguments(QStringLiteral("rm"), arguments, {QStringLiteral("--for-good")});
    if (args.Positional.size() != 2)
        Fail(esUsage, usage);
    TSession session(args.Positional[0], args.Use);
    const TNodeId item = session.Find(args.Positional[1]);
    // A trash is refused outright. --for-good takes DeleteBesideTrash; otherwise Delete is used.
    if (session.Tree().Kind(item) == nkTrash)
        Fail(esRefused, QStringLiteral("a trash cannot be removed"));
    if (args.Flags.contains(QLatin1String("--for-good")))
        return session.Finish(session.Ops().DeleteBesideTrash(item));
    return session.Finish(session.Ops().Delete(item));
}

int TTreeEditCommands::Restore(const QStringList& arguments) {
    const QString usage = CommandUsage(QStringLiteral("restore"));
    const TEditArguments args = ParseArguments(QStringLiteral("restore"), arguments);
    if (args.Positional.size() != 2)
        Fail(esUsage, usage);
    TSession session(args.Positional[0], args.Use);
    const TNodeId item = session.Find(args.Positional[1]);
    // Only an item lying directly in a trash can be restored. A clash on the way back keeps the
    // existing item, as TCliQuestions answers.
    if (!session.Ops().CanRestore(item))
        Fail(esRefused, QStringLiteral("\"%1\" does not lie directly in a trash").arg(args.Positional[1]));
    return session.Finish(session.Ops().RestoreItem(item));
}

int TTreeEditCommands::Bookmark(const QStringList& arguments) {
    const QString usage = CommandUsage(QStringLiteral("bookmark"));
    const TEditArguments args = ParseArguments(QStringLiteral("bookmark"), arguments, {QStringLiteral("--off")});
    if (args.Positional.size() != 2)
        Fail(esUsage, usage);
    TSession session(args.Positional[0], args.Use);
    const TNodeId record = RecordAt(session, args.Positional[1]);
    // Without --off the record is bookmarked; with it, the bookmark is removed.
    const bool on = !args.Flags.contains(QLatin1String("--off"));
    if (session.Tree().IsInTrash(record))
        Fail(esRefused, QStringLiteral("records in a trash carry no bookmark"));
    // If the record is already in the asked state, the command succeeds without saving, so
    // repeating it changes nothing.
    if ((session.Tree().Flag(record) != 0) == on)
        return esSuccess;
    return session.Finish(session.Ops().SetBookmark(record, on));
}

int TTreeEditCommands::Attach(const QStringList& arguments) {
    const QString usage = CommandUsage(QStringLiteral("attach"));
    const TEditArguments args = ParseArguments(QStringLiteral("attach"), arguments);
    if (args.Positional.size() != 4)
        Fail(esUsage, usage);
    // The local file is read and its name checked before the account is opened, so a bad file
    // fails without taking the lock.
    QFile local(args.Positional[3]);
    if (!local.open(QIODevice::ReadOnly))
        Fail(esFileUnusable, QStringLiteral("cannot read \"%1\"").arg(args.Positional[3]));
    const QByteArray content = local.readAll();
    QByteArray fileName;
    // Only the file name, without its folders, is offered to SafeAttachmentFileName, which gives
    // the name stored in the record.
    if (!SafeAttachmentFileName(QFileInfo(args.Positional[3]).fileName().toUtf8(), fileName))
        Fail(esUsage, QStringLiteral("\"%1\" is no usable file name").arg(args.Positional[3]));
    TSession session(args.Positional[0], args.Use);
    const TNodeId record = RecordAt(session, args.Positional[1]);
    const int index = FieldIndex(session.Tree(), record, args.Positional[2].toUtf8());
    if (session.Tree().GroupFields(record).Types[size_t(index)] != ftFile)
        Fail(esUsage, QStringLiteral("\"%1\" is not a File field").arg(args.Positional[2]));
    TUnmaskedEntry entry = session.Tree().Entry(record);
    TPasswordEntry changed = *entry;
    std::vector<TAttachmentChange> files;
    // Any attachment the field already held is removed in the same edit as the new one is added.
    // The fresh id keeps the new file apart from the old one even when both have the same name.
    const TAttachmentRef old = SplitAttachmentValue(changed.Fields[size_t(index)]);
    if (old.Valid)
        files.push_back({TAttachmentChange::acRemove, old.FileName, old.Id, {}, {}});
    const QByteArray id = NewAttachmentId();
    files.push_back({TAttachmentChange::acAdd, fileName, id, {}, content});
    changed.Fields[size_t(index)] = MakeAttachmentValue(fileName, id);
    // Unlike edit, the date always moves here, since the field's value carries a new id.
    changed.LastChanged = NowDayNumber();
    const TTreeResult result = session.Ops().EditRecord(record, changed, files);
    changed.WipeSecrets();
    return session.Finish(result);
}

int TTreeEditCommands::Extract(const QStringList& arguments) {
    const QString usage = CommandUsage(QStringLiteral("extract"));
    const TEditArguments args = ParseArguments(QStringLiteral("extract"), arguments);
    if (args.Positional.size() != 4)
        Fail(esUsage, usage);
    const QString target = args.Positional[3];
    // Anything already at the target is refused, including a dangling link, which exists() alone
    // does not report.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        Fail(esRefused, QStringLiteral("\"%1\" exists already; it is not overwritten").arg(target));
    TSession session(args.Positional[0], args.Use);
    const TNodeId record = RecordAt(session, args.Positional[1]);
    const int index = FieldIndex(session.Tree(), record, args.Positional[2].toUtf8());
    const TAttachmentRef ref = SplitAttachmentValue(session.Tree().FieldValue(record, index));
    if (!ref.Valid)
        Fail(esRefused, QStringLiteral("\"%1\" holds no attached file").arg(args.Positional[2]));
    bool found = false;
    QByteArray content;
    {
        // The file is looked up by both name and id, the pair the field value holds. `found` tells
        // a missing file apart from an empty one.
        TAttachmentBatch batch(session.Tree().Attachments(), session.StoreKey());
        content = batch.Find(ref.FileName, ref.Id, found);
    }
    if (!found)
        Fail(esFileUnusable, QStringLiteral("the attached file \"%1\" is missing from the account")
                                 .arg(QString::fromUtf8(ref.FileName)));
    // O_EXCL: never replace a file that appeared meanwhile, nor follow a link.
    const int fd = ::open(QFile::encodeName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        Fail(esRefused, QStringLiteral("cannot create \"%1\"").arg(target));
    // The file was created readable by its owner only (0600), and no byte is written until then.
    qsizetype written = 0;
    // write may write less than asked, so the loop carries on from where it stopped. It stops on
    // an error or when nothing is written.
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + written, size_t(content.size() - written));
        if (n <= 0)
            break;
        written += n;
    }
    // Success needs every byte written and the data flushed to disk by fsync.
    const bool ok = written == content.size() && ::fsync(fd) == 0;
    ::close(fd);
    // The plain content is wiped whether or not the write succeeded.
    WipeBytes(content);
    if (!ok) {
        // A partly written file is removed, so no truncated copy is left under the target's name.
        QFile::remove(target);
        Fail(esFileUnusable, QStringLiteral("cannot write \"%1\"").arg(target));
    }
    return esSuccess;
}

} // namespace kv::cli
