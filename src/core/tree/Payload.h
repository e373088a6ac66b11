#pragma once

#include "core/storage/StorageError.h"
#include "core/tree/RecordModel.h"
#include "core/tree/Tree.h"

#include <QByteArray>
#include <QString>

namespace kv {

class TOpenAccount;
struct TAccountFileContent;
class TPluginHost;
struct TStorageEnvironment;

// Format notes: the payload is the 8-digit check value of the body, then the body: line 0 with
// the seven ask-master-password flags, then one line per node in pre-order (trashes left out,
// their contents not), lines separated by a single CR. A node line is the level, then parts
// each introduced by "##"; list parts join 20 items with "||". Text parts are escaped so that
// "|", "#", LF and CR never appear inside a part.

// A malformed body: the load stops and the tree is left empty. Texts are fixed English.
class EPayloadError : public EStorageError {
public:
    explicit EPayloadError(const std::string& text) : EStorageError(text) {}
};

// The deepest level a node may have (a group is level 0). Deeper chains of folders are refused
// at load and at save alike ("msgTreeTooDeep"), so every account written opens again, and no
// walk over the tree has to go deeper.
inline constexpr int kMaxTreeLevel = 1000;

// Replaces "|", "#", LF and CR (in that order) by their 7-byte escapes, and back.
QByteArray EscapeText(const QByteArray& text);
QByteArray UnescapeText(const QByteArray& text);

// The 14-byte dates block (unescaped): whole days and seconds of LastChanged, ExpirePeriod,
// whole days of ExpireDate (negative written as 0).
QByteArray EncodeDates(double lastChanged, std::uint16_t expirePeriod, double expireDate);
// Reads a block; a short block reads as if left-padded per number. Raises EPayloadError when
// the block is not 14 bytes long.
void DecodeDates(const QByteArray& block, double& lastChanged, std::uint16_t& expirePeriod, double& expireDate);

// "UseWildcards||AutoFillType||escaped Mask||escaped Script".
QByteArray EncodeAutoFill(const TAutoFillOptions& options);
// Raises EPayloadError when the first two items are not decimal numbers or the type is not 0-3.
TAutoFillOptions DecodeAutoFill(const QByteArray& part);

// Appends the parts of one node line after its level: "##" + kind, name, ... as the kind
// needs. The entry must be unmasked; records write their values, never types or defaults.
void EncodeEntry(const TPasswordEntry& entry, QByteArray& line);
// Fills `entry` from a whole node line (level included; the level is returned). For a record,
// FieldTypes and DefaultValues are copied from `group` (may be null before the first group).
// Raises EPayloadError for numbers that do not convert, kinds other than 0-2, field types
// outside 0-8, a group with two Login or two Password fields, and lines missing required parts.
int DecodeEntry(const QByteArray& line, const TPasswordEntry* group, TPasswordEntry& entry);

// The whole body (without the check value) of a tree. Raises EPayloadError "Trash is not the
// last child of its group" when a group's trash is not its last child: such a file would lose
// the records after the trash.
QByteArray WriteBody(const TKVTree& tree);
// The body with its check value in front.
QByteArray WritePayload(const TKVTree& tree);

// Rebuilds the tree from a body. `trashName` names the trashes made for every group. On error
// the tree is left empty and EPayloadError is raised (the attachment store is left alone).
void ReadBody(TKVTree& tree, const QByteArray& body, const QByteArray& trashName);

// The language text "strTrash" of section "Global" as UTF-8 (English fallback "Trash").
QByteArray TrashCaption();

// What the account file is written from: the tree's payload and held attachment store with the
// open account's password, method, type and hint. The caller wipes the payload after use.
TAccountFileContent TreeFileContent(const TKVTree& tree, const TOpenAccount& account);

// Writes the account file from the tree (TreeFileContent) to the account file name; raises the storage errors of
// WriteAccountFile and EPayloadError. Fires the tree's events afterwards. Returns false when
// the user gave up for lack of space.
bool SaveTree(TKVTree& tree, TOpenAccount& account, TStorageEnvironment& env, bool makeBackup);
// Opens the account file (the account's file name, password and method), holds its
// enciphered attachment store and builds the tree from the body; fires the tree's events.
void LoadTree(TKVTree& tree, TOpenAccount& account, TPluginHost& plugins);

} // namespace kv
