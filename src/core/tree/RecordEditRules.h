#pragma once

#include "core/tree/RecordModel.h"
#include "core/tree/TreeOperations.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace kv {

// ---- Auto-fill items -------------------------------------------------------------------------

// One auto-fill item as the record editor lists it.
struct TAutoFillItem {
    TAutoFillItem() = default;
    TAutoFillItem(bool useWildcards, TAutoFillType type, QByteArray target, QByteArray script)
        : UseWildcards(useWildcards), AutoFillType(type), Target(std::move(target)), Script(std::move(script)) {}

    bool UseWildcards = false;
    TAutoFillType AutoFillType = aftWindowCaption;
    QByteArray Target;
    QByteArray Script;
    // An item read from a packed list keeps its stored text, so that a list saved again
    // unchanged keeps every byte. An unreadable piece (fewer than four parts) is carried only
    // as that text.
    QByteArray Raw;
    bool Unreadable = false;

    bool operator==(const TAutoFillItem&) const = default;
};

// The items a record's auto-fill options hold: one item when its type is not 0; a list packed
// into Mask when the type is 0 and Mask is not empty (each item "wildcards||type||target||script"
// with escaped texts, joined by the item separator; pieces with fewer than four parts become
// unreadable items that hold their text); none otherwise.
QList<TAutoFillItem> UnpackAutoFillItems(const TAutoFillOptions& options);
// The reverse: none gives disabled options, one readable item the single-item form, anything
// else the list. `original` is what the items were unpacked from: when they are still the same
// it comes back unchanged; list items that were not changed keep their stored text; and a
// disabled or list form keeps the original's script and wildcards flag when that was one too
// (a group's disabled default still carries its sequence).
TAutoFillOptions PackAutoFillItems(const QList<TAutoFillItem>& items, const TAutoFillOptions& original = {});

// The most characters of an auto-fill script typed in the item dialog.
inline constexpr int kMaxAutoFillScriptLength = 255;

// ---- Record editor limits --------------------------------------------------------------------

inline constexpr int kMaxFieldValueLength = 255;      // characters of a one-line value
inline constexpr int kMaxRecordCommentLength = 50000; // characters
inline constexpr qint64 kMaxAttachmentSize = 65536;   // bytes of an attached file

// The range of an expiry date: the lower bound is the historic one; the upper bound is the
// last day a date box can show, so that dates in the future can be chosen.
QDate MinExpireDate();
QDate MaxExpireDate();

// The page the expiry settings open on.
enum TExpireChoice { ecNever, ecPeriod, ecDate };
// The date page when a date is set, else the period page when a period is set, else never.
TExpireChoice ExpireChoiceOf(std::uint16_t period, double date);

// An IP address box's text ("a.b.c.d") checked octet by octet. Returns false when an octet is
// above 255 or not a number. Empty octets count as 0; four empty octets give an empty value.
bool NormalizeIpAddress(const QStringList& octets, QString& value);

// True when two entries differ in anything the editor's "last changed" rule looks at: name,
// kind, comment, bookmark, the three dates, auto-fill options, any value, default value or type.
bool RecordEditChanged(const TPasswordEntry& before, const TPasswordEntry& after);

// The record editor's OK for the name: empty → "msgRecordNameMustBeAtLeastOneCharacter"; a
// record of the same name (without regard to case) in the target container →
// "msgErrRecordAlreadyExists" (for an edited record only when the name changed other than in
// letter case). `focused` is the focused item for a new record, the record itself otherwise.
QString CheckRecordName(const TTreeOperations& ops, TNodeId focused, bool isNew, const QByteArray& oldName,
                        const QByteArray& name);

// ---- Attached files of one edit ----------------------------------------------------------------

// What the record editor does to a field's attached file.
struct TAttachedFile {
    enum TState : std::uint8_t { afNew = 0, afReplaced = 1, afRemoved = 2, afNone = 0xFF };
    QByteArray FileName;
    QByteArray Id;
    QByteArray Content;
    TState State = afNone;
    QByteArray PreviousFileName;
};
using TAttachedFiles = std::array<TAttachedFile, kMaxFields>;

// Attaching `content` named `fileName` to a field whose stored value is `storedValue`: a field
// that already held a stored file keeps that file's id and becomes "replaced" (the store entry
// is rewritten); otherwise a new entry with `newId`. Returns the field's new value.
QByteArray AttachFile(TAttachedFile& file, const QByteArray& storedValue, const QByteArray& fileName,
                      const QByteArray& content, const QByteArray& newId);
// Removing the field's file: a stored one is deleted on OK; one attached in this edit only is
// forgotten. The field's value becomes empty.
void RemoveAttachedFile(TAttachedFile& file, const QByteArray& storedValue);
// The store changes the tree operations carry out on OK.
std::vector<TAttachmentChange> AttachmentChanges(const TAttachedFiles& files);

} // namespace kv
