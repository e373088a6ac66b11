#pragma once

#include "core/tree/AttachmentStore.h"
#include "core/tree/RecordModel.h"
#include "core/tree/Tree.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

namespace kv {

// Language sections of the group editor (and its field editor) and of the links dialog.
inline constexpr char kGroupEditorSection[] = "frmEditGroups";
inline constexpr char kLinksEditorSection[] = "frmGroupsLinksEditor";

// A message of the group dialogs by language section and key. An empty key means "accepted".
struct TGroupMessage {
    QString Section;
    QString Key;

    bool Ok() const { return Key.isEmpty(); }
    // The language text of the message (the key itself when the language has no such text).
    QString Text() const;
    static TGroupMessage Accepted() { return {}; }
    static TGroupMessage Editor(const char* key) { return {QLatin1String(kGroupEditorSection), QLatin1String(key)}; }
    static TGroupMessage Links(const char* key) { return {QLatin1String(kLinksEditorSection), QLatin1String(key)}; }
};

// ---- Characters and names ------------------------------------------------------------------

// Number of characters (code points) of UTF-8 text.
int CharacterCount(const QByteArray& utf8);
// The first `maxCharacters` characters of UTF-8 text (the whole text when it is shorter).
QByteArray CharacterPrefix(const QByteArray& utf8, int maxCharacters);

// The language text (section "Global") naming a field type 0-8; empty for other values.
QString FieldTypeName(std::uint8_t type);
// The language key of a field type 0-8 ("strLogin" ...); empty for other values.
QString FieldTypeKey(std::uint8_t type);

// Two field types are compatible when both are File, or both are IP address, or neither is
// File nor IP address: values move between compatible fields without losing meaning.
bool CompatibleFieldTypes(std::uint8_t a, std::uint8_t b);

// True when the group entry keeps every rule of a group's fields: at least one field, the
// names filled from index 0 without gaps, not empty, at most 50 characters, no backslash,
// unique without regard to case; types 0-8 with at most one Login and one Password; a group
// name of 1-80 characters without backslash; a comment of at most 50000 characters.
bool IsValidGroupDefinition(const TPasswordEntry& group);

// ---- Change log ----------------------------------------------------------------------------

// One entry of a group's change log: a word and decimal numbers joined by the field marker.
enum TGroupChangeKind {
    gckUnknown,
    gckAdd,      // "ADD" M name M type M index
    gckDelete,   // "DEL" M index
    gckChange,   // "CHANGE" M old type M new type M index
    gckExchange, // "EXCHANGE" M index a M index b
};

struct TGroupChange {
    TGroupChangeKind Kind = gckUnknown;
    QByteArray Name; // ADD
    int Type = 0;    // ADD: the new field's type
    int OldType = 0; // CHANGE
    int NewType = 0; // CHANGE
    int Index = 0;   // ADD, DEL, CHANGE; EXCHANGE: index a
    int IndexB = 0;  // EXCHANGE
};

using TGroupChangeLog = QList<QByteArray>;

QByteArray FormatAddChange(const QByteArray& name, int type, int index);
QByteArray FormatDeleteChange(int index);
QByteArray FormatTypeChange(int oldType, int newType, int index);
QByteArray FormatExchangeChange(int indexA, int indexB);
// Splits an entry at the field marker; the word compares without regard to case. Entries with
// an unknown word, missing or non-decimal numbers, or indexes / types out of range read as
// gckUnknown (and are skipped when the log is applied).
TGroupChange ParseGroupChange(const QByteArray& entry);

// True when applying the log would lose data of existing records: it removes a field, or
// changes a type from or to File, or to IP address.
bool ChangeLogLosesData(const TGroupChangeLog& log);

// ---- Group editor --------------------------------------------------------------------------

// The rules of the group editor and its field editor, without any window. The editor works on
// a copy of the group entry; for an existing group every change of the field list that
// affects stored values is logged.
class TGroupEditor {
public:
    // A new group starts from `entry` (the default template, empty name, sorting on); an
    // existing one from the group's entry.
    TGroupEditor(const TPasswordEntry& entry, bool isNew);

