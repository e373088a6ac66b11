/*
 * Edits a group in a tabbed modal dialog that works on a TGroupEditor owned by the caller. Every
 * field command goes to the editor first, and the list and labels are then rebuilt from
 * FEditor.Entry(), so the widgets keep no field state of their own. The name, comment and sort
 * checkbox are copied into the editor only on OK, which then runs the editor's Accept against the
 * tree with a callback for the warning question. Templates are handled by FTemplates, built from
 * the context's folders, and the Templates menu is rebuilt from FTemplates.List() after each save
 * or delete. A new group with no auto-fill script gets one derived from its fields, both before
 * the defaults editor opens and on OK.
 */
#include "gui/editors/GroupEditDialog.h"

#include "core/settings/Language.h"
#include "core/tree/DefaultAutoFillScript.h"
#include "core/tree/TreeOperations.h"
#include "gui/editors/EditorContext.h"
#include "gui/editors/EditorWidgets.h"
#include "gui/editors/Editors.h"
#include "gui/editors/FieldEditDialog.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/TranslateForm.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kv {

namespace {

// Looks up a translated string in the group editor's language section.
QString Text(const char* key) {
    return GetText(QLatin1String(kGroupEditorSection), QLatin1String(key));
}

// The comparison ignores case, so a name that differs from DefaultTemplateName only in letter case
// counts as the default template and is left out of the named lists.
bool IsDefaultTemplateName(const QString& name) {
    return name.compare(TGroupTemplates::DefaultTemplateName, Qt::CaseInsensitive) == 0;
}

} // namespace

