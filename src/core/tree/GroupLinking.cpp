/*
 * Moves or copies a folder or record into another group, whose fields may differ from those of the
 * source group. MakeFieldsLinks pairs each source field with a destination field, a new field to
 * add, or removal: equal names come first, then type matches that are the only candidate on both
 * sides. Fields left open go to the DecideLinks hook, and CheckDecisions verifies its answer.
 * TransferToGroup then extends the destination group with the added fields and copies the subtree
 * breadth-first with values remapped through the links. File attachments are copied or deleted
 * through one batch, and the source is removed when moving. A failure while copying removes the
 * partial copy and restores the group entry before the exception is rethrown.
 */
#include "core/tree/GroupLinking.h"

#include "core/settings/Language.h"

#include <QSet>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace kv {

// Rows the automatic linking left open; TransferToGroup sends these to the dialog, or marks them
// removed for an empty folder.
std::vector<int> TFieldsLinks::PendingRows() const {
    std::vector<int> rows;
    for (int s = 0; s < SourceCount; ++s) {
        if (Source[size_t(s)].Link == lnNotLinked)
            rows.push_back(s);
    }
    return rows;
}

// InDialog is set only for the rows that were pending when TransferToGroup opened the dialog.
std::vector<int> TFieldsLinks::DialogRows() const {
    std::vector<int> rows;
    for (int s = 0; s < SourceCount; ++s) {
        if (Source[size_t(s)].InDialog)
            rows.push_back(s);
    }
    return rows;
}

// Each lnAdd row counts as 1. DestinationCount plus this count must stay within kMaxFields before
// the transfer goes on.
int TFieldsLinks::AddCount() const {
    int count = 0;
    for (int s = 0; s < SourceCount; ++s)
        count += Source[size_t(s)].Link == lnAdd;
    return count;
}

namespace {

// Two field names clash when their case-folded Unicode forms are equal.
QString Folded(const QByteArray& name) {
    return QString::fromUtf8(name).toCaseFolded();
}

// Appends 1, 2, ... to names that another source field or a destination field already has
// (without regard to case, the way field names are unique), cutting the name so that the
// result keeps within the field-name limit.
void MakeNamesUnique(TFieldsLinks& links, const TGroupFields& destination) {
    QSet<QString> destinationNames;
    for (int d = 0; d < links.DestinationCount; ++d)
        destinationNames.insert(Folded(destination.Names[size_t(d)]));
    // Rows are renamed in turn, so a later row is checked against the earlier ones as already
    // renamed. Rows marked for removal are renamed too.
    for (int s = 0; s < links.SourceCount; ++s) {
        const auto taken = [&](const QByteArray& name) {
            const QString folded = Folded(name);
            if (destinationNames.contains(folded))
                return true;
            for (int o = 0; o < links.SourceCount; ++o) {
                if (o != s && Folded(links.Source[size_t(o)].Name) == folded)
                    return true;
            }
            return false;
        };
        QByteArray& name = links.Source[size_t(s)].Name;
        if (!taken(name))
            continue;
        // Example: a row Note, while the destination has note, tries Note1, Note2 and so on. Since
        // only the prefix is cut, a name of kMaxFieldNameLength characters loses its last
        // character for 1 and its last two for 10.
        for (int n = 1;; ++n) {
            const QByteArray digits = QByteArray::number(n);
            const QByteArray candidate =
                CharacterPrefix(name, std::max(1, kMaxFieldNameLength - int(digits.size()))) + digits;
            if (!taken(candidate)) {
                name = candidate;
                break;
            }
        }
    }
}

// Walks the subtree of item, itself included, in pre-order up to the node after it. It is true at
// the first record holding a value in field index.
bool AnyValueBelow(const TKVTree& tree, TNodeId item, int index) {
    const TNodeId end = tree.NextPreOrderSkip(item);
    for (TNodeId at = item; at != end; at = tree.NextPreOrder(at)) {
        if (tree.Kind(at) == nkRecord && tree.HasFieldValue(at, index))
            return true;
    }
    return false;
}

// Counts the nodes of the subtree, item included; it is used only to decide whether the progress
// note is shown.
int SubtreeSize(const TKVTree& tree, TNodeId item) {
    int count = 0;
    const TNodeId end = tree.NextPreOrderSkip(item);
    for (TNodeId at = item; at != end; at = tree.NextPreOrder(at))
        ++count;
    return count;
}

// name, or name + " (n)" with the first n that no child of `container` has (exact comparison,
// folders and records together), kept within the item-name limit.
QByteArray UniqueItemName(const TKVTree& tree, TNodeId container, const QByteArray& name) {
    // Names compare byte for byte, so a name that differs only in case is no clash here, unlike
    // field names.
    QSet<QByteArray> names;
    for (const TNodeId child : tree.Children(container))
        names.insert(tree.Name(child));
    if (!names.contains(name))
        return name;
    // Example: with Mail and Mail (1) present, Mail becomes Mail (2). The name is cut before the
    // suffix so that the whole keeps within kMaxItemNameLength characters.
    for (int n = 1;; ++n) {
        const QByteArray suffix = " (" + QByteArray::number(n) + ")";
        const QByteArray candidate =
            CharacterPrefix(name, std::max(1, kMaxItemNameLength - int(suffix.size()))) + suffix;
        if (!names.contains(candidate))
            return candidate;
    }
}

// The row a new item takes: after the last child of `kind` (folders for the second variant,
// whatever the item's kind), else first.
int InsertRow(const TKVTree& tree, TNodeId container, TNodeKind kind) {
    const TNodesArray& children = tree.Children(container);
    // Scanning from the end finds the last child of that kind. A container without such a child
    // gives row 0.
    for (int row = int(children.size()) - 1; row >= 0; --row) {
        if (tree.Kind(children[size_t(row)]) == kind)
            return row + 1;
    }
    return 0;
}

// Closes a shown progress note when it leaves scope, so early returns, cancellations and
// exceptions of TransferToGroup all end it.
struct TProgressNote {
    const TGroupTransferHooks& Hooks;
    bool Shown = false;
    ~TProgressNote() {
        if (Shown && Hooks.ProgressEnd)
            Hooks.ProgressEnd();
    }
};

} // namespace

