#pragma once

#include "core/tree/RecordModel.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace kv {

// Format notes: a pass card is an account file container (see AccountHeader.h) whose byte 33
// holds the kind of the carried item (0 group, 1 folder, 2 record) instead of an account type,
// and whose hint is empty. The cipher block is the sealed, compressed card payload: the 8-digit
// CRC-32 of the body, then the body, entry lines "level##kind##..." joined by CR:
//   1. the line of the carried item's group (for a folder or record card at the carried
//      item's level),
//   2. for a folder or record card, the carried item's own line,
//   3. every item below the carried item in tree order with its own level (never a trash).
// The optional trailer holds, enciphered without a seal and compressed, one escaped content
// line (each followed by CR) per non-empty File value of every record, in payload order.

inline constexpr char kPassCardExtension[] = ".passcard";

// The language sections of the card's texts.
inline constexpr char kPassCardLoadSection[] = "Global";
inline constexpr char kPassCardSaveSection[] = "frmSavePasscard";

// The fields of a record whose content travels in the attachment list: the File fields of the
// group (among its first FieldCount()) whose value in `record` is not empty, in field order.
// Writer and reader use this one rule, so the list lines up with the records.
std::vector<int> CardFileFields(const TPasswordEntry& group, const TRecordFields& values);

} // namespace kv