    bool IsNew() const { return FIsNew; }
    const TPasswordEntry& Entry() const { return FEntry; }
    const TGroupChangeLog& ChangeLog() const { return FLog; }
    int FieldCount() const { return FEntry.FieldCount(); }
    bool CanAddField() const { return FieldCount() < kMaxFields; }

    // Name, comment and flag as the boxes take them: the name cut to 80 characters, the
    // comment to 50000.
    void SetName(const QByteArray& name);
    void SetComment(const QByteArray& comment);
    void SetSortRecords(bool on) { FEntry.Flag = on ? 1 : 0; }
    // Default values, expiry defaults and auto-fill from the record editor's default-values
    // mode (field names and types are left as they are).
    void SetDefaults(const TPasswordEntry& defaults);
    // Replaces the field list, default values, auto-fill and expiry defaults by a template's
    // (new groups only; false for an existing group).
    bool LoadTemplate(const TPasswordEntry& templ);

    // The field editor's OK for a new field (`index` -1) or the field at `index`: the name
    // (cut to 50 characters as the name box does) must not be empty, must not be another
    // field's name without regard to case, must hold no backslash, and a Login or Password
    // type must not exist yet (keeping a field's own type is allowed).
    TGroupMessage CheckField(int index, const QByteArray& name, std::uint8_t type) const;

    // Each returns the check's message; on acceptance the change is made and logged.
    TGroupMessage AddField(const QByteArray& name, std::uint8_t type);
    TGroupMessage EditField(int index, const QByteArray& name, std::uint8_t type);
    // Removes the field and moves the later ones up. False for an index without a field.
    bool RemoveField(int index);
    // Swap with the neighbour; false when there is none.
    bool MoveFieldUp(int index);
    bool MoveFieldDown(int index);

    // The editor's OK, in order: empty name, no field, backslash in the name, a name another
    // group has (for an existing group `group`, only a name that differs from its own without
    // regard to case), and for an existing group holding records, a log that would lose data
    // asks `askDataLost` (with the "msgDataLostAtt" message) and is refused on no.
    TGroupMessage Accept(const TKVTree& tree, TNodeId group,
                         const std::function<bool(const TGroupMessage&)>& askDataLost) const;

private:
    void SwapFields(int a, int b);

    TPasswordEntry FEntry;
    bool FIsNew;
    TGroupChangeLog FLog;
};

// True when a group of that name (without regard to case) exists other than `except`.
bool GroupNameExists(const TKVTree& tree, const QByteArray& name, TNodeId except = kNoNode);
// True when the group holds at least one record anywhere below it, its trash included.
bool GroupHasRecords(const TKVTree& tree, TNodeId group);

// Carries a change log over to every record of `group` (trash contents included), entries in
// order: values cleared, moved or swapped; attachments of removed or retyped File values are
// deleted from the store in one batch (one decipher, one encipher, only when there is one to
// delete). `typesBefore` are the group's types before the edit. The store is changed before the
// records: when it cannot be opened or sealed the storage error is raised and no record changed.
void ApplyGroupChangeLog(TKVTree& tree, TNodeId group, const TFieldTypes& typesBefore, const TGroupChangeLog& log,
                         const TStoreKey& key);
// The same after the group's new entry is already in place (the tree operations' ApplyEdit):
// the types before the edit are worked out from the log.
void ApplyGroupChangeLog(TKVTree& tree, TNodeId group, const TGroupChangeLog& log, const TStoreKey& key);
// Writes an edited group definition and applies its log; on a storage error the group's old
// entry is put back.
void ApplyGroupChanges(TKVTree& tree, TNodeId group, const TPasswordEntry& entry, const TGroupChangeLog& log,
                       const TStoreKey& key);

// The group's types before the logged changes, worked back from the types after them; the
// type of a removed field cannot be known and reads as 0xFF.
TFieldTypes TypesBeforeChanges(const TFieldTypes& after, const TGroupChangeLog& log);

} // namespace kv