TFieldsLinks MakeFieldsLinks(const TKVTree& tree, TNodeId item, TNodeId destinationGroup) {
    const TGroupFields& source = tree.GroupFields(item);
    const TGroupFields& destination = tree.GroupFields(destinationGroup);
    TFieldsLinks links;
    links.SourceCount = source.Count();
    links.DestinationCount = destination.Count();
    for (int s = 0; s < links.SourceCount; ++s) {
        links.Source[size_t(s)].Name = source.Names[size_t(s)];
        links.Source[size_t(s)].Type = source.Types[size_t(s)];
    }
    // Marks destination fields already paired, so each one gets at most one source field.
    std::array<bool, kMaxFields> destinationLinked{};
    // Linking zeroes both compatibility counts, so a linked field no longer looks like the single
    // candidate of another field. Each link adds to AutoLinked.
    const auto link = [&](int s, int d) {
        links.Source[size_t(s)].Link = d;
        links.Source[size_t(s)].CompatibleCount = 0;
        links.DestinationCompatibleCount[size_t(d)] = 0;
        destinationLinked[size_t(d)] = true;
        ++links.AutoLinked;
    };
    const auto free = [&](int s) { return links.Source[size_t(s)].Link == lnNotLinked; };

    // Equal names first, so that a field is never taken by a mere type match before its namesake.
    for (int d = 0; d < links.DestinationCount; ++d) {
        for (int s = 0; s < links.SourceCount && !destinationLinked[size_t(d)]; ++s) {
            if (free(s) && source.Types[size_t(s)] == destination.Types[size_t(d)] &&
                source.Names[size_t(s)] == destination.Names[size_t(d)])
                link(s, d);
        }
    }
    // Compatible fields still free, on both sides.
    for (int s = 0; s < links.SourceCount; ++s) {
        for (int d = 0; d < links.DestinationCount; ++d) {
            if (free(s) && !destinationLinked[size_t(d)] &&
                CompatibleFieldTypes(source.Types[size_t(s)], destination.Types[size_t(d)])) {
                ++links.Source[size_t(s)].CompatibleCount;
                ++links.DestinationCompatibleCount[size_t(d)];
            }
        }
    }
    // A type match is linked only when it is the sole free compatible pair for both fields.
    // Example: a source File field and a destination File field, each with no other free File
    // partner, count 1 and are linked. A source Password field facing two free destination
    // Password fields counts 2 and is left for the dialog.
    for (int d = 0; d < links.DestinationCount; ++d) {
        for (int s = 0; s < links.SourceCount && !destinationLinked[size_t(d)]; ++s) {
            if (free(s) && source.Types[size_t(s)] == destination.Types[size_t(d)] &&
                links.Source[size_t(s)].CompatibleCount == 1 && links.DestinationCompatibleCount[size_t(d)] == 1)
                link(s, d);
        }
    }

    // A field with no value in any record of the subtree is set to removal, overriding a link made
    // above, since there is nothing to carry over. AutoLinked is not lowered for it.
    for (int s = 0; s < links.SourceCount; ++s) {
        if (!AnyValueBelow(tree, item, s))
            links.Source[size_t(s)].Link = lnRemove;
    }
    // Renaming runs last; a source name matters only for a field that gets added.
    MakeNamesUnique(links, destination);
    return links;
}