// Builds the Common, Default Values and Comment pages from the editor's current entry and connects
// the commands. It then fills the field list, the default-value labels and the templates menu.
// TranslateForm runs once all named widgets exist; the label texts set later by RefreshDefaults
// come straight from the language section.
TfrmEditGroups::TfrmEditGroups(TEditorContext& context, TGroupEditor& editor, TNodeId group, QWidget* parent)
    : QDialog(parent), FContext(context), FEditor(editor), FGroup(group),
      FTemplates(TGroupTemplates::ForFolders(context.Folders)) {
    setObjectName(QLatin1String(kGroupEditorSection));
    setWindowTitle(QStringLiteral("Group"));
    auto* layout = new QVBoxLayout(this);
    pgcEditGroups = Named(new QTabWidget(this), "pgcEditGroups");
    layout->addWidget(pgcEditGroups, 1);

    // Page "Common".
    auto* common = Named(new QWidget(pgcEditGroups), "tsCommon");
    auto* commonLayout = new QVBoxLayout(common);
    auto* nameRow = new QHBoxLayout;
    auto* nameLabel = Named(new QLabel(QStringLiteral("Group name:"), common), "lblGroupName");
    edtGroupName = Named(new QLineEdit(common), "edtGroupName");
    LimitCharacters(edtGroupName, kMaxGroupNameLength);
    edtGroupName->setText(QString::fromUtf8(editor.Entry().Name));
    nameLabel->setBuddy(edtGroupName);
    nameRow->addWidget(nameLabel);
    nameRow->addWidget(edtGroupName, 1);
    commonLayout->addLayout(nameRow);
    auto* fieldsRow = new QHBoxLayout;
    lvwFields = Named(new QTreeWidget(common), "lvwFields");
    lvwFields->setRootIsDecorated(false);
    lvwFields->setColumnCount(2);
    lvwFields->setHeaderLabels({GetText(QStringLiteral("Global"), QStringLiteral("strName")),
                                GetText(QStringLiteral("Global"), QStringLiteral("strType"))});
    lvwFields->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    fieldsRow->addWidget(lvwFields, 1);
    auto* fieldButtons = new QVBoxLayout;
    btnAdd = Named(new QPushButton(QStringLiteral("Add..."), common), "btnAdd");
    btnEdit = Named(new QPushButton(QStringLiteral("Edit..."), common), "btnEdit");
    btnRemove = Named(new QPushButton(QStringLiteral("Remove"), common), "btnRemove");
    btnMoveUp = Named(new QPushButton(QStringLiteral("Move Up"), common), "btnMoveUp");
    btnMoveDown = Named(new QPushButton(QStringLiteral("Move Down"), common), "btnMoveDown");
    btnTemplates = Named(new QPushButton(QStringLiteral("Templates"), common), "btnTemplates");
    // Auto-default is off on every command button so that Enter keeps reaching OK.
    for (QPushButton* button : {btnAdd, btnEdit, btnRemove, btnMoveUp, btnMoveDown, btnTemplates}) {
        button->setAutoDefault(false);
        fieldButtons->addWidget(button);
    }
    fieldButtons->addStretch(1);
    fieldsRow->addLayout(fieldButtons);
    commonLayout->addLayout(fieldsRow, 1);
    chkSortRecords = Named(new QCheckBox(QStringLiteral("Sort records in this group"), common), "chkSortRecords");
    // A nonzero Flag means sorted; OkClicked writes the checkbox back through SetSortRecords.
    chkSortRecords->setChecked(editor.Entry().Flag != 0);
    commonLayout->addWidget(chkSortRecords);
    // The menu is parented to the button, so Qt deletes it together with the button.
    FTemplatesMenu = new QMenu(btnTemplates);
    btnTemplates->setMenu(FTemplatesMenu);
    pgcEditGroups->addTab(common, QStringLiteral("Common"));

    // Page "Default Values".
    auto* defaults = Named(new QWidget(pgcEditGroups), "tsDefaultValues");
    auto* defaultsLayout = new QVBoxLayout(defaults);
    lblDefaultValuesInfo = Named(new QLabel(defaults), "lblDefaultValuesInfo");
    lblAutoFillInfo = Named(new QLabel(defaults), "lblAutoFillInfo");
    lblExpireInfo = Named(new QLabel(defaults), "lblExpireInfo");
    btnSetDefaultValues =
        Named(new QPushButton(QStringLiteral("Set default values..."), defaults), "btnSetDefaultValues");
    btnSetDefaultValues->setAutoDefault(false);
    for (QLabel* label : {lblDefaultValuesInfo, lblAutoFillInfo, lblExpireInfo})
        defaultsLayout->addWidget(label);
    auto* setRow = new QHBoxLayout;
    setRow->addWidget(btnSetDefaultValues);
    setRow->addStretch(1);
    defaultsLayout->addLayout(setRow);
    defaultsLayout->addStretch(1);
    pgcEditGroups->addTab(defaults, QStringLiteral("Default Values"));

    // Page "Comment".
    auto* commentPage = Named(new QWidget(pgcEditGroups), "tsComment");
    auto* commentLayout = new QVBoxLayout(commentPage);
    memComment = Named(new QPlainTextEdit(commentPage), "memComment");
    LimitCharacters(memComment, kMaxCommentLength);
    memComment->setPlainText(QString::fromUtf8(editor.Entry().Comment));
    commentLayout->addWidget(memComment);
    pgcEditGroups->addTab(commentPage, QStringLiteral("Comment"));

    auto* buttons = new QDialogButtonBox(this);
    btnOK = Named(buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), "btnOK");
    btnCancel = Named(buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), "btnCancel");
    btnOK->setDefault(true);
    layout->addWidget(buttons);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmEditGroups::AddField);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmEditGroups::EditField);
    // The double-clicked item is not passed on; EditField works on the list's current item.
    connect(lvwFields, &QTreeWidget::itemDoubleClicked, this, [this]() { EditField(); });
    connect(btnRemove, &QPushButton::clicked, this, &TfrmEditGroups::RemoveField);
    connect(btnMoveUp, &QPushButton::clicked, this, [this]() { MoveField(true); });
    connect(btnMoveDown, &QPushButton::clicked, this, [this]() { MoveField(false); });
    // Keeps the Edit, Remove and Move buttons enabled only when the selection allows them.
    connect(lvwFields, &QTreeWidget::currentItemChanged, this, &TfrmEditGroups::RefreshButtons);
    connect(btnSetDefaultValues, &QPushButton::clicked, this, &TfrmEditGroups::SetDefaultValues);
    connect(btnOK, &QPushButton::clicked, this, &TfrmEditGroups::OkClicked);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // The field commands' keys; Delete is handled in keyPressEvent (not in the name box).
    const std::pair<QKeySequence, std::function<void()>> keys[] = {
        {QKeySequence(Qt::Key_Insert), [this]() { AddField(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_N), [this]() { AddField(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_E), [this]() { EditField(); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Up), [this]() { MoveField(true); }},
        {QKeySequence(Qt::CTRL | Qt::Key_Down), [this]() { MoveField(false); }},
    };
    // Each shortcut uses Qt's default window context, so it fires whichever child has focus,
    // including the name box.
    for (const auto& [sequence, command] : keys) {
        auto* shortcut = new QShortcut(sequence, this);
        connect(shortcut, &QShortcut::activated, this, command);
    }
    InstallCtrlEnter(this, btnOK);
    TranslateForm(this);
    // Selects the first field, or nothing when the group has no fields.
    RefreshFields(0);
    RefreshDefaults();
    RebuildTemplatesMenu();
    // Grows the dialog to at least 520×420 but keeps any larger size the layout already asked for.
    resize(qMax(width(), 520), qMax(height(), 420));
    edtGroupName->setFocus();
}

int TfrmEditGroups::CurrentField() const {
    // Gives -1 when no item is current, which every field command treats as nothing to do.
    return lvwFields->indexOfTopLevelItem(lvwFields->currentItem());
}

void TfrmEditGroups::SetCurrentField(int index) {
    // Out-of-range indices are ignored, so callers may pass -1 or an index past the end.
    if (index >= 0 && index < lvwFields->topLevelItemCount())
        lvwFields->setCurrentItem(lvwFields->topLevelItem(index));
}

// The list is rebuilt from the editor rather than patched, so after any change it always mirrors
// FEditor.
void TfrmEditGroups::RefreshFields(int select) {
    lvwFields->clear();
    const TPasswordEntry& entry = FEditor.Entry();
    for (int i = 0; i < FEditor.FieldCount(); ++i) {
        new QTreeWidgetItem(lvwFields,
                            {QString::fromUtf8(entry.Fields[size_t(i)]), FieldTypeName(entry.FieldTypes[size_t(i)])});
    }
    // Clamps the wanted row: with 4 fields, select 5 becomes 3; with no fields, qBound gives 0 and
    // SetCurrentField ignores it.
    SetCurrentField(qBound(0, select, FEditor.FieldCount() - 1));
    // Also run here so that Add follows CanAddField even when the current row did not change.
    RefreshButtons();
}

void TfrmEditGroups::RefreshButtons() {
    const int current = CurrentField();
    btnAdd->setEnabled(FEditor.CanAddField());
    btnEdit->setEnabled(current >= 0);
    btnRemove->setEnabled(current >= 0);
    btnMoveUp->setEnabled(current > 0);
    // Move Down needs a field after the current one: with 3 fields it is enabled only on rows 0
    // and 1.
    btnMoveDown->setEnabled(current >= 0 && current < FEditor.FieldCount() - 1);
}

// Counts non-empty defaults among the live fields only; for example, fields A and B with defaults
// "x" and "" show 1.
void TfrmEditGroups::RefreshDefaults() {
    const TPasswordEntry& entry = FEditor.Entry();
    int filled = 0;
    for (int i = 0; i < FEditor.FieldCount(); ++i)
        filled += entry.DefaultValues[size_t(i)].isEmpty() ? 0 : 1;
    lblDefaultValuesInfo->setText(Text("strFieldDefaultValues") + QLatin1Char(' ') + QString::number(filled));
    // Any auto-fill type other than window caption or URL is shown as disabled.
    const char* autoFill = entry.AutoFill.AutoFillType == aftWindowCaption ? "strAutoFillToWnd"
                           : entry.AutoFill.AutoFillType == aftURL         ? "strAutoFillToBrowser"
                                                                           : "strAutoFillDisabled";
    lblAutoFillInfo->setText(Text("strAutoFillOptions") + QLatin1Char(' ') + Text(autoFill));
    QString expire;
    // A positive period takes precedence over a fixed date; when neither is set, the "not set"
    // text is shown.
    if (entry.ExpirePeriod > 0)
        expire = Text("strExpireAfter") + QLatin1Char(' ') + QString::number(entry.ExpirePeriod) + QLatin1Char(' ') +
                 Text("strDays");
    else if (entry.ExpireDate > 0)
        expire = QLocale().toString(FromDayNumber(entry.ExpireDate).date(), QLocale::ShortFormat);
    else
        expire = Text("strNotSet");
    lblExpireInfo->setText(Text("strExpireOptions") + QLatin1Char(' ') + expire);
}

void TfrmEditGroups::AddField() {
    // This guard matters because the Insert and Ctrl+N shortcuts call this even while the Add
    // button is disabled.
    if (!FEditor.CanAddField())
        return;
    // A field that does not exist yet is checked with index -1; the field dialog stays open until
    // CheckField accepts.
    TfrmEditField dialog(
        QByteArray(), ftText, true,
        [this](const QByteArray& name, std::uint8_t type) { return FEditor.CheckField(-1, name, type); }, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // New fields are appended, so the selection moves to the last row.
    if (FEditor.AddField(dialog.FieldName(), dialog.FieldType()).Ok())
        RefreshFields(FEditor.FieldCount() - 1);
}

void TfrmEditGroups::EditField() {
    const int index = CurrentField();
    if (index < 0)
        return;
    const TPasswordEntry& entry = FEditor.Entry();
    // The check gets this field's index instead of -1.
    TfrmEditField dialog(
        entry.Fields[size_t(index)], entry.FieldTypes[size_t(index)], false,
        [this, index](const QByteArray& name, std::uint8_t type) { return FEditor.CheckField(index, name, type); },
        this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (FEditor.EditField(index, dialog.FieldName(), dialog.FieldType()).Ok())
        RefreshFields(index);
}

void TfrmEditGroups::RemoveField() {
    const int index = CurrentField();
    // Removing a field can drop its default value, so the defaults summary is refreshed too; the
    // selection stays at the same index, or moves to the new last row when the last field was
    // removed.
    if (index >= 0 && FEditor.RemoveField(index)) {
        RefreshFields(index);
        RefreshDefaults();
    }
}

void TfrmEditGroups::MoveField(bool up) {
    const int index = CurrentField();
    if (index < 0)
        return;
    // The selection follows the moved field; for example, moving row 2 up selects row 1.
    if (up ? FEditor.MoveFieldUp(index) : FEditor.MoveFieldDown(index))
        RefreshFields(up ? index - 1 : index + 1);
}

void TfrmEditGroups::keyPressEvent(QKeyEvent* event) {
    // Plain Delete removes the current field unless the name box or the comment has focus, where
    // it still deletes text; Delete with modifiers goes to the base class.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && !edtGroupName->hasFocus() &&
        !memComment->hasFocus()) {
        RemoveField();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmEditGroups::EnsureDefaultScript() {
    // A new group without a sequence gets the one its fields suggest.
    if (!FEditor.IsNew() || !FEditor.Entry().AutoFill.Script.isEmpty())
        return;
    // Works on a copy of the entry and writes it back through SetDefaults.
    TPasswordEntry entry = FEditor.Entry();
    entry.AutoFill.Script = DefaultAutoFillScript(entry.Fields, entry.FieldTypes);
    FEditor.SetDefaults(entry);
}

void TfrmEditGroups::SetDefaultValues() {
    // The script is filled in first, so the defaults editor starts from it and writes it back as
    // part of AutoFill.
    EnsureDefaultScript();
    TPasswordEntry entry = FEditor.Entry();
    // RunEditDefaults edits the local copy; the editor receives it only when the user clicks OK.
    if (RunEditDefaults(FContext, this, entry)) {
        FEditor.SetDefaults(entry);
        RefreshDefaults();
    }
}

void TfrmEditGroups::RebuildTemplatesMenu() {
    FTemplatesMenu->clear();
    // The named lists leave out the default template, which gets its own fixed caption in each
    // submenu.
    const QStringList names = FTemplates.List();
    QStringList others;
    for (const QString& name : names) {
        if (!IsDefaultTemplateName(name))
            others.append(name);
    }
    const QString defaultCaption = Text("strDefaultTemplate");

    QMenu* load = FTemplatesMenu->addMenu(QStringLiteral("Load"));
    load->setObjectName(QStringLiteral("itmLoadTemplate"));
    load->menuAction()->setObjectName(QStringLiteral("itmLoadTemplate"));
    // Loading is offered only for new groups, matching the check at the start of LoadTemplate.
    load->setEnabled(FEditor.IsNew());
    load->addAction(defaultCaption, this, [this]() { LoadTemplate(TGroupTemplates::DefaultTemplateName); });
    load->addSeparator();
    for (const QString& name : others)
        load->addAction(name, this, [this, name]() { LoadTemplate(name); });

    QMenu* save = FTemplatesMenu->addMenu(QStringLiteral("Save"));
    save->setObjectName(QStringLiteral("itmSaveTemplate"));
    save->menuAction()->setObjectName(QStringLiteral("itmSaveTemplate"));
    save->addAction(Text("strAsNewTemplate"), this, &TfrmEditGroups::SaveAsNewTemplate);
    save->addSeparator();
    save->addAction(defaultCaption, this, [this]() { SaveTemplate(TGroupTemplates::DefaultTemplateName); });
    save->addSeparator();
    for (const QString& name : others)
        save->addAction(name, this, [this, name]() { SaveTemplate(name); });

    QMenu* remove = FTemplatesMenu->addMenu(QStringLiteral("Delete"));
    remove->setObjectName(QStringLiteral("itmDeleteTemplate"));
    remove->menuAction()->setObjectName(QStringLiteral("itmDeleteTemplate"));
    remove->addAction(Text("strResetDefaultTemplate"), this, &TfrmEditGroups::ResetDefaultTemplate);
    remove->addSeparator();
    for (const QString& name : others)
        remove->addAction(name, this, [this, name]() { DeleteTemplate(name); });
    // This menu is rebuilt after the dialog's own translation, so it is translated here
    // separately, on each rebuild.
    TranslateForm(FTemplatesMenu);
}

// The default template comes from LoadDefault(true); any other name is read by Load, and a failed
// read leaves the editor unchanged.
void TfrmEditGroups::LoadTemplate(const QString& name) {
    if (!FEditor.IsNew())
        return;
    TPasswordEntry templ = IsDefaultTemplateName(name) ? FTemplates.LoadDefault(true) : TPasswordEntry();
    if (!IsDefaultTemplateName(name) && !FTemplates.Load(name, templ))
        return;
    // Fields and defaults are redrawn only when the editor accepted the template.
    if (FEditor.LoadTemplate(templ)) {
        RefreshFields(0);
        RefreshDefaults();
    }
}

void TfrmEditGroups::SaveTemplate(const QString& name) {
    // Invalid names, including one typed into the new-template box, are refused before anything is
    // looked up.
    if (!TGroupTemplates::IsValidTemplateName(name)) {
        QXDialogs::Warning(Text("msgInvalidTemplateName"), this);
        return;
    }
    // Overwriting an existing template asks first, with a separate message for the default
    // template and for a named one.
    if (IsDefaultTemplateName(name)) {
        if (FTemplates.Exists(name) && !QXDialogs::Question(Text("msgReplaceDefaultTemplateConfirmation"), this))
            return;
    } else if (FTemplates.Exists(name) && !QXDialogs::Question(Text("msgTemplateAlreadyExists").arg(name), this)) {
        return;
    }
    QString error;
    // A failed save is reported, and the menu is still rebuilt afterwards.
    if (!FTemplates.Save(FEditor.Entry(), name, &error))
        QXDialogs::Error(error, this);
    RebuildTemplatesMenu();
}

void TfrmEditGroups::SaveAsNewTemplate() {
    // Cancelling the input box saves nothing; an accepted name still goes through SaveTemplate's
    // validity and overwrite checks.
    const QXDialogs::TDialogAnswer answer =
        QXDialogs::InputBox(Text("strNewTemplate"), Text("strEnterTemplateName"), QString(), this);
    if (!answer.Accepted)
        return;
    SaveTemplate(answer.Text);
}

// Asks before deleting, then rebuilds the menu so the removed name disappears from every submenu.
void TfrmEditGroups::DeleteTemplate(const QString& name) {
    if (!QXDialogs::Question(Text("msgDeleteConfirmation").arg(name), this))
        return;
    FTemplates.Delete(name);
    RebuildTemplatesMenu();
}

void TfrmEditGroups::ResetDefaultTemplate() {
    if (!QXDialogs::Question(Text("msgResetDefaultTemplate"), this))
        return;
    FTemplates.Delete(TGroupTemplates::DefaultTemplateName);
    RebuildTemplatesMenu();
}

// Copies the widgets into the editor before Accept so its checks see the final name, comment and
// sort flag; after a refusal these values stay set on the editor while the dialog remains open.
void TfrmEditGroups::OkClicked() {
    FEditor.SetName(edtGroupName->text().toUtf8());
    FEditor.SetComment(memComment->toPlainText().toUtf8());
    FEditor.SetSortRecords(chkSortRecords->isChecked());
    // Accept may ask a yes/no question through this callback and receives the user's answer as its
    // return value.
    const TGroupMessage message = FEditor.Accept(FContext.Ops.Tree(), FGroup, [this](const TGroupMessage& question) {
        return QXDialogs::WarningQuestion(question.Text(), this);
    });
    if (!message.Ok()) {
        // The data-loss question was answered no: nothing more to say.
        if (message.Key != QLatin1String("msgDataLostAtt")) {
            QXDialogs::Warning(message.Text(), this);
            // Goes back to the Common page and the name box.
            pgcEditGroups->setCurrentIndex(0);
            edtGroupName->setFocus();
        }
        return;
    }
    // A new group without a script gets one here even when the defaults editor was never opened.
    EnsureDefaultScript();
    accept();
}

} // namespace kv
