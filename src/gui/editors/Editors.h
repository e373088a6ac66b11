#pragma once

#include "core/tree/RecordModel.h"
#include "core/tree/Tree.h"
#include "core/tree/TreeOperations.h"
#include "gui/editors/EditorContext.h"

class QWidget;

namespace kv {

// The entry points of the group and record editors for the main window. Each opens its dialog
// modally over `parent` and, on OK, hands the result to the tree operations, whose result is
// returned (a refusal's key is in section kTreeTextSection; Abandoned when the user cancelled).

// "Add group": the editor on the default template (a default template file that is not valid
// is deleted first).
TTreeResult RunAddGroup(TEditorContext& context, QWidget* parent);
// "Edit" on a group: its change log is applied to the group's records by the tree operations
// through the applier that InstallEditorHooks sets.
TTreeResult RunEditGroup(TEditorContext& context, QWidget* parent, TNodeId group);
// "Add record" beside the focused record or inside the focused group or folder.
TTreeResult RunAddRecord(TEditorContext& context, QWidget* parent, TNodeId focused);
// "Edit" on a record.
TTreeResult RunEditRecord(TEditorContext& context, QWidget* parent, TNodeId record);
// The record editor in its default-values mode on a group entry (the group editor's "Set
// default values..."): on OK the entry's DefaultValues, expiry settings and AutoFill are set.
bool RunEditDefaults(TEditorContext& context, QWidget* parent, TPasswordEntry& group);

// Carries a group editor's change log over to the records of the group (the group's new entry
// is already in place), with the store key of the context.
TChangeLogApplier MakeChangeLogApplier(TEditorContext& context);
// Installs on the context's tree operations the move/copy between groups (with the links
// dialog over `parent`) and the change-log applier. Call once after the operations exist.
void InstallEditorHooks(TEditorContext& context, QWidget* parent);

} // namespace kv
