#pragma once

#include "core/tree/GroupDefinition.h"
#include "core/tree/GroupTemplates.h"
#include "core/tree/Tree.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;

namespace kv {

struct TEditorContext;

// The group editor: the name, the field list with its commands, the group templates, the
// default values page and the comment. It works on a TGroupEditor, which holds the rules and
// the change log; OK runs the editor's checks (with the data-loss question).
class TfrmEditGroups : public QDialog {
    Q_OBJECT
public:
    // `group` is the edited group, kNoNode for a new one.
    TfrmEditGroups(TEditorContext& context, TGroupEditor& editor, TNodeId group, QWidget* parent = nullptr);

    // Commands of the field list (public for tests and the menus).
    void AddField();
    void EditField();
    void RemoveField();
    void MoveField(bool up);
    void SetDefaultValues();
    // Template commands: load (new groups), save as a name (the default template's name
    // included), save as a new template (asks the name), delete, reset the default.
    void LoadTemplate(const QString& name);
    void SaveTemplate(const QString& name);
    void SaveAsNewTemplate();
    void DeleteTemplate(const QString& name);
    void ResetDefaultTemplate();
    int CurrentField() const;
    void SetCurrentField(int index);

    QTabWidget* pgcEditGroups;
    QLineEdit* edtGroupName;
    QTreeWidget* lvwFields;
    QPushButton* btnAdd;
    QPushButton* btnEdit;
    QPushButton* btnRemove;
    QPushButton* btnMoveUp;
    QPushButton* btnMoveDown;
    QPushButton* btnTemplates;
    QMenu* FTemplatesMenu;
    QCheckBox* chkSortRecords;
    QPushButton* btnSetDefaultValues;
    QLabel* lblDefaultValuesInfo;
    QLabel* lblAutoFillInfo;
    QLabel* lblExpireInfo;
    QPlainTextEdit* memComment;
    QPushButton* btnOK;
    QPushButton* btnCancel;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void RefreshFields(int select);
    void RefreshDefaults();
    void RefreshButtons();
    void RebuildTemplatesMenu();
    void EnsureDefaultScript();
    void OkClicked();

    TEditorContext& FContext;
    TGroupEditor& FEditor;
    TNodeId FGroup;
    TGroupTemplates FTemplates;
};

} // namespace kv
