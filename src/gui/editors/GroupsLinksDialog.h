#pragma once

#include "core/tree/GroupLinking.h"
#include "core/tree/Tree.h"
#include "core/tree/TreeOperations.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;

namespace kv {

struct TEditorContext;

// The links dialog of a move or copy between groups: one row per source field that could not
// be linked automatically, with its type, its name and a choice of a compatible destination
// field, "Add" or "Remove".
class TfrmGroupsLinksEditor : public QDialog {
    Q_OBJECT
public:
    TfrmGroupsLinksEditor(const TFieldsLinks& links, const TGroupFields& destination, QWidget* parent = nullptr);

    // The links with every row set to its chosen entry.
    TFieldsLinks Links() const;
    // The choice box of dialog row `row`.
    QComboBox* Choice(int row) const { return FChoices[size_t(row)]; }
    int RowCount() const { return int(FRows.size()); }

    QLabel* lblMessage;
    QTreeWidget* lvwLinks;
    QPushButton* btnAddAll;
    QPushButton* btnExcludeAll;
    QPushButton* btnOK;
    QPushButton* btnCancel;

private:
    void SetAll(int state);
    void Chosen(int row);
    bool UsedByOther(int row, int link) const;

    TFieldsLinks FLinks;
    std::vector<int> FRows;
    std::vector<QComboBox*> FChoices;
};

// The procedure of moves and copies between groups for the tree operations: it asks through
// the links dialog when automatic links do not decide, warns with the group dialogs' messages
// and shows the progress note. It does not save (the tree operations do).
TGroupTransfer MakeGroupTransfer(TEditorContext& context, QWidget* parent);

} // namespace kv
