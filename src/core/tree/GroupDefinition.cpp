/*
 * Validates and edits group definitions, the named and typed field slots that the group's records
 * fill in, and carries the edits over to those records. TGroupEditor edits a copy of the group
 * entry. For an existing group it logs each add, delete, type change and exchange as a text line
 * joined by MARK, and Accept checks the result. ApplyGroupChanges stores the new definition and
 * replays the log on unmasked copies of each record. File attachments whose field goes away are
 * deleted from the attachment store before any record is written back.
 */
#include "core/tree/GroupDefinition.h"

#include "core/settings/Language.h"

#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

namespace kv {

// A key with no translation is shown as the key itself.
QString TGroupMessage::Text() const {
    const QString text = GetText(Section, Key);
    return text == TLanguage::ErrorMarker ? Key : text;
}

// Counts UTF-8 lead bytes: each byte not of the form 10xxxxxx starts a character, so "é" (C3 A9)
// counts as one.
int CharacterCount(const QByteArray& utf8) {
    int count = 0;
    for (const char c : utf8) {
        if ((std::uint8_t(c) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

// Cuts just before the lead byte of character maxCharacters + 1: "abc" with 2 gives "ab", and a
// text no longer than the limit comes back whole.
QByteArray CharacterPrefix(const QByteArray& utf8, int maxCharacters) {
    int count = 0;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        if ((std::uint8_t(utf8[i]) & 0xC0) != 0x80 && count++ == maxCharacters)
            return utf8.left(i);
    }
    return utf8;
}

QString FieldTypeKey(std::uint8_t type) {
    static const char* const keys[] = {"strLogin",    "strPassword", "strURL",  "strCommandLine",
                                       "strEmail",    "strFile",     "strText", "strAdditionalPassword",
                                       "strIPAddress"};
    // The type number is the index into keys; a type above kMaxFieldType has no key and gives an
    // empty string.
    return type <= kMaxFieldType ? QLatin1String(keys[type]) : QString();
}

QString FieldTypeName(std::uint8_t type) {
    const QString key = FieldTypeKey(type);
    return key.isEmpty() ? QString() : GetText(QStringLiteral("Global"), key);
}

bool CompatibleFieldTypes(std::uint8_t a, std::uint8_t b) {
    // File and IP address fields match only their own type; any other pair is compatible.
    const bool aSpecial = a == ftFile || a == ftIPAddress;
    const bool bSpecial = b == ftFile || b == ftIPAddress;
    return aSpecial || bSpecial ? a == b : true;
}

bool IsValidGroupDefinition(const TPasswordEntry& group) {
    // The name must be non-empty, free of backslashes and within the length limit counted in
    // characters.
    if (group.Name.isEmpty() || group.Name.contains('\\') || CharacterCount(group.Name) > kMaxGroupNameLength)
        return false;
    if (CharacterCount(group.Comment) > kMaxCommentLength)
        return false;
    const int count = group.FieldCount();
    if (count == 0)
        return false;
    QSet<QString> names;
    int logins = 0;
    int passwords = 0;
    for (int i = 0; i < kMaxFields; ++i) {
        const QByteArray& name = group.Fields[size_t(i)];
        // Slots past the field count must be empty.
        if (i >= count) {
            if (!name.isEmpty())
                return false; // a gap in the list
            continue;
        }
        const std::uint8_t type = group.FieldTypes[size_t(i)];
        if (name.contains('\\') || CharacterCount(name) > kMaxFieldNameLength || type > kMaxFieldType)
            return false;
        // Names must be unique after case folding, so "Login" and "LOGIN" clash.
        const QString folded = QString::fromUtf8(name).toCaseFolded();
        if (names.contains(folded))
            return false;
        names.insert(folded);
        logins += type == ftLogin;
        passwords += type == ftPassword;
    }
    // At most one Login and one Password field.
    return logins <= 1 && passwords <= 1;
}

// ---- Change log ----------------------------------------------------------------------------

namespace {

// e.g. "DEL" with {"3"} gives "DEL" + MARK + "3".
QByteArray JoinChange(const QByteArray& word, std::initializer_list<QByteArray> parts) {
    QByteArray entry = word;
    for (const QByteArray& part : parts)
        entry += Mark() + part;
    return entry;
}

// A strict decimal number within [low, high]; false otherwise.
bool ReadNumber(const QByteArray& text, int low, int high, int& value) {
    // At most nine digits, so toInt stays within int; signs and spaces are refused.
    if (text.isEmpty() || text.size() > 9)
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    value = text.toInt();
    return value >= low && value <= high;
}

// Splits at each MARK; an entry without MARK comes back as one part, so the list below always has
// a first part.
QList<QByteArray> SplitAtMark(const QByteArray& entry) {
    QList<QByteArray> parts;
    const QByteArray mark = Mark();
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = entry.indexOf(mark, from);
        if (at < 0) {
            parts.append(entry.mid(from));
            return parts;
        }
        parts.append(entry.mid(from, at - from));
        from = at + mark.size();
    }
}

} // namespace

QByteArray FormatAddChange(const QByteArray& name, int type, int index) {
    return JoinChange("ADD", {name, QByteArray::number(type), QByteArray::number(index)});
}

QByteArray FormatDeleteChange(int index) {
    return JoinChange("DEL", {QByteArray::number(index)});
}

QByteArray FormatTypeChange(int oldType, int newType, int index) {
    return JoinChange("CHANGE", {QByteArray::number(oldType), QByteArray::number(newType), QByteArray::number(index)});
}

QByteArray FormatExchangeChange(int indexA, int indexB) {
    return JoinChange("EXCHANGE", {QByteArray::number(indexA), QByteArray::number(indexB)});
}

TGroupChange ParseGroupChange(const QByteArray& entry) {
    const QList<QByteArray> parts = SplitAtMark(entry);
    // The word matches without regard to case, but the number of parts must fit the word exactly.
    const QByteArray word = parts.first().toUpper();
    TGroupChange change;
    const int lastIndex = kMaxFields - 1;
    bool ok = false;
    if (word == "ADD" && parts.size() == 4) {
        change.Name = parts[1];
        ok = ReadNumber(parts[2], 0, kMaxFieldType, change.Type) && ReadNumber(parts[3], 0, lastIndex, change.Index);
        change.Kind = gckAdd;
    } else if (word == "DEL" && parts.size() == 2) {
        ok = ReadNumber(parts[1], 0, lastIndex, change.Index);
        change.Kind = gckDelete;
    } else if (word == "CHANGE" && parts.size() == 4) {
        ok = ReadNumber(parts[1], 0, kMaxFieldType, change.OldType) &&
             ReadNumber(parts[2], 0, kMaxFieldType, change.NewType) && ReadNumber(parts[3], 0, lastIndex, change.Index);
        change.Kind = gckChange;
    } else if (word == "EXCHANGE" && parts.size() == 3) {
        ok = ReadNumber(parts[1], 0, lastIndex, change.Index) && ReadNumber(parts[2], 0, lastIndex, change.IndexB);
        change.Kind = gckExchange;
    }
    // A wrong part count or an out-of-range number gives the default change, the same as an
    // unknown word.
    return ok ? change : TGroupChange();
}

// A delete, a field leaving the File type, or a field becoming File or IP address counts as losing
// data.
bool ChangeLogLosesData(const TGroupChangeLog& log) {
    for (const QByteArray& entry : log) {
        const TGroupChange change = ParseGroupChange(entry);
        if (change.Kind == gckDelete)
            return true;
        if (change.Kind == gckChange &&
            (change.OldType == ftFile || change.NewType == ftFile || change.NewType == ftIPAddress))
            return true;
    }
    return false;
}

// ---- Group editor --------------------------------------------------------------------------

TGroupEditor::TGroupEditor(const TPasswordEntry& entry, bool isNew) : FEntry(entry), FIsNew(isNew) {
    // The edited copy is always a group, whatever kind the source entry had.
    FEntry.Kind = nkGroup;
}

void TGroupEditor::SetName(const QByteArray& name) {
    // Cut to the limit in characters, not bytes.
    FEntry.Name = CharacterPrefix(name, kMaxGroupNameLength);
}

void TGroupEditor::SetComment(const QByteArray& comment) {
    FEntry.Comment = CharacterPrefix(comment, kMaxCommentLength);
}

void TGroupEditor::SetDefaults(const TPasswordEntry& defaults) {
    FEntry.DefaultValues = defaults.DefaultValues;
    FEntry.ExpirePeriod = defaults.ExpirePeriod;
    FEntry.ExpireDate = defaults.ExpireDate;
    FEntry.AutoFill = defaults.AutoFill;
}

bool TGroupEditor::LoadTemplate(const TPasswordEntry& templ) {
    // Refused for an existing group: a template replaces all fields at once and writes no log
    // entries.
    if (!FIsNew)
        return false;
    FEntry.Fields = templ.Fields;
    FEntry.FieldTypes = templ.FieldTypes;
    FEntry.DefaultValues = templ.DefaultValues;
    FEntry.AutoFill = templ.AutoFill;
    FEntry.ExpirePeriod = templ.ExpirePeriod;
    FEntry.ExpireDate = templ.ExpireDate;
    return true;
}

TGroupMessage TGroupEditor::CheckField(int index, const QByteArray& name, std::uint8_t type) const {
    // The checks run on the cut name, the one AddField and EditField store.
    const QByteArray cut = CharacterPrefix(name, kMaxFieldNameLength);
    if (cut.isEmpty())
        return TGroupMessage::Editor("msgFieldNameCanNotBeBlank");
    const int count = FieldCount();
    const QString folded = QString::fromUtf8(cut).toCaseFolded();
    // Index -1 (from AddField) compares against every field.
    for (int i = 0; i < count; ++i) {
        if (i != index && QString::fromUtf8(FEntry.Fields[size_t(i)]).toCaseFolded() == folded)
            return TGroupMessage::Editor("msgFieldAlreadyExists");
    }
    if (cut.contains('\\'))
        return TGroupMessage::Editor("msgIncorrectFieldName");
    if (type > kMaxFieldType)
        return TGroupMessage::Editor("msgIncorrectFieldName");
    // A second Login or Password field is refused; the slot being edited is left out of the
    // search.
    if (type == ftLogin || type == ftPassword) {
        for (int i = 0; i < count; ++i) {
            if (i != index && FEntry.FieldTypes[size_t(i)] == type)
                return TGroupMessage::Editor("msgUniqueTypeAlreadyExists");
        }
    }
    return TGroupMessage::Accepted();
}

TGroupMessage TGroupEditor::AddField(const QByteArray& name, std::uint8_t type) {
    if (!CanAddField())
        return TGroupMessage::Editor("strWarningTheRecordCantToContentMoreThan20Fields");
    const TGroupMessage check = CheckField(-1, name, type);
    if (!check.Ok())
        return check;
    const int index = FieldCount();
    FEntry.Fields[size_t(index)] = CharacterPrefix(name, kMaxFieldNameLength);
    FEntry.FieldTypes[size_t(index)] = type;
    // Clears any default left in the reused slot.
    FEntry.DefaultValues[size_t(index)].clear();
    // A new group logs nothing, since it has no records to update.
    if (!FIsNew)
        FLog.append(FormatAddChange(FEntry.Fields[size_t(index)], type, index));
    return check;
}

TGroupMessage TGroupEditor::EditField(int index, const QByteArray& name, std::uint8_t type) {
    // An index outside the field list gets the blank-name message.
    if (index < 0 || index >= FieldCount())
        return TGroupMessage::Editor("msgFieldNameCanNotBeBlank");
    const TGroupMessage check = CheckField(index, name, type);
    if (!check.Ok())
        return check;
    const std::uint8_t oldType = FEntry.FieldTypes[size_t(index)];
    FEntry.Fields[size_t(index)] = CharacterPrefix(name, kMaxFieldNameLength);
    FEntry.FieldTypes[size_t(index)] = type;
    // A renamed field keeps its values; only a new type touches them.
    if (!FIsNew && oldType != type)
        FLog.append(FormatTypeChange(oldType, type, index));
    return check;
}

bool TGroupEditor::RemoveField(int index) {
    const int count = FieldCount();
    if (index < 0 || index >= count)
        return false;
    // Shifts later slots down by one and clears the last: removing index 1 of A, B, C leaves A, C.
    for (int i = index; i < kMaxFields - 1; ++i) {
        FEntry.Fields[size_t(i)] = FEntry.Fields[size_t(i + 1)];
        FEntry.FieldTypes[size_t(i)] = FEntry.FieldTypes[size_t(i + 1)];
        FEntry.DefaultValues[size_t(i)] = FEntry.DefaultValues[size_t(i + 1)];
    }
    FEntry.Fields[kMaxFields - 1].clear();
    FEntry.FieldTypes[kMaxFields - 1] = 0;
    FEntry.DefaultValues[kMaxFields - 1].clear();
    if (!FIsNew)
        FLog.append(FormatDeleteChange(index));
    return true;
}

void TGroupEditor::SwapFields(int a, int b) {
    std::swap(FEntry.Fields[size_t(a)], FEntry.Fields[size_t(b)]);
    std::swap(FEntry.FieldTypes[size_t(a)], FEntry.FieldTypes[size_t(b)]);
    std::swap(FEntry.DefaultValues[size_t(a)], FEntry.DefaultValues[size_t(b)]);
}

bool TGroupEditor::MoveFieldUp(int index) {
    if (index < 1 || index >= FieldCount())
        return false;
    SwapFields(index - 1, index);
    // An exchange is logged by both indexes; ParseGroupChange allows them in either order.
    if (!FIsNew)
        FLog.append(FormatExchangeChange(index - 1, index));
    return true;
}

bool TGroupEditor::MoveFieldDown(int index) {
    if (index < 0 || index + 1 >= FieldCount())
        return false;
    // The pair is swapped and logged with the higher index first; swapping is symmetric, so the
    // order does not matter.
    SwapFields(index + 1, index);
    if (!FIsNew)
        FLog.append(FormatExchangeChange(index + 1, index));
    return true;
}

TGroupMessage TGroupEditor::Accept(const TKVTree& tree, TNodeId group,
                                   const std::function<bool(const TGroupMessage&)>& askDataLost) const {
    if (FEntry.Name.isEmpty())
        return TGroupMessage::Editor("msgGroupNameMustBeAtLeastOneCharacter");
    if (FieldCount() == 0)
        return TGroupMessage::Editor("msgYouMustSpecifyOneTypeAtLeast");
    if (FEntry.Name.contains('\\'))
        return TGroupMessage::Editor("msgIncorrectGroupName");
    // A new group, or one without a node, counts as not existing, so its name is checked against
    // every group.
    const bool existing = !FIsNew && group != kNoNode;
    // A change of letter case alone does not count as a rename, so the name search is skipped for
    // it.
    const bool renamed =
        !existing ||
        QString::fromUtf8(FEntry.Name).compare(QString::fromUtf8(tree.Name(group)), Qt::CaseInsensitive) != 0;
    // For an existing group, the group itself is left out of the search.
    if (renamed && GroupNameExists(tree, FEntry.Name, existing ? group : kNoNode))
        return TGroupMessage::Editor("msgErrGroupAlreadyExists");
    // Asks only when the log loses data and the group has records; without a callback, or on a no,
    // the question comes back as the refusal.
    if (existing && ChangeLogLosesData(FLog) && GroupHasRecords(tree, group)) {
        const TGroupMessage question = TGroupMessage::Editor("msgDataLostAtt");
        if (!askDataLost || !askDataLost(question))
            return question;
    }
    return TGroupMessage::Accepted();
}

bool GroupNameExists(const TKVTree& tree, const QByteArray& name, TNodeId except) {
    const QString wanted = QString::fromUtf8(name);
    // Only the top level, the children of kNoNode, is searched.
    for (const TNodeId group : tree.Children(kNoNode)) {
        if (group != except && QString::fromUtf8(tree.Name(group)).compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool GroupHasRecords(const TKVTree& tree, TNodeId group) {
    // NextPreOrderSkip gives the first node after the group's subtree, so the walk covers exactly
    // its descendants.
    const TNodeId end = tree.NextPreOrderSkip(group);
    for (TNodeId at = tree.NextPreOrder(group); at != end; at = tree.NextPreOrder(at)) {
        if (tree.Kind(at) == nkRecord)
            return true;
    }
    return false;
}

// ---- Applying the log ----------------------------------------------------------------------

namespace {

// A type the log cannot tell: the type of a field that a DEL entry removed.
constexpr std::uint8_t kUnknownType = 0xFF;

// Lines that do not parse are dropped here and never replayed.
std::vector<TGroupChange> ParseLog(const TGroupChangeLog& log) {
    std::vector<TGroupChange> changes;
    for (const QByteArray& line : log) {
        TGroupChange change = ParseGroupChange(line);
        if (change.Kind != gckUnknown)
            changes.push_back(std::move(change));
    }
    return changes;
}

} // namespace

// Undoes the log from its last entry back to recover the types the records still carry; e.g. after
// [Login, Text], the log "EXCHANGE 0 1" gives [Text, Login].
TFieldTypes TypesBeforeChanges(const TFieldTypes& after, const TGroupChangeLog& log) {
    const std::vector<TGroupChange> changes = ParseLog(log);
    TFieldTypes types = after;
    for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
        const size_t index = size_t(change->Index);
        switch (change->Kind) {
        case gckAdd:
            types[index] = 0; // the first free slot
            break;
        case gckDelete:
            // Undoing a delete reopens the slot: later types shift up one place and the removed
            // type is unknown.
            for (size_t i = kMaxFields - 1; i > index; --i)
                types[i] = types[i - 1];
            types[index] = kUnknownType;
            break;
        case gckChange:
            types[index] = std::uint8_t(change->OldType);
            break;
        case gckExchange:
            std::swap(types[index], types[size_t(change->IndexB)]);
            break;
        case gckUnknown:
            break;
        }
    }
    return types;
}

void ApplyGroupChangeLog(TKVTree& tree, TNodeId group, const TFieldTypes& typesBefore, const TGroupChangeLog& log,
                         const TStoreKey& key) {
    if (tree.Kind(group) != nkGroup)
        throw std::logic_error("This is not a group!");
    const std::vector<TGroupChange> changes = ParseLog(log);
    if (changes.empty())
        return;

    // Work on unmasked copies of every record; the records change only after the store did.
    struct TWork {
        TNodeId Node;
        TPasswordEntry Entry;
    };
    // Each record is copied together with its node so it can be written back after the store
    // changes.
    std::vector<TWork> records;
    const TNodeId end = tree.NextPreOrderSkip(group);
    for (TNodeId at = tree.NextPreOrder(group); at != end; at = tree.NextPreOrder(at)) {
        if (tree.Kind(at) == nkRecord)
            records.push_back({at, *tree.Entry(at)});
    }
    std::vector<TAttachmentRef> removed;
    // A valid reference is queued for deletion from the store; with keepName the field keeps only
    // the file name as text.
    const auto dropAttachment = [&removed](QByteArray& value, bool keepName) {
        const TAttachmentRef ref = SplitAttachmentValue(value);
        if (!ref.Valid)
            return;
        removed.push_back(ref);
        if (keepName)
            value = ref.FileName;
    };
    for (TWork& work : records) {
        TRecordFields& values = work.Entry.Fields;
        // The types as they stand between log entries: DEL needs the type of the field it removes.
        TFieldTypes types = typesBefore;
        // Each record replays the whole log from the same starting types.
        for (const TGroupChange& change : changes) {
            const size_t index = size_t(change.Index);
            switch (change.Kind) {
            case gckAdd:
                // A new field starts empty in every record.
                values[index].clear();
                types[index] = std::uint8_t(change.Type);
                break;
            case gckDelete:
                // Of a removed field whose type is lost only an attachment reference can be a file.
                if (types[index] == ftFile || types[index] == kUnknownType)
                    dropAttachment(values[index], false);
                // The later values move down one slot, matching RemoveField in the editor.
                for (size_t i = index; i + 1 < size_t(kMaxFields); ++i) {
                    values[i] = std::move(values[i + 1]);
                    types[i] = types[i + 1];
                }
                values[kMaxFields - 1].clear();
                types[kMaxFields - 1] = 0;
                break;
            case gckChange:
                // A field leaving File keeps its file name as plain text; a field becoming File
                // starts empty.
                if (change.OldType == ftFile)
                    dropAttachment(values[index], true);
                if (change.NewType == ftFile)
                    values[index].clear();
                types[index] = std::uint8_t(change.NewType);
                break;
            case gckExchange:
                std::swap(values[index], values[size_t(change.IndexB)]);
                std::swap(types[index], types[size_t(change.IndexB)]);
                break;
            case gckUnknown:
                break;
            }
        }
    }

    // The store is rewritten once for all records and before any record is, so a failure here
    // leaves the records unchanged.
    if (!removed.empty()) {
        TAttachmentBatch batch(tree.Attachments(), key);
        for (const TAttachmentRef& ref : removed)
            batch.Delete(ref.FileName, ref.Id);
        batch.Commit();
    }
    for (TWork& work : records) {
        tree.SetEntry(work.Node, work.Entry);
        // Values moved between indexes: wipe every one, whatever type it had.
        work.Entry.FieldTypes.fill(ftPassword);
        work.Entry.WipeSecrets();
    }
}

void ApplyGroupChangeLog(TKVTree& tree, TNodeId group, const TGroupChangeLog& log, const TStoreKey& key) {
    // Derives the starting types by undoing the log from the group's current definition.
    ApplyGroupChangeLog(tree, group, TypesBeforeChanges(tree.GroupFields(group).Types, log), log, key);
}

void ApplyGroupChanges(TKVTree& tree, TNodeId group, const TPasswordEntry& entry, const TGroupChangeLog& log,
                       const TStoreKey& key) {
    if (tree.Kind(group) != nkGroup)
        throw std::logic_error("This is not a group!");
    // Kept so the old definition can be put back if replaying the log throws.
    const TUnmaskedEntry old = tree.Entry(group);
    TPasswordEntry groupEntry = entry;
    groupEntry.Kind = nkGroup;
    // The records' values read back unchanged under the new types: the tree re-masks them.
    tree.SetEntry(group, groupEntry);
    // The replay starts from old->FieldTypes, the types before the edit, while the group already
    // holds the new definition.
    try {
        ApplyGroupChangeLog(tree, group, old->FieldTypes, log, key);
    } catch (...) {
        // Restores the old definition and rethrows the same exception.
        tree.SetEntry(group, *old);
        throw;
    }
}

} // namespace kv