// The choices come in order: free compatible destination fields, then lnAdd, then lnRemove.
// TransferToGroup takes the front as the default. A row out of range gets an empty list.
std::vector<int> LinkChoices(const TFieldsLinks& links, const TGroupFields& destination, int source) {
    std::vector<int> choices;
    if (source < 0 || source >= links.SourceCount)
        return choices;
    const std::uint8_t type = links.Source[size_t(source)].Type;
    // A destination field linked by another row is not offered, while the row's own link stays a
    // choice. The range check leaves out the special link values.
    std::array<bool, kMaxFields> taken{};
    for (int s = 0; s < links.SourceCount; ++s) {
        const int link = links.Source[size_t(s)].Link;
        if (s != source && link >= 0 && link < kMaxFields)
            taken[size_t(link)] = true;
    }
    for (int d = 0; d < links.DestinationCount; ++d) {
        if (!taken[size_t(d)] && CompatibleFieldTypes(type, destination.Types[size_t(d)]))
            choices.push_back(d);
    }
    // Adding a Login or Password field is offered only when the destination has no field of that
    // type, which keeps the rule of one per group.
    const bool unique = type == ftLogin || type == ftPassword;
    if (!unique || destination.IndexOfType(type) < 0)
        choices.push_back(lnAdd);
    choices.push_back(lnRemove);
    return choices;
}

namespace {

// Checks the dialog's answer: every row one of its choices, no destination field twice.
void CheckDecisions(const TFieldsLinks& links, const TGroupFields& destination, const std::vector<int>& rows) {
    // Counts over all rows, automatic links included, so a dialog choice cannot reuse a field that
    // was linked automatically.
    std::array<int, kMaxFields> uses{};
    for (int s = 0; s < links.SourceCount; ++s) {
        const int link = links.Source[size_t(s)].Link;
        if (link >= 0 && link < kMaxFields && ++uses[size_t(link)] > 1)
            throw std::invalid_argument("Two fields are linked to one destination field");
    }
    for (const int s : rows) {
        const std::vector<int> choices = LinkChoices(links, destination, s);
        if (std::find(choices.begin(), choices.end(), links.Source[size_t(s)].Link) == choices.end())
            throw std::invalid_argument("A field link is not one of its choices");
    }
}

// One node to copy; ParentIndex names the earlier entry whose copy becomes this node's container.
struct TSourceNode {
    TNodeId Node;
    int ParentIndex; // index into the list of the node's parent, -1 for the moved item
};

} // namespace

