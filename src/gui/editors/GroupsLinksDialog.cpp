/*
 * Lets the user decide, for each source field that the automatic links left open during a move or
 * copy between groups, whether its values go to a destination field, are added or are removed. The
 * dialog keeps a copy of the links and the rows from DialogRows(), and gives each row a combo
 * whose item data is a destination field index or a negative lnAdd or lnRemove code. Chosen takes
 * a destination field away from another row when it is picked again. Links() writes the combo
 * choices back onto a copy of the links. MakeGroupTransfer wraps this dialog, a wait window and
 * container sorting into the hooks passed to TransferToGroup.
 */
#include "gui/editors/GroupsLinksDialog.h"

#include "core/settings/Language.h"
#include "core/tree/TreeSort.h"
#include "gui/editors/EditorContext.h"
#include "gui/editors/EditorWidgets.h"
#include "gui/widgets/QXDialogs.h"
#include "gui/widgets/TranslateForm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace kv {

namespace {

QString Text(const char* key) {
    return GetText(QLatin1String(kLinksEditorSection), QLatin1String(key));
}

} // namespace

TfrmGroupsLinksEditor::TfrmGroupsLinksEditor(const TFieldsLinks& links, const TGroupFields& destination,
                                             QWidget* parent)
    : QDialog(parent), FLinks(links), FRows(links.DialogRows()) {
    setObjectName(QLatin1String(kLinksEditorSection));
    setWindowTitle(QStringLiteral("Groups Links Editor"));
    auto* layout = new QVBoxLayout(this);
    lblMessage = Named(new QLabel(this), "lblMessage");
    lblMessage->setText(QStringLiteral("Some fields of the moved items have no matching field in the destination "
                                       "group. Choose where their values go."));
    lblMessage->setWordWrap(true);
    layout->addWidget(lblMessage);

    lvwLinks = Named(new QTreeWidget(this), "lvwLinks");
    lvwLinks->setRootIsDecorated(false);
    lvwLinks->setColumnCount(3);
    lvwLinks->setHeaderLabels(
        {Text("clmFieldType"), Text("clmSourceGroupTitle"), Text("clmLinkWithFieldOfDestinationGroup")});
    lvwLinks->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    lvwLinks->header()->setStretchLastSection(true);
    // Every row offers the fields that automatic links left free; a field chosen in one row
    // is taken away from the row that held it (see Chosen).
    TFieldsLinks open = links;
    for (const int s : FRows)
        open.Source[size_t(s)].Link = lnNotLinked;
    for (const int s : FRows) {
        const TSourceFieldLink& link = links.Source[size_t(s)];
        auto* item = new QTreeWidgetItem(lvwLinks, {FieldTypeName(link.Type), QString::fromUtf8(link.Name)});
        auto* choice = new QComboBox(lvwLinks);
        choice->setObjectName(QStringLiteral("cbbLink%1").arg(s));
        for (const int option : LinkChoices(open, destination, s)) {
            QString text;
            if (option == lnAdd)
                text = Text("strAdd");
            else if (option == lnRemove)
                text = Text("strRemove");
            else
                text = QString::fromUtf8(destination.Names[size_t(option)]);
            choice->addItem(text, option);
        }
        // Starts on the row's current link; a link that is not among the options falls back to the
        // first option.
        const int current = choice->findData(link.Link);
        choice->setCurrentIndex(current >= 0 ? current : 0);
        lvwLinks->setItemWidget(item, 2, choice);
        // The row number is the combo's position in FChoices, which is also its position in FRows.
        const int row = int(FChoices.size());
        // Connected after the first index is set, so filling the combo does not run Chosen.
        connect(choice, &QComboBox::currentIndexChanged, this, [this, row]() { Chosen(row); });
        FChoices.push_back(choice);
    }
    layout->addWidget(lvwLinks, 1);

    btnAddAll = Named(new QPushButton(QStringLiteral("Add all"), this), "btnAddAll");
    btnExcludeAll = Named(new QPushButton(QStringLiteral("Exclude all"), this), "btnExcludeAll");
    for (QPushButton* button : {btnAddAll, btnExcludeAll})
        button->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(this);
    btnOK = Named(buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), "btnOK");
    btnCancel = Named(buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole), "btnCancel");
    btnOK->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addWidget(btnAddAll);
    row->addWidget(btnExcludeAll);
    row->addStretch(1);
    row->addWidget(buttons);
    layout->addLayout(row);
    connect(btnAddAll, &QPushButton::clicked, this, [this]() { SetAll(lnAdd); });
    connect(btnExcludeAll, &QPushButton::clicked, this, [this]() { SetAll(lnRemove); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    InstallCtrlEnter(this, btnOK);
    TranslateForm(this);
    resize(560, 320);
}

// True when some row other than `row` currently holds `link`.
bool TfrmGroupsLinksEditor::UsedByOther(int row, int link) const {
    for (size_t j = 0; j < FChoices.size(); ++j) {
        if (int(j) != row && FChoices[j]->currentData().toInt() == link)
            return true;
    }
    return false;
}

// Example: rows 0 and 1 both offer destination field 2 and row 1 holds it; choosing 2 in row 0
// moves row 1 to its first option that no other row holds. Add or Remove are always free. Changing
// row 1 runs Chosen for it again, which stops at once because its new choice is negative or held
// by no one else.
void TfrmGroupsLinksEditor::Chosen(int row) {
    const int link = FChoices[size_t(row)]->currentData().toInt();
    // Add and Remove may be chosen by any number of rows.
    if (link < 0)
        return;
    // One destination field takes the values of one source field: the row that held it moves
    // on to its first choice nobody else holds ("Add" or "Remove" at the latest).
    for (size_t j = 0; j < FChoices.size(); ++j) {
        QComboBox* other = FChoices[j];
        if (int(j) == row || other->currentData().toInt() != link)
            continue;
        for (int i = 0; i < other->count(); ++i) {
            const int option = other->itemData(i).toInt();
            if (option < 0 || !UsedByOther(int(j), option)) {
                other->setCurrentIndex(i);
                break;
            }
        }
    }
}

// Rows whose options lack `state` keep their choice; each change runs Chosen, which returns at
// once for the negative codes.
void TfrmGroupsLinksEditor::SetAll(int state) {
    for (QComboBox* choice : FChoices) {
        const int index = choice->findData(state);
        if (index >= 0)
            choice->setCurrentIndex(index);
    }
}

// Only the dialog's rows are overwritten; every other source link stays as it was given.
TFieldsLinks TfrmGroupsLinksEditor::Links() const {
    TFieldsLinks links = FLinks;
    for (size_t i = 0; i < FRows.size(); ++i)
        links.Source[size_t(FRows[i])].Link = FChoices[i]->currentData().toInt();
    return links;
}

// The returned function captures the context by reference and `parent` by pointer, so both must
// outlive it.
TGroupTransfer MakeGroupTransfer(TEditorContext& context, QWidget* parent) {
    return [&context, parent](TKVTree& tree, TNodeId item, TNodeId target, bool copy) {
        // Dropping onto a record targets the record's parent; the destination group is the group
        // of that container.
        const TNodeId container = tree.Kind(target) == nkRecord ? tree.Parent(target) : target;
        const TNodeId destinationGroup = tree.GroupOf(container);
        TGroupTransferHooks hooks;
        // Cancelling the links dialog returns false and leaves `links` unchanged.
        hooks.DecideLinks = [&tree, destinationGroup, parent](TFieldsLinks& links) {
            TfrmGroupsLinksEditor dialog(links, tree.GroupFields(destinationGroup), parent);
            if (dialog.exec() != QDialog::Accepted)
                return false;
            links = dialog.Links();
            return true;
        };
        hooks.SortContainer = [&tree](TNodeId sorted) { SortChildren(tree, sorted, false); };
        hooks.Warn = [parent](const TGroupMessage& warning) { QXDialogs::Warning(warning.Text(), parent); };
        // A shared pointer is used so that the begin and end hooks, stored separately, see the
        // same wait window; reset destroys it.
        auto wait = std::make_shared<std::unique_ptr<QXDialogs::TWaitWindow>>();
        hooks.ProgressBegin = [wait, parent](const QString& text) { *wait = QXDialogs::ShowWait(text, parent); };
        hooks.ProgressEnd = [wait]() { wait->reset(); };
        TGroupTransferOptions options;
        options.Copy = copy;
        options.ShowProgress = true;
        // Bookmarks are kept on a move but not on a copy.
        options.KeepBookmarks = !copy;
        // The store key is fetched when the transfer runs, not when the hook is made.
        const TStoreKey key = context.StoreKey ? context.StoreKey() : TStoreKey();
        // Only the Done flag of the transfer result is passed back to the tree operations.
        return TransferToGroup(tree, item, target, options, hooks, key).Done;
    };
}

} // namespace kv
