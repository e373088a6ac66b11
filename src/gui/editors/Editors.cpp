/*
 * Opens the group and record editors modally and passes what the user confirmed to the context's
 * tree operations. It returns TTreeResult::Abandon() when a precondition fails, permission is
 * refused or the dialog is cancelled. Each record runner builds a TfrmEditRecord::TSetup through
 * RecordSetup, adds the entry and a name-check callback, then runs the dialog; the group runners
 * do the same with a TGroupEditor. The context's optional Now, NewId and StoreKey callbacks
 * replace the built-in defaults when set. The lambdas made here capture the context by reference,
 * so it must outlive the dialogs and the installed hooks.
 */
#include "gui/editors/Editors.h"

#include "gui/widgets/QXFileDialogs.h"
#include "core/tree/GroupDefinition.h"
#include "core/tree/GroupTemplates.h"
#include "core/tree/RecordEditRules.h"
#include "gui/editors/GroupEditDialog.h"
#include "gui/editors/GroupsLinksDialog.h"
#include "gui/editors/RecordEditDialog.h"

namespace kv {

// Returns the context's Now callback when one is set, otherwise NowDayNumber(); RunAddRecord
// stamps a new record's LastChanged with this value.
double EditorNow(const TEditorContext& context) {
    return context.Now ? context.Now() : NowDayNumber();
}

// Returns the context's NewId callback when one is set, otherwise NewAttachmentId().
QByteArray EditorNewId(const TEditorContext& context) {
    return context.NewId ? context.NewId() : NewAttachmentId();
}

// The context is not used; `save` picks the save dialog, otherwise the open dialog, and both pass
// `suggested` with empty strings for the other arguments.
QString EditorChooseFile(const TEditorContext& context, QWidget* parent, bool save, const QString& suggested) {
    static_cast<void>(context);
    return save ? QXFileDialogs::SaveFile(parent, QString(), suggested, QString())
                : QXFileDialogs::OpenFile(parent, QString(), suggested, QString());
}

TTreeResult RunAddGroup(TEditorContext& context, QWidget* parent) {
    // Starts from the default template of the context's folders, then resets kind, name and
    // comment so a template never supplies them; Flag 1 turns sorting on, since the dialog shows
    // Flag != 0 as the sort checkbox.
    TPasswordEntry entry = TGroupTemplates::ForFolders(context.Folders).LoadDefault(true);
    entry.Kind = nkGroup;
    entry.Name.clear();
    entry.Comment.clear();
    entry.Flag = 1;
    TGroupEditor editor(entry, true);
    // kNoNode tells the dialog that no existing group is being edited.
    TfrmEditGroups dialog(context, editor, kNoNode, parent);
    if (dialog.exec() != QDialog::Accepted)
        return TTreeResult::Abandon();
    return context.Ops.AddGroup(editor.Entry());
}

TTreeResult RunEditGroup(TEditorContext& context, QWidget* parent, TNodeId group) {
    TKVTree& tree = context.Ops.Tree();
    // A non-group here is a caller error and throws, unlike the user-driven cases, which all
    // return Abandon.
    if (tree.Kind(group) != nkGroup)
        throw std::logic_error("This is not a group!");
    // The question comes before the editor, not after the user's work in it.
    const TAskedFirst asked(context.Ops);
    // A refusal here and a cancel in the dialog both give Abandon, so the caller cannot tell them
    // apart.
    if (!asked.Granted())
        return TTreeResult::Abandon();
    TGroupEditor editor(*tree.Entry(group), false);
    TfrmEditGroups dialog(context, editor, group, parent);
    if (dialog.exec() != QDialog::Accepted)
        return TTreeResult::Abandon();
    // The tree changes only here, after OK: EditGroup receives the edited entry and the editor's
    // change log together.
    return context.Ops.EditGroup(group, editor.Entry(), editor.ChangeLog());
}

namespace {

// Field names come from the group that contains `item`. The attachment reader captures the context
// by reference and fetches the store key at each read, not once here, so the key current at read
// time is used.
TfrmEditRecord::TSetup RecordSetup(TEditorContext& context, TNodeId item) {
    TKVTree& tree = context.Ops.Tree();
    TfrmEditRecord::TSetup setup;
    setup.FieldNames = tree.GroupFields(tree.GroupOf(item)).Names;
    setup.ReadAttachment = [&context](const QByteArray& fileName, const QByteArray& id, bool& found) {
        const TStoreKey key = context.StoreKey ? context.StoreKey() : TStoreKey();
        return FindAttachment(context.Ops.Tree().Attachments(), key, fileName, id, found);
    };
    return setup;
}

} // namespace

TTreeResult RunAddRecord(TEditorContext& context, QWidget* parent, TNodeId focused) {
    TTreeOperations& ops = context.Ops;
    // Checked before any dialog opens, so nothing is shown when a record cannot be added at
    // `focused`.
    if (!ops.CanAddRecord(focused))
        return TTreeResult::Abandon();
    TfrmEditRecord::TSetup setup = RecordSetup(context, focused);
    setup.IsNew = true;
    setup.Entry = ops.NewRecordEntry(focused);
    setup.Entry.LastChanged = EditorNow(context);
    setup.CheckName = [&ops, focused](const QByteArray& name) {
        // A new record has no previous name, so the check gets true and an empty old name.
        return CheckRecordName(ops, focused, true, QByteArray(), name);
    };
    TfrmEditRecord dialog(context, setup, parent);
    if (dialog.exec() != QDialog::Accepted)
        return TTreeResult::Abandon();
    // The attachment edits made in the dialog are turned into changes by AttachmentChanges and
    // handed over together with the entry.
    return ops.AddRecord(focused, dialog.Entry(), AttachmentChanges(dialog.Files()));
}

TTreeResult RunEditRecord(TEditorContext& context, QWidget* parent, TNodeId record) {
    TTreeOperations& ops = context.Ops;
    TKVTree& tree = ops.Tree();
    if (tree.Kind(record) != nkRecord)
        throw std::logic_error("This is not a record!");
    if (!ops.CanEdit(record))
        return TTreeResult::Abandon();
    const TAskedFirst asked(ops);
    if (!asked.Granted())
        return TTreeResult::Abandon();
    TfrmEditRecord::TSetup setup = RecordSetup(context, record);
    setup.Entry = *tree.Entry(record);
    // Captured by value, so the name check always compares against the name the record had when
    // the dialog opened.
    const QByteArray oldName = setup.Entry.Name;
    setup.CheckName = [&ops, record, oldName](const QByteArray& name) {
        return CheckRecordName(ops, record, false, oldName, name);
    };
    TfrmEditRecord dialog(context, setup, parent);
    if (dialog.exec() != QDialog::Accepted)
        return TTreeResult::Abandon();
    return ops.EditRecord(record, dialog.Entry(), AttachmentChanges(dialog.Files()));
}

// Reuses the record editor on a group: the group's field names label the rows and its
// DefaultValues appear as a record's Fields. On OK, slots from FieldCount onward are cleared; with
// 3 fields, slots 0–2 take the dialog's values and every later slot becomes empty. Members other
// than DefaultValues, ExpirePeriod, ExpireDate and AutoFill are left unchanged, and false means
// the dialog was cancelled.
bool RunEditDefaults(TEditorContext& context, QWidget* parent, TPasswordEntry& group) {
    TfrmEditRecord::TSetup setup;
    setup.Mode = TfrmEditRecord::emDefaults;
    setup.FieldNames = group.Fields;
    setup.Entry = group;
    setup.Entry.Kind = nkRecord;
    setup.Entry.Fields = group.DefaultValues;
    TfrmEditRecord dialog(context, setup, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const TPasswordEntry result = dialog.Entry();
    const int count = group.FieldCount();
    for (int i = 0; i < kMaxFields; ++i)
        group.DefaultValues[size_t(i)] = i < count ? result.Fields[size_t(i)] : QByteArray();
    group.ExpirePeriod = result.ExpirePeriod;
    group.ExpireDate = result.ExpireDate;
    group.AutoFill = result.AutoFill;
    return true;
}

TChangeLogApplier MakeChangeLogApplier(TEditorContext& context) {
    // Captures the context by reference and fetches the store key each time a log is applied.
    return [&context](TKVTree& tree, TNodeId group, const QList<QByteArray>& lines) {
        // The tree operations hand the log as raw lines; each is one entry of the group log.
        const TGroupChangeLog log(lines.begin(), lines.end());
        ApplyGroupChangeLog(tree, group, log, context.StoreKey ? context.StoreKey() : TStoreKey());
    };
}

// Both hooks keep a reference to `context` and the transfer also keeps `parent`, so both must live
// as long as the operations may call the hooks.
void InstallEditorHooks(TEditorContext& context, QWidget* parent) {
    context.Ops.SetGroupTransfer(MakeGroupTransfer(context, parent));
    context.Ops.SetChangeLogApplier(MakeChangeLogApplier(context));
}

} // namespace kv
