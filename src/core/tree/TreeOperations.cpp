/*
 * TTreeOperations carries out the user's changes to a TKVTree made of top-level groups, their
 * folders and records, and a trash under each group: adding, copying, editing, renaming, deleting,
 * emptying the trash and restoring from it. Actions refuse with a text key in read-only mode or on
 * a bad name, and return Abandon when their Can... test fails or the user declines a question put
 * through TTreeQuestions (master password, confirmations, progress). Otherwise they change the
 * tree and hand a save reason to TSaveScheduler. Attachment contents live in the tree's attachment
 * store and are changed through one TAttachmentBatch per action. Records point to them through
 * ftFile field values, and a stored file is deleted only once no record in the tree refers to it.
 * Optional hooks (FNow, FNewId, FChangeLog, FScheduleSort, OnRequestInfo) replace defaults or tell
 * the view what changed.
 */
#include "core/tree/TreeOperations.h"

#include "core/settings/Language.h"
#include "core/settings/Options.h"
#include "core/tree/TreeSort.h"

#include <QScopeGuard>
#include <QSet>
#include <QString>

#include <stdexcept>
#include <unordered_map>

namespace kv {
namespace {

// Text keys returned as TTreeResult refusals; TreeRefusalText or the caller turns them into
// localized messages.
const QString kReadOnlyKey = QStringLiteral("msgCanNotEditItemBecauseAccountIsReadOnly");
const QString kMoveHereKey = QStringLiteral("msgCanNotMoveItemHere");
const QString kFolderExistsKey = QStringLiteral("msgErrFolderAlreadyExists");
const QString kRecordExistsKey = QStringLiteral("msgErrRecordAlreadyExists");
const QString kGroupExistsKey = QStringLiteral("msgErrGroupAlreadyExists");
const QString kNameTooLongKey = QStringLiteral("msgCantRenameItemBecauseNameIsTooLength");

// Names match when their bytes are equal or, once decoded from UTF-8, they differ only in case, so
// "Mail" and "MAIL" count as the same name.
bool SameName(const QByteArray& a, const QByteArray& b) {
    return a == b || QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
}

// Names are limited in characters (code points), not bytes.
qsizetype CharCount(const QByteArray& name) {
    // Example: a name of one accented letter is two UTF-8 bytes but counts as 1 here.
    return QString::fromUtf8(name).toUcs4().size();
}

// The lowered key lets RemoveAttachmentKeys treat references that differ only in case as one
// stored file.
QByteArray AttachmentKey(const TAttachmentRef& ref) {
    return (ref.FileName + Mark() + ref.Id).toLower();
}

// A child of `container` of `kind` whose name equals `name` without regard to case.
TNodeId FindChild(const TKVTree& tree, TNodeId container, TNodeKind kind, const QByteArray& name,
                  TNodeId except = kNoNode) {
    // Children are scanned in row order and the first match wins; `except` lets a rename skip the
    // node being renamed.
    for (TNodeId child : tree.Children(container)) {
        if (child != except && tree.Kind(child) == kind && SameName(tree.Name(child), name))
            return child;
    }
    return kNoNode;
}

// Looks the key up in the tree's own text section.
QString Text(const char* key) {
    return GetText(QString::fromLatin1(kTreeTextSection), QString::fromLatin1(key));
}

} // namespace

// Refusals whose key is in this set are treated as warnings; any other key, such as a duplicate
// name, is not.
bool TTreeResult::IsWarning() const {
    static const QSet<QString> warnings = {QStringLiteral("msgFolderNameLengthMustBeAtLeastOneCharacter"),
                                           QStringLiteral("msgBookMarksCountMaximumRiched"), kReadOnlyKey, kMoveHereKey,
                                           QStringLiteral("msgCanNotMoveFolderToHisChild")};
    return warnings.contains(Refusal);
}

// Turns a refusal key from TTreeResult into text from the same section that Text reads.
QString TreeRefusalText(const QString& key) {
    return GetText(QString::fromLatin1(kTreeTextSection), key);
}

// Walks item and everything below it in pre-order, stopping at NextPreOrderSkip(item), the first
// node past the subtree. The field layout comes from item's group and is used for every record
// found. Only records count, and only ftFile fields that hold a value parsing to a valid
// reference. A subtree without such fields gives an empty vector.
std::vector<TAttachmentRef> AttachmentsOf(const TKVTree& tree, TNodeId item) {
    std::vector<TAttachmentRef> refs;
    const TGroupFields& fields = tree.GroupFields(item);
    const int count = fields.Count();
    const TNodeId end = tree.NextPreOrderSkip(item);
    for (TNodeId at = item; at != end; at = tree.NextPreOrder(at)) {
        if (tree.Kind(at) != nkRecord)
            continue;
        for (int i = 0; i < count; ++i) {
            if (fields.Types[size_t(i)] != ftFile || !tree.HasFieldValue(at, i))
                continue;
            TAttachmentRef ref = SplitAttachmentValue(tree.FieldValue(at, i));
            if (ref.Valid)
                refs.push_back(std::move(ref));
        }
    }
    return refs;
}

// Returns the bookmark count, the node count and the number of entries expired as of `now`, in
// that order.
TTreeCounts CountTree(const TKVTree& tree, double now) {
    return {int(tree.Bookmarks().size()), tree.NodeCount(), tree.ExpiredCount(now)};
}

// The tree, options, saver and question sink are held by reference and must outlive this object.
TTreeOperations::TTreeOperations(TKVTree& tree, const TOptions& options, TSaveScheduler& saver,
                                 TTreeQuestions& questions)
    : FTree(tree), FOptions(options), FSaver(saver), FQuestions(questions) {}

bool TTreeOperations::ReadOnly() const {
    return FOptions.ReadOnly;
}

// FNow, when set, replaces the clock so dates can be fixed; otherwise the current day number is
// used.
double TTreeOperations::Now() const {
    return FNow ? FNow() : NowDayNumber();
}

// FNewId, when set, supplies attachment ids; DuplicateAttachments keeps drawing until it gets one
// not already in the store.
QByteArray TTreeOperations::NewId() const {
    return FNewId ? FNewId() : NewAttachmentId();
}

// True without asking once FAskedFirst is set, or when the tree does not require the master
// password for edits and deletes. Otherwise the user's answer to the password prompt decides.
bool TTreeOperations::Protect() {
    if (FAskedFirst)
        return true;
    return !FTree.AsksMasterPassword(ampEditDeleteItems) || FQuestions.AskMasterPassword();
}

// Lets a caller clear the password question before it starts an edit.
bool TTreeOperations::AskEditFirst() {
    return Protect();
}

// ---- Queries -------------------------------------------------------------------------------

bool TTreeOperations::AutoSorted(TNodeId item) const {
    // A group's Flag turns on sorting of its items: any non-group node whose group has a nonzero
    // Flag is kept sorted. Groups themselves never count as auto-sorted.
    return FTree.Kind(item) != nkGroup && FTree.Flag(FTree.GroupOf(item)) != 0;
}

// Groups are the children of kNoNode, so group names are unique only among the top-level nodes.
bool TTreeOperations::GroupNameExists(const QByteArray& name, TNodeId except) const {
    return FindChild(FTree, kNoNode, nkGroup, name, except) != kNoNode;
}

// Checks the siblings of item, that is, the container a new sibling folder or a renamed folder
// would share.
bool TTreeOperations::FolderNameExistsBeside(TNodeId item, const QByteArray& name, TNodeId except) const {
    return FindChild(FTree, FTree.Parent(item), nkFolder, name, except) != kNoNode;
}

bool TTreeOperations::FolderNameExistsIn(TNodeId container, const QByteArray& name, TNodeId except) const {
    return FindChild(FTree, container, nkFolder, name, except) != kNoNode;
}

// A record item means its siblings; a group or folder item means its own children, matching where
// AddRecord places the new record.
bool TTreeOperations::RecordNameExists(TNodeId item, const QByteArray& name, TNodeId except) const {
    const TNodeId container = FTree.Kind(item) == nkRecord ? FTree.Parent(item) : item;
    return FindChild(FTree, container, nkRecord, name, except) != kNoNode;
}

// Throws for a non-record because that is a caller error, not a user refusal. A group without a
// field of that type gives an empty value.
QByteArray TTreeOperations::FirstValueOfType(TNodeId record, std::uint8_t type) const {
    if (FTree.Kind(record) != nkRecord)
        throw std::logic_error("This is not a record!");
    const int index = FTree.GroupFields(record).IndexOfType(type);
    return index < 0 ? QByteArray() : FTree.FieldValue(record, index);
}

// Keeps only the first kMaxBookmarksInMenu bookmarks in the tree's order; fewer are returned
// unchanged.
TNodesArray TTreeOperations::BookmarkMenu() const {
    TNodesArray marks = FTree.Bookmarks();
    if (marks.size() > size_t(kMaxBookmarksInMenu))
        marks.resize(size_t(kMaxBookmarksInMenu));
    return marks;
}

// ---- Adding --------------------------------------------------------------------------------

TNodeId TTreeOperations::Insert(TNodeId item, const TPasswordEntry& entry, bool save, bool asChild, bool afterFolders) {
    // Groups go to the top level. Other kinds go into item, or beside it when asChild is false.
    // Example: children [Folder A, Folder B, Record X, Trash]; a record goes to row 3, after X.
    // With afterFolders it goes to row 2, after B. Under an auto-sorted group the container is
    // then re-sorted, so the row only matters otherwise.
    TNodeId id;
    if (entry.Kind == nkGroup) {
        id = FTree.InsertNode(kNoNode, -1, entry);
    } else {
        const TNodeId container = asChild ? item : FTree.Parent(item);
        const TNodeKind after = afterFolders ? nkFolder : entry.Kind;
        const TNodesArray& children = FTree.Children(container);
        // After the last item of the kind, else first: in a group holding only its trash the
        // new item lands before the trash.
        int row = 0;
        for (int i = int(children.size()) - 1; i >= 0; --i) {
            if (FTree.Kind(children[size_t(i)]) == after) {
                row = i + 1;
                break;
            }
        }
        id = FTree.InsertNode(container, row, entry);
        if (AutoSorted(id))
            SortChildren(FTree, container, false);
    }
    // SaveNow is used only when the caller asks for it; the public Add actions pass false and call
    // FSaver.Apply themselves.
    if (save)
        FSaver.SaveNow(true);
    return id;
}

TNodeId TTreeOperations::AddItem(TNodeId item, const TPasswordEntry& entry, bool save, bool asChild) {
    return Insert(item, entry, save, asChild, false);
}

TNodeId TTreeOperations::AddItemAfterFolders(TNodeId item, const TPasswordEntry& entry, bool save, bool asChild) {
    return Insert(item, entry, save, asChild, true);
}

// Refuses in read-only mode or when another group has the same name ignoring case, before anything
// is inserted.
TTreeResult TTreeOperations::AddGroup(const TPasswordEntry& group) {
    if (ReadOnly())
        return TTreeResult::Refused(kReadOnlyKey);
    if (GroupNameExists(group.Name))
        return TTreeResult::Refused(kGroupExistsKey);
    TPasswordEntry entry = group;
    entry.Kind = nkGroup;
    entry.TrashPath.clear();
    // The trash is added right after the group exists so that every group made here has one for
    // DeleteItem to move items into.
    const TNodeId id = Insert(kNoNode, entry, false, false, false);
    // The trash shares the group's field types and defaults through its group.
    FTree.AddTrash(id, GetText(QStringLiteral("Global"), QStringLiteral("strTrash")).toUtf8());
    FSaver.Apply(srAddItem, FOptions);
    return TTreeResult::DoneAt(id);
}

// Adding needs a valid focus outside the trash and not the trash node itself; read-only mode also
// rules it out.
bool TTreeOperations::CanAddRecord(TNodeId focused) const {
    return FTree.IsValid(focused) && !ReadOnly() && FTree.Kind(focused) != nkTrash && !FTree.IsInTrash(focused);
}

bool TTreeOperations::CanAddFolder(TNodeId focused, bool subfolder) const {
    if (!CanAddRecord(focused))
        return false;
    const TNodeKind kind = FTree.Kind(focused);
    // A subfolder goes inside a group or folder. A sibling folder needs a folder or record focus,
    // because a group's siblings are the top level, where folders cannot go.
    return subfolder ? (kind == nkGroup || kind == nkFolder) : (kind == nkFolder || kind == nkRecord);
}

TTreeResult TTreeOperations::AddFolder(TNodeId focused, const QByteArray& name, bool subfolder) {
    if (ReadOnly())
        return TTreeResult::Refused(kReadOnlyKey);
    if (!CanAddFolder(focused, subfolder))
        return TTreeResult::Abandon();
    if (name.isEmpty())
        return TTreeResult::Refused(QStringLiteral("msgFolderNameLengthMustBeAtLeastOneCharacter"));
    if (CharCount(name) > kMaxItemNameLength)
        return TTreeResult::Refused(QStringLiteral("msgFolderNameIsTooLong"));
    // The duplicate check uses the container Insert will use: inside focused for a subfolder,
    // focused's parent otherwise.
    if (subfolder ? FolderNameExistsIn(focused, name) : FolderNameExistsBeside(focused, name))
        return TTreeResult::Refused(kFolderExistsKey);
    TPasswordEntry entry;
    entry.Kind = nkFolder;
    entry.Name = name;
    const TNodeId id = Insert(focused, entry, false, subfolder, false);
    FSaver.Apply(srAddItem, FOptions);
    return TTreeResult::DoneAt(id);
}

// A new record takes its group's field types, its default values both as defaults and as starting
// field values, the expiry settings and the auto-fill setting. It is stamped with Now().
TPasswordEntry TTreeOperations::NewRecordEntry(TNodeId focused) const {
    const TUnmaskedEntry group = FTree.Entry(FTree.GroupOf(focused));
    TPasswordEntry entry;
    entry.Kind = nkRecord;
    entry.FieldTypes = group->FieldTypes;
    entry.DefaultValues = group->DefaultValues;
    entry.Fields = group->DefaultValues;
    entry.ExpirePeriod = group->ExpirePeriod;
    entry.ExpireDate = group->ExpireDate;
    entry.AutoFill = group->AutoFill;
    entry.LastChanged = Now();
    return entry;
}

TTreeResult TTreeOperations::AddRecord(TNodeId focused, const TPasswordEntry& record,
                                       const std::vector<TAttachmentChange>& files) {
    if (ReadOnly())
        return TTreeResult::Refused(kReadOnlyKey);
    if (!CanAddRecord(focused))
        return TTreeResult::Abandon();
    if (CharCount(record.Name) > kMaxItemNameLength)
        return TTreeResult::Refused(kNameTooLongKey);
    // A group or folder focus receives the record as a child; a record focus gets it as a sibling.
    const bool asChild = FTree.Kind(focused) != nkRecord;
    if (RecordNameExists(focused, record.Name))
        return TTreeResult::Refused(kRecordExistsKey);
    TPasswordEntry entry = record;
    entry.Kind = nkRecord;
    entry.TrashPath.clear();
    const TNodeId id = Insert(focused, entry, false, asChild, false);
    // If storing the files throws, the inserted record is removed before the exception goes on, so
    // the tree keeps no record whose files are missing.
    try {
        ApplyAttachmentChanges(files);
    } catch (...) {
        FTree.RemoveNode(id);
        throw;
    }
    FSaver.Apply(srAddItem, FOptions);
    return TTreeResult::DoneAt(id);
}

bool TTreeOperations::CanMakeCopy(TNodeId focused) const {
    return FTree.IsValid(focused) && !ReadOnly() && FTree.Kind(focused) == nkRecord && !FTree.IsInTrash(focused);
}

// The copy is inserted beside the original with a prefixed name and its own copies of the
// attachment files.
TTreeResult TTreeOperations::MakeCopy(TNodeId record) {
    if (ReadOnly())
        return TTreeResult::Refused(kReadOnlyKey);
    if (!CanMakeCopy(record))
        return TTreeResult::Abandon();
    TUnmaskedEntry copy = FTree.Entry(record);
    TPasswordEntry& entry = copy.Edit();
    // Example: with prefix text P, "Mail" clashes with the original itself, so it becomes "P
    // Mail", then "P P Mail" if that is also taken. The loop always runs at least once unless the
    // original name is already over the limit.
    const QByteArray prefix = Text("strCopy").toUtf8() + ' ';
    // The prefix repeats until the name is free; the limit ends the loop.
    while (RecordNameExists(record, entry.Name) && CharCount(entry.Name) <= kMaxItemNameLength)
        entry.Name = prefix + entry.Name;
    // The loop can stop because the name grew past the limit; that case is refused rather than
    // inserted.
    if (CharCount(entry.Name) > kMaxItemNameLength)
        return TTreeResult::Refused(kNameTooLongKey);
    // The copy starts with its Flag cleared.
    entry.Flag = 0;
    const TNodeId id = Insert(record, entry, false, false, false);
    try {
        // The copy first holds the original's attachment values. Duplicating gives it new ids so
        // that deleting either record later does not take away the other's files.
        DuplicateAttachments({id});
    } catch (...) {
        FTree.RemoveNode(id);
        throw;
    }
    FSaver.Apply(srAddItem, FOptions);
    return TTreeResult::DoneAt(id);
}

// ---- Attachments ---------------------------------------------------------------------------

void TTreeOperations::ApplyAttachmentChanges(const std::vector<TAttachmentChange>& files) {
    // With no changes the store is not opened at all.
    if (files.empty())
        return;
    // Changes are applied in the given order, and the store is written once by Commit.
    TAttachmentBatch batch(FTree.Attachments(), FStoreKey);
    for (const TAttachmentChange& change : files) {
        switch (change.Action) {
        case TAttachmentChange::acAdd:
            batch.Add(change.FileName, change.Id, change.Content);
            break;
        case TAttachmentChange::acReplace:
            batch.Replace(change.FileName, change.Id, change.NewFileName, change.Content);
            break;
        case TAttachmentChange::acRemove:
            batch.Delete(change.FileName, change.Id);
            break;
        }
    }
    batch.Commit();
}

// Every ftFile value in the subtrees of the copies is collected first, with its node and field
// index, so the store is opened only when there is something to copy. The layout comes from each
// copy's group, as in AttachmentsOf.
void TTreeOperations::DuplicateAttachments(const std::vector<TNodeId>& copies) {
    struct TSlot {
        TNodeId Node;
        int Index;
        TAttachmentRef Ref;
    };
    std::vector<TSlot> slots;
    for (TNodeId copy : copies) {
        const TGroupFields& fields = FTree.GroupFields(copy);
        const TNodeId end = FTree.NextPreOrderSkip(copy);
        for (TNodeId at = copy; at != end; at = FTree.NextPreOrder(at)) {
            if (FTree.Kind(at) != nkRecord)
                continue;
            for (int i = 0; i < fields.Count(); ++i) {
                if (fields.Types[size_t(i)] != ftFile || !FTree.HasFieldValue(at, i))
                    continue;
                TAttachmentRef ref = SplitAttachmentValue(FTree.FieldValue(at, i));
                if (ref.Valid)
                    slots.push_back({at, i, std::move(ref)});
            }
        }
    }
    // Nothing to copy: no store access.
    if (slots.empty())
        return;
    // One decipher and one encipher for the whole copy.
    TAttachmentBatch batch(FTree.Attachments(), FStoreKey);
    std::vector<QByteArray> values;
    for (const TSlot& slot : slots) {
        bool found = false;
        const QByteArray content = batch.Find(slot.Ref.FileName, slot.Ref.Id, found);
        // A reference whose file is not in the store keeps its name and id.
        if (!found) {
            values.push_back(MakeAttachmentValue(slot.Ref.FileName, slot.Ref.Id));
            continue;
        }
        // The content is stored again under a fresh id for the same file name. Ids are drawn until
        // Find reports no existing entry under that name and id.
        QByteArray id;
        bool taken = true;
        while (taken) {
            id = NewId();
            batch.Find(slot.Ref.FileName, id, taken);
        }
        batch.Add(slot.Ref.FileName, id, content);
        values.push_back(MakeAttachmentValue(slot.Ref.FileName, id));
    }
    batch.Commit();
    // The values change only once the store holds the new contents.
    for (size_t i = 0; i < slots.size(); ++i)
        FTree.SetFieldValue(slots[i].Node, slots[i].Index, values[i]);
}

// Deletes stored files for the given references unless a record still in the tree refers to them.
// Callers must remove the records first, or their own references count as live. Duplicate
// references are deleted once, since `seen` compares the lowered keys.
void TTreeOperations::RemoveAttachmentKeys(const std::vector<TAttachmentRef>& refs) {
    if (refs.empty())
        return;
    // A key that a live record still refers to stays: removing it would lose that record's file.
    QSet<QByteArray> live;
    // Every record under every top-level node is scanned to build the set of keys still in use.
    for (TNodeId group : FTree.Children(kNoNode)) {
        for (const TAttachmentRef& ref : AttachmentsOf(FTree, group))
            live.insert(AttachmentKey(ref));
    }
    // Pointers into `refs` are enough, because `refs` outlives the batch below.
    std::vector<const TAttachmentRef*> doomed;
    QSet<QByteArray> seen;
    for (const TAttachmentRef& ref : refs) {
        const QByteArray key = AttachmentKey(ref);
        if (!live.contains(key) && !seen.contains(key)) {
            seen.insert(key);
            doomed.push_back(&ref);
        }
    }
    if (doomed.empty())
        return;
    TAttachmentBatch batch(FTree.Attachments(), FStoreKey);
    for (const TAttachmentRef* ref : doomed)
        batch.Delete(ref->FileName, ref->Id);
    batch.Commit();
}

// References are gathered while the subtree still exists, and deleted only after RemoveNode, so
// that the removed records no longer count as users of their files.
void TTreeOperations::RemoveForGood(TNodeId item, bool withAttachments) {
    const std::vector<TAttachmentRef> refs =
        withAttachments ? AttachmentsOf(FTree, item) : std::vector<TAttachmentRef>{};
    FTree.RemoveNode(item);
    RemoveAttachmentKeys(refs);
}

// Uses the same live check as every other removal, so only files no record in the tree refers to
// are deleted.
void TTreeOperations::RemoveAttachmentsOf(TNodeId item) {
    RemoveAttachmentKeys(AttachmentsOf(FTree, item));
}

// ---- Editing -------------------------------------------------------------------------------

bool TTreeOperations::CanEdit(TNodeId focused) const {
    // Editing is allowed on any valid node that is neither a trash nor inside one. Read-only mode
    // is checked by the actions themselves.
    return FTree.IsValid(focused) && FTree.Kind(focused) != nkTrash && !FTree.IsInTrash(focused);
}

// Re-sorts the siblings of item after its name or entry changed.
void TTreeOperations::SortContainerOf(TNodeId item) {
    SortChildren(FTree, FTree.Parent(item), false);
}

void TTreeOperations::ApplyEdit(TNodeId item, const TPasswordEntry& entry, bool save,
                                const QList<QByteArray>* changeLog) {
    // Applies a full entry, then keeps sorting, group defaults, the view and the save in step with
    // it.
    const TNodeKind kind = FTree.Kind(item);
    // Sorting is started only when a group's Flag goes from zero to nonzero; a group that was
    // already sorted is not re-sorted here.
    const bool startsSorting = kind == nkGroup && FTree.Flag(item) == 0 && entry.Flag != 0;
    FTree.SetEntry(item, entry);
    if (startsSorting)
        SortChildren(FTree, item, true);
    // Records refer to their group's default values, so they follow the group's new ones.
    if (kind == nkGroup && changeLog && !changeLog->isEmpty() && FChangeLog)
        FChangeLog(FTree, item, *changeLog);
    // A changed record or folder in an auto-sorted group may now belong in another row.
    if (kind != nkGroup && AutoSorted(item))
        SortContainerOf(item);
    if (OnRequestInfo)
        OnRequestInfo(item);
    if (save)
        FSaver.Apply(kind == nkGroup ? srEditGroup : srEditItem, FOptions);
}

// A non-group argument throws as a caller error. Read-only mode is checked before Protect, so no
// password is asked for an edit that would be refused anyway.
TTreeResult TTreeOperations::EditGroup(TNodeId group, const TPasswordEntry& entry, const QList<QByteArray>& changeLog) {
    if (FTree.Kind(group) != nkGroup)
        throw std::logic_error("This is not a group!");
    if (ReadOnly())
        return TTreeResult::Refused(kReadOnlyKey);
    if (!Protect())
        return TTreeResult::Abandon();
    // A change only in case skips the duplicate check, so "mail" can be renamed to "Mail".
    if (!SameName(entry.Name, FTree.Name(group)) && GroupNameExists(entry.Name, group))
        return TTreeResult::Refused(kGroupExistsKey);
    // Progress is ended on both paths; the catch ends it before passing an exception on.
    FQuestions.BeginProgress(QStringLiteral("msgProcessingChanges"));
    try {
        ApplyEdit(group, entry, true, &changeLog);
    } catch (...) {
        FQuestions.EndProgress();
        throw;
    }
    FQuestions.EndProgress();
    return TTreeResult::DoneAt(group);
}

// Renames through a copy of the folder's full entry, so the rest of the entry stays as it is.
// Checks run in order: read-only, editability, password, empty name, length, duplicate.
TTreeResult TTreeOperations::RenameFolder(TNodeId folder, const QByteArray& name) {
    if (FTree.Kind(folder) != nkFolder)
        throw std::logic_error("This is not a folder!");
    if (ReadOnly())
        return TTreeResult::Refused(kReadOnlyKey);
    if (!CanEdit(folder))
        return TTreeResult::Abandon();
    if (!Protect())
        return TTreeResult::Abandon();
    if (name.isEmpty())
        return TTreeResult::Refused(QStringLiteral("msgFolderNameLengthMustBeAtLeastOneCharacter"));
    if (CharCount(name) > kMaxItemNameLength)
        return TTreeResult::Refused(QStringLiteral("msgFolderNameIsTooLong"));
    // The folder is passed as `except`, so its own current name is never seen as a clash.
    if (!SameName(name, FTree.Name(folder)) && FolderNameExistsBeside(folder, name, folder))
        return TTreeResult::Refused(kFolderExistsKey);
    TUnmaskedEntry entry = FTree.Entry(folder);
    entry.Edit().Name = name;
    ApplyEdit(folder, *entry, true);
    return TTreeResult::DoneAt(folder);
}

// The entry's TrashPath is cleared so an edited record never carries a restore path. The edit and
// the file changes are saved together by one Apply, since ApplyEdit is told not to save.
TTreeResult TTreeOperations::EditRecord(TNodeId record, const TPasswordEntry& entry,
                                        const std::vector<TAttachmentChange>& files) {
    if (FTree.Kind(record) != nkRecord)
        throw std::logic_error("This is not a record!");
    if (ReadOnly())
        return TTreeResult::Refused(kReadOnlyKey);
    if (!CanEdit(record))
        return TTreeResult::Abandon();
    if (!Protect())
        return TTreeResult::Abandon();
    if (CharCount(entry.Name) > kMaxItemNameLength)
        return TTreeResult::Refused(kNameTooLongKey);
    if (!SameName(entry.Name, FTree.Name(record)) && RecordNameExists(record, entry.Name, record))
        return TTreeResult::Refused(kRecordExistsKey);
    TPasswordEntry changed = entry;
    changed.TrashPath.clear();
    ApplyEdit(record, changed, false);
    ApplyAttachmentChanges(files);
    FSaver.Apply(srEditItem, FOptions);
    return TTreeResult::DoneAt(record);
}

// Replaces only the comment of the folder's current entry, and saves through ApplyEdit.
TTreeResult TTreeOperations::SetFolderComment(TNodeId folder, const QByteArray& comment) {
    if (FTree.Kind(folder) != nkFolder)
        throw std::logic_error("This is not a folder!");
    if (ReadOnly())
        return TTreeResult::Refused(kReadOnlyKey);
    TUnmaskedEntry entry = FTree.Entry(folder);
    entry.Edit().Comment = comment;
    ApplyEdit(folder, *entry, true);
    return TTreeResult::DoneAt(folder);
}

// A negative time means no double-click happened. Otherwise at least 700 ms must have passed, so a
// double-click does not also start a rename: 300 gives false, 700 gives true.
bool TTreeOperations::CanStartRenameInPlace(TNodeId item, qint64 msSinceDoubleClick) const {
    return FTree.IsValid(item) && FTree.Kind(item) != nkTrash && (msSinceDoubleClick < 0 || msSinceDoubleClick >= 700);
}

// Read-only and password come first. A name over the limit is refused with a message, while an
// empty name or a trash node is dropped quietly as Abandon.
TTreeResult TTreeOperations::RenameInPlace(TNodeId item, const QByteArray& name) {
    if (ReadOnly())
        return TTreeResult::Refused(kReadOnlyKey);
    if (!Protect())
        return TTreeResult::Abandon();
    if (CharCount(name) > kMaxItemNameLength)
        return TTreeResult::Refused(kNameTooLongKey);
    // The duplicate test depends on the kind: groups against other groups, folders against sibling
    // folders, records against sibling records. A change only in case skips it.
    const TNodeKind kind = FTree.Kind(item);
    if (name.isEmpty() || kind == nkTrash)
        return TTreeResult::Abandon();
    const bool otherName = !SameName(name, FTree.Name(item));
    if (otherName) {
        if (kind == nkGroup && GroupNameExists(name, item))
            return TTreeResult::Refused(kGroupExistsKey);
        if (kind == nkFolder && FolderNameExistsBeside(item, name, item))
            return TTreeResult::Refused(kFolderExistsKey);
        if (kind == nkRecord && RecordNameExists(item, name, item))
            return TTreeResult::Refused(kRecordExistsKey);
    }
    // Only the name changes, unlike the full entry used by ApplyEdit.
    FTree.SetName(item, name);
    // FScheduleSort, when set, takes the re-sort so the view can sort later; otherwise the
    // container is sorted at once.
    if (kind != nkGroup && AutoSorted(item)) {
        if (FScheduleSort)
            FScheduleSort(item);
        else
            SortContainerOf(item);
    }
    FSaver.Apply(srRenameInPlace, FOptions);
    return TTreeResult::DoneAt(item);
}

// ---- Deleting ------------------------------------------------------------------------------

bool TTreeOperations::CanDelete(TNodeId focused) const {
    // A trash node cannot be deleted; it is emptied with ClearTrash instead.
    return FTree.IsValid(focused) && !ReadOnly() && FTree.Kind(focused) != nkTrash;
}

// Starts after the trash node itself and clears every nonzero Flag in its subtree, so items in the
// trash drop out of the bookmark menu. The menu hook is then called once.
void TTreeOperations::ClearBookmarksInTrash(TNodeId trash) {
    const TNodeId end = FTree.NextPreOrderSkip(trash);
    for (TNodeId at = FTree.NextPreOrder(trash); at != end; at = FTree.NextPreOrder(at)) {
        if (FTree.Flag(at) != 0)
            FTree.SetFlag(at, 0);
    }
    if (FTree.OnUpdateBookmarksInMenuRequest)
        FTree.OnUpdateBookmarksInMenuRequest();
}

// Non-group items move to the top row of their group's trash, with their origin path recorded
// first while they are still in place. Groups, and items deleted with toTrash false, are removed
// for good along with their unused files.
void TTreeOperations::DeleteItem(TNodeId item, bool toTrash) {
    if (toTrash && FTree.Kind(item) != nkGroup) {
        const TNodeId trash = FTree.TrashOf(item);
        if (trash == kNoNode)
            throw std::logic_error("The group has no trash");
        // The path must be taken before MoveNode; afterwards the item's parent is the trash.
        FTree.SetTrashPath(item, FTree.OriginPath(item));
        FTree.MoveNode(item, trash, 0);
        ClearBookmarksInTrash(trash);
    } else {
        RemoveForGood(item, true);
    }
    if (OnRequestInfo)
        OnRequestInfo(kNoNode);
    FSaver.Apply(srRemoveItem, FOptions);
}

// Next sibling first, then the previous one, then the parent. Example: removing C from [A, B, C]
// looks at row 3, finds nothing, and returns B. It must run before removal, while the item still
// has a row.
TNodeId TTreeOperations::FocusAfterRemoving(TNodeId item) const {
    const TNodeId parent = FTree.Parent(item);
    const int row = FTree.Row(item);
    TNodeId next = FTree.Child(parent, row + 1);
    if (next == kNoNode)
        next = FTree.Child(parent, row - 1);
    return next != kNoNode ? next : parent;
}

TTreeResult TTreeOperations::Delete(TNodeId item) {
    return ConfirmAndDelete(item, false);
}

TTreeResult TTreeOperations::DeleteBesideTrash(TNodeId item) {
    return ConfirmAndDelete(item, true);
}

// forGood skips the trash for non-group items. Items already in the trash are always removed for
// good, and groups always are after two confirmations.
TTreeResult TTreeOperations::ConfirmAndDelete(TNodeId item, bool forGood) {
    if (ReadOnly())
        return TTreeResult::Refused(kReadOnlyKey);
    if (!CanDelete(item))
        return TTreeResult::Abandon();
    if (!Protect())
        return TTreeResult::Abandon();
    const TNodeKind kind = FTree.Kind(item);
    const QString name = QString::fromUtf8(FTree.Name(item));
    bool toTrash = false;
    if (kind == nkGroup) {
        if (!FQuestions.AskYesNo(QStringLiteral("msgConfirmDeleteGroup"), name) ||
            !FQuestions.AskYesNo(QStringLiteral("msgConfirmDeleteGroupAccept"), QString()))
            return TTreeResult::Abandon();
    } else {
        // Four confirmation texts cover folder or record, and moving to the trash or removing.
        toTrash = !forGood && !FTree.IsInTrash(item);
        const QString key = kind == nkFolder ? (toTrash ? QStringLiteral("msgConfirmDeleteFolderToTrash")
                                                        : QStringLiteral("msgConfirmDeleteFolder"))
                                             : (toTrash ? QStringLiteral("msgConfirmDeleteRecordToTrash")
                                                        : QStringLiteral("msgConfirmDeleteRecord"));
        if (!FQuestions.AskYesNo(key, name))
            return TTreeResult::Abandon();
    }
    // The focus is worked out now because the item's row is gone once DeleteItem runs.
    const TNodeId focus = FocusAfterRemoving(item);
    const bool note = FTree.ChildCount(item) > 0;
    if (note)
        FQuestions.BeginProgress(QStringLiteral("msgDeleteInProgress"));
    // The guard ends the progress shown for items with children, even when DeleteItem throws.
    const auto endProgress = qScopeGuard([&] {
        if (note)
            FQuestions.EndProgress();
    });
    DeleteItem(item, toTrash);
    return TTreeResult::DoneAt(focus);
}

bool TTreeOperations::CanClearTrash(TNodeId focused) const {
    // Only a trash node with at least one child can be cleared.
    return FTree.IsValid(focused) && !ReadOnly() && FTree.Kind(focused) == nkTrash && FTree.ChildCount(focused) > 0;
}

TTreeResult TTreeOperations::ClearTrash(TNodeId trash) {
    if (ReadOnly())
        return TTreeResult::Refused(kReadOnlyKey);
    if (!CanClearTrash(trash))
        return TTreeResult::Abandon();
    if (!FQuestions.AskYesNo(QStringLiteral("msgClearTrash"), QString()))
        return TTreeResult::Abandon();
    // All contents go at once, so the store is opened once.
    const std::vector<TAttachmentRef> refs = AttachmentsOf(FTree, trash);
    // The child list is copied by value because RemoveNode changes the trash's children during the
    // loop. File references were read before any removal, and the files are deleted once all
    // records are gone.
    const TNodesArray children = FTree.Children(trash);
    for (TNodeId child : children)
        FTree.RemoveNode(child);
    RemoveAttachmentKeys(refs);
    if (OnRequestInfo)
        OnRequestInfo(kNoNode);
    FSaver.Apply(srRemoveItem, FOptions);
    return TTreeResult::DoneAt(trash);
}

// Only a direct child of its own group's trash can be restored; items nested in a trashed folder
// go back with that folder.
bool TTreeOperations::CanRestore(TNodeId focused) const {
    if (!FTree.IsValid(focused) || ReadOnly())
        return false;
    const TNodeId parent = FTree.Parent(focused);
    return parent != kNoNode && FTree.Kind(parent) == nkTrash && parent == FTree.TrashOf(focused);
}

// Rebuilds the origin path under the group, then copies the trashed subtree into place node by
// node, asking before overwriting a same-named item. Finally it removes the trashed subtree and
// deletes files no record uses any more.
TTreeResult TTreeOperations::RestoreItem(TNodeId item) {
    if (ReadOnly())
        return TTreeResult::Refused(kReadOnlyKey);
    if (!CanRestore(item))
        return TTreeResult::Abandon();
    const TNodeId group = FTree.GroupOf(item);
    // The folders of the origin path, found or made again.
    TNodeId container = group;
    // Each path segment reuses a folder of that name (ignoring case) or creates one, so a path of
    // two segments can create up to two folders.
    for (const QByteArray& name : SplitTrashPath(FTree.TrashPath(item))) {
        TNodeId folder = FindChild(FTree, container, nkFolder, name);
        if (folder == kNoNode) {
            TPasswordEntry entry;
            entry.Kind = nkFolder;
            entry.Name = name;
            folder = FTree.InsertNode(container, -1, entry);
        }
        container = folder;
    }
    // Maps each trashed container to the live container its children go into. It starts with the
    // trash itself mapped to the rebuilt path.
    std::unordered_map<TNodeId, TNodeId> destination{{FTree.Parent(item), container}};
    // Files of records that lose their place (declined trashed ones, overwritten existing ones);
    // removed at the end when nothing refers to them any more.
    std::vector<TAttachmentRef> dropped;
    TNodeId restored = kNoNode;
    const TNodeId end = FTree.NextPreOrderSkip(item);
    // Pre-order visits a folder before its children, so the child's lookup in `destination` always
    // finds the parent already mapped.
    for (TNodeId at = item; at != end; at = FTree.NextPreOrder(at)) {
        const TNodeId into = destination.at(FTree.Parent(at));
        const TNodeKind kind = FTree.Kind(at);
        TUnmaskedEntry entry = FTree.Entry(at);
        entry.Edit().TrashPath.clear();
        // A live item of the same kind and name (ignoring case) in the target container is treated
        // as a clash.
        const TNodeId existing = FindChild(FTree, into, kind, entry->Name);
        TNodeId target = existing;
        // On yes the live item takes the trashed entry, and a live record's old files become
        // candidates for deletion. On no the live item is kept and a trashed record's files become
        // candidates instead. A folder is reused either way, so its children merge into it.
        if (existing != kNoNode) {
            if (FQuestions.AskYesNo(QStringLiteral("strPasscardEditRecord1"), QString::fromUtf8(entry->Name))) {
                if (kind == nkRecord) {
                    const std::vector<TAttachmentRef> old = AttachmentsOf(FTree, existing);
                    dropped.insert(dropped.end(), old.begin(), old.end());
                }
                ApplyEdit(existing, *entry, false);
            } else if (kind == nkRecord) {
                const std::vector<TAttachmentRef> declined = AttachmentsOf(FTree, at);
                dropped.insert(dropped.end(), declined.begin(), declined.end());
            }
        } else {
            // Without a clash the trashed entry is inserted as a new node; its file references
            // carry over unchanged.
            target = FTree.InsertNode(into, -1, *entry);
        }
        if (at == item)
            restored = target;
        // Only folders can have children, so only they need a mapping.
        if (kind == nkFolder)
            destination[at] = target;
        SortChildren(FTree, group, false);
    }
    // Dropped files still referred to by a restored or kept record stay, because
    // RemoveAttachmentKeys keeps live keys.
    FTree.RemoveNode(item);
    RemoveAttachmentKeys(dropped);
    if (OnRequestInfo)
        OnRequestInfo(kNoNode);
    FSaver.Apply(srRemoveItem, FOptions);
    return TTreeResult::DoneAt(restored);
}

} // namespace kv