TGroupTransferResult TransferToGroup(TKVTree& tree, TNodeId item, TNodeId target, const TGroupTransferOptions& options,
                                     const TGroupTransferHooks& hooks, const TStoreKey& key) {
    const TNodeKind kind = tree.Kind(item);
    if (kind != nkFolder && kind != nkRecord)
        throw std::logic_error("Only folders and records move between groups");
    // Dropping onto a record means dropping into the record's container.
    const TNodeId container = tree.Kind(target) == nkRecord ? tree.Parent(target) : target;
    // Refuses a target inside the moved item, a trash, anything inside a trash, and an item taken
    // from a trash.
    if (tree.IsInSubtree(container, item) || tree.Kind(container) == nkTrash || tree.IsInTrash(container) ||
        tree.IsInTrash(item))
        throw std::logic_error("The item cannot go there");
    const TNodeId destinationGroup = tree.GroupOf(container);

    TGroupTransferResult result;
    TProgressNote progress{hooks};
    // The note is shown only for subtrees of more than kTransferProgressThreshold nodes.
    if (options.ShowProgress && SubtreeSize(tree, item) > kTransferProgressThreshold && hooks.ProgressBegin) {
        const QString section = QLatin1String(kLinksEditorSection);
        const QString what =
            GetText(section, options.Copy ? QStringLiteral("strWhileCopying") : QStringLiteral("strWhileMoving"));
        hooks.ProgressBegin(GetText(section, QStringLiteral("strPleaseWaitWhile")).arg(what));
        progress.Shown = true;
    }

    TFieldsLinks links = MakeFieldsLinks(tree, item, destinationGroup);
    const TGroupFields destination = tree.GroupFields(destinationGroup);
    // Only a field that may still be added must fit the name limit.
    for (int s = 0; s < links.SourceCount; ++s) {
        if (links.Source[size_t(s)].Link == lnNotLinked &&
            CharacterCount(links.Source[size_t(s)].Name) > kMaxFieldNameLength) {
            // Nothing has changed yet; the result carries the warning in Stopped.
            result.Stopped = TGroupMessage::Links("strWarningLengthMustBeLess100Chars");
            if (hooks.Warn)
                hooks.Warn(result.Stopped);
            return result;
        }
    }

    const std::vector<int> rows = links.PendingRows();
    // An empty folder has no values to keep, so its open rows are removed without asking.
    const bool emptyFolder = kind == nkFolder && tree.ChildCount(item) == 0;
    if (emptyFolder) {
        for (const int s : rows)
            links.Source[size_t(s)].Link = lnRemove;
    } else if (!rows.empty()) {
        for (const int s : rows) {
            // Preselects the first choice: a free compatible destination field, else adding, else
            // removal.
            links.Source[size_t(s)].Link = LinkChoices(links, destination, s).front();
            links.Source[size_t(s)].InDialog = true;
        }
        // Asks until the answer fits. A missing hook or a refusal cancels with nothing changed. An
        // answer whose additions would take the group past kMaxFields gives a warning, and the
        // dialog is asked again with the rows as they were left.
        for (;;) {
            if (!hooks.DecideLinks || !hooks.DecideLinks(links))
                return result;
            CheckDecisions(links, destination, rows);
            if (links.DestinationCount + links.AddCount() <= kMaxFields)
                break;
            if (hooks.Warn)
                hooks.Warn(TGroupMessage::Links("strWarningTheRecordCantToContentMoreThan20Fields"));
        }
    }

    // Everything below changes the tree; the store is sealed before the source goes away, and a
    // store failure undoes the tree's changes.
    const TUnmaskedEntry originalGroup = tree.Entry(destinationGroup);
    // Added fields are appended after the existing ones and each lnAdd link is rewritten to its
    // new index. Example: with 5 destination fields, two additions become fields 5 and 6. Later
    // code drops any link below 0.
    TPasswordEntry newGroup = *originalGroup;
    int fieldCount = links.DestinationCount;
    for (int s = 0; s < links.SourceCount; ++s) {
        TSourceFieldLink& link = links.Source[size_t(s)];
        if (link.Link != lnAdd)
            continue;
        newGroup.Fields[size_t(fieldCount)] = link.Name;
        newGroup.FieldTypes[size_t(fieldCount)] = link.Type;
        newGroup.DefaultValues[size_t(fieldCount)].clear();
        link.Link = fieldCount++;
    }

    // Breadth-first list: each child follows its parent, so the parent's copy exists when the
    // child is inserted.
    std::vector<TSourceNode> sources{{item, -1}};
    for (size_t i = 0; i < sources.size(); ++i) {
        if (tree.Kind(sources[i].Node) != nkFolder)
            continue;
        for (const TNodeId child : tree.Children(sources[i].Node)) {
            // A folder's children are taken only up to its first trash child; the trash and any
            // child after it are not copied.
            if (tree.Kind(child) == nkTrash)
                break;
            sources.push_back({child, int(i)});
        }
    }
    const TGroupFields sourceFields = tree.GroupFields(item);
    // The store is opened only when some record holds a value in a File field, and before any tree
    // change. A store that cannot be opened stops the transfer with the tree untouched.
    bool needsStore = false;
    for (const TSourceNode& source : sources) {
        for (int s = 0; s < links.SourceCount && !needsStore; ++s) {
            needsStore = sourceFields.Types[size_t(s)] == ftFile && tree.Kind(source.Node) == nkRecord &&
                         tree.HasFieldValue(source.Node, s);
        }
    }
    std::unique_ptr<TAttachmentBatch> batch;
    if (needsStore)
        batch = std::make_unique<TAttachmentBatch>(tree.Attachments(), key);

    // The group entry is rewritten only when fields were added.
    const bool groupChanged = fieldCount != links.DestinationCount;
    if (groupChanged)
        tree.SetEntry(destinationGroup, newGroup);
    std::vector<TNodeId> copies(sources.size(), kNoNode);
    // Containers whose children may need sorting: the target and each copied folder.
    std::vector<TNodeId> filled{container};
    try {
        for (size_t i = 0; i < sources.size(); ++i) {
            const TUnmaskedEntry from = tree.Entry(sources[i].Node);
            const TNodeId into = sources[i].ParentIndex < 0 ? container : copies[size_t(sources[i].ParentIndex)];
            TPasswordEntry entry;
            entry.Kind = from->Kind;
            entry.Name = UniqueItemName(tree, into, from->Name);
            entry.Comment = from->Comment;
            entry.LastChanged = from->LastChanged;
            entry.ExpirePeriod = from->ExpirePeriod;
            entry.ExpireDate = from->ExpireDate;
            entry.AutoFill = from->AutoFill;
            // The record flag carries over only with KeepBookmarks; a folder's flag starts at 0.
            entry.Flag = from->Kind == nkRecord && options.KeepBookmarks ? from->Flag : 0;
            if (from->Kind == nkRecord) {
                for (int s = 0; s < links.SourceCount; ++s) {
                    const int d = links.Source[size_t(s)].Link;
                    // Removed fields and empty values are not written.
                    if (d < 0 || from->Fields[size_t(s)].isEmpty())
                        continue;
                    QByteArray value = from->Fields[size_t(s)];
                    const TAttachmentRef ref =
                        sourceFields.Types[size_t(s)] == ftFile ? SplitAttachmentValue(value) : TAttachmentRef();
                    // An attachment gets a new id and its content is stored again under it, for a
                    // copy as for a move. The old attachment is deleted later, and only when
                    // moving.
                    if (ref.Valid && batch) {
                        bool found = false;
                        const QByteArray content = batch->Find(ref.FileName, ref.Id, found);
                        // A dangling reference stays as it was: there is nothing to copy.
                        if (found) {
                            const QByteArray id = NewAttachmentId();
                            batch->Add(ref.FileName, id, content);
                            value = MakeAttachmentValue(ref.FileName, id);
                        }
                    }
                    entry.Fields[size_t(d)] = value;
                }
            }
            // The moved item lands like a new item of its kind; what comes below it lands after
            // the folders of its new parent.
            const int row =
                sources[i].ParentIndex < 0 ? InsertRow(tree, into, entry.Kind) : InsertRow(tree, into, nkFolder);
            copies[i] = tree.InsertNode(into, row, entry);
            if (entry.Kind == nkFolder)
                filled.push_back(copies[i]);
            entry.FieldTypes.fill(ftPassword);
            entry.WipeSecrets();
        }
        // Deletes run only for a move, after every copy exists. Commit then seals the store once
        // for all the additions and deletions.
        if (batch) {
            if (!options.Copy) {
                for (const TSourceNode& source : sources) {
                    if (tree.Kind(source.Node) != nkRecord)
                        continue;
                    for (int s = 0; s < links.SourceCount; ++s) {
                        if (sourceFields.Types[size_t(s)] != ftFile)
                            continue;
                        const TAttachmentRef ref = SplitAttachmentValue(tree.FieldValue(source.Node, s));
                        if (ref.Valid)
                            batch->Delete(ref.FileName, ref.Id);
                    }
                }
            }
            batch->Commit();
        }
    } catch (...) {
        // Removing the first copy removes everything copied below it. The source is still in
        // place, and the group entry gets its old field list back.
        if (copies.front() != kNoNode)
            tree.RemoveNode(copies.front());
        if (groupChanged)
            tree.SetEntry(destinationGroup, *originalGroup);
        throw;
    }

    // The source is removed only after the store is committed, so a failed move keeps the
    // original.
    if (!options.Copy)
        tree.RemoveNode(item);
    // Sorting follows the destination group's flag, the one SetSortRecords sets, and covers the
    // target and each copied folder.
    if (tree.Flag(destinationGroup) && hooks.SortContainer) {
        for (const TNodeId at : filled)
            hooks.SortContainer(at);
    }
    if (hooks.Save)
        hooks.Save();
    result.Done = true;
    // NewItem is the copy of item itself.
    result.NewItem = copies.front();
    return result;
}

} // namespace kv
