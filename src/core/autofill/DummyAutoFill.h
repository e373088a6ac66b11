#pragma once

#include "core/autofill/AutoFillScript.h"
#include "core/tree/RecordEditRules.h"
#include "core/tree/Tree.h"

#include <QString>

#include <vector>

namespace kv {

// One icon of the icon bar: an icon-bar (dummy) item of a record outside the trashes.
struct TDummyAutoFillEntry {
    TNodeId Record = kNoNode;
    int Item = 0;    // the item's index as a run takes it (0 for a single item)
    QString Caption; // the item's label, else its target
    bool operator==(const TDummyAutoFillEntry&) const = default;
};

// Every icon-bar item of the tree, in tree order and within a record in item order.
std::vector<TDummyAutoFillEntry> DummyAutoFillEntries(const TKVTree& tree);

// The label a script may begin with: the text between its first "[" and its first "]"; empty
// without one.
QString DummyAutoFillLabel(const QString& script);

// What an icon-bar auto-fill hands the outside add-on, and what runs when it answers.
struct TDummyAutoFillRequest {
    QString Label;     // "KVDummyTmp.tmp"
    QString Page;      // "KVDummyFFTmp.tmp": the target, LF CR, then each further part in square
                       // brackets on its own line with the field macros filled in
    QString RunScript; // the script without its label and without any part in square brackets
};
// The request of an item for a record; `record`'s values fill the bracketed parts' macros.
TDummyAutoFillRequest DummyAutoFillRequest(const TAutoFillItem& item, const TScriptRecord& record);

} // namespace kv
