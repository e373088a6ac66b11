/*
 * Turns a tree record into display rows and shows them in a two-column list widget. FieldRowsOf
 * builds the rows from the record's non-empty fields and its expiry. TFieldList::Fill keeps a copy
 * of the rows in FRows, in the same order as its top-level items, and restores the selection by
 * field and type. Every lookup from an item back to its row goes through RowOf, which uses the
 * item's top-level index. Copy, drag and double click hand the row to the owner's hooks, so the
 * owner decides what each one does.
 */
#include "gui/main/FieldList.h"

#include "core/settings/Language.h"
#include "core/tree/RecordModel.h"
#include "gui/skins/SkinLoader.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>

namespace kv {

QList<TFieldRow> FieldRowsOf(const TKVTree& tree, TNodeId node, const TMaskingOptions& masking, double now) {
    QList<TFieldRow> rows;
    // Only records produce rows; an invalid id or any other node kind gives an empty list.
    if (!tree.IsValid(node) || tree.Kind(node) != nkRecord)
        return rows;
    const TMacroRecord record = MacroRecordOf(tree, node);
    const int count = tree.GroupFields(node).Count();
    for (int i = 0; i < count; ++i) {
        // Fields without a value are skipped, so a row's position and its Field index can differ;
        // Field keeps the index into the record.
        if (!tree.HasFieldValue(node, i))
            continue;
        rows.append(
            {i, record.Fields[i].Type, QString::fromUtf8(record.Fields[i].Name), ShownFieldValue(record, i, masking)});
    }
    // An expire period counts from the last change and takes precedence over a fixed expire date,
    // both in day numbers. For example, last changed 45000 with period 30 gives 45030. Zero means
    // no expiry.
    double expiry = 0;
    if (tree.ExpirePeriod(node) != 0)
        expiry = tree.LastChanged(node) + tree.ExpirePeriod(node);
    else if (tree.ExpireDate(node) != 0)
        expiry = tree.ExpireDate(node);
    if (expiry != 0) {
        const QString date = QLocale().toString(FromDayNumber(expiry).date(), QLocale::ShortFormat);
        rows.append({TFieldRow::kExpireDateRow, ftText,
                     GetText(QStringLiteral("frmMain"), QStringLiteral("strExpireDate")), date});
        // The expired note appears only after a date row, and only when the tree says the record
        // has expired at `now`.
        if (tree.IsExpired(node, now))
            rows.append({TFieldRow::kExpiredRow, ftText, QString(),
                         GetText(QStringLiteral("frmMain"), QStringLiteral("strThisRecordIsExpired"))});
    }
    return rows;
}

TFieldList::TFieldList(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("lvwMain"));
    setColumnCount(2);
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    header()->setStretchLastSection(true);
    header()->setMinimumSectionSize(40);
    setColumnWidth(0, 150);
}

void TFieldList::LoadPictures() {
    // Every row uses index 5 of the skin's tree icons; value() gives an empty icon when the skin
    // has fewer.
    const QIcon arrow = TreeIcons().value(5);
    for (int i = 0; i < topLevelItemCount(); ++i)
        topLevelItem(i)->setIcon(0, arrow);
}

void TFieldList::Fill(const QList<TFieldRow>& rows) {
    // The previous field and type are copied out before FRows is replaced below, because
    // `previous` points into the old list.
    const TFieldRow* previous = SelectedRow();
    const bool hadSelection = previous != nullptr;
    const int previousField = hadSelection ? previous->Field : 0;
    const std::uint8_t previousType = hadSelection ? previous->Type : 0;
    clear();
    FRows = rows;
    for (const TFieldRow& row : FRows) {
        auto* item = new QTreeWidgetItem(this);
        item->setText(0, row.Caption);
        item->setText(1, row.Shown);
        item->setIcon(0, TreeIcons().value(5));
    }
    if (FRows.isEmpty())
        return;
    int select = 0;
    if (hadSelection) {
        // When the old row is gone, the last row is selected. For example, with rows for fields 0
        // and 2 plus the date row, an earlier selection of field 1 ends on the date row.
        select = int(FRows.size()) - 1;
        for (int i = 0; i < FRows.size(); ++i)
            if (FRows[i].Field == previousField && FRows[i].Type == previousType) {
                select = i;
                break;
            }
    }
    SelectRow(select);
}

void TFieldList::Clear() {
    clear();
    FRows.clear();
}

void TFieldList::SelectRow(int i) {
    if (QTreeWidgetItem* item = topLevelItem(i)) {
        setCurrentItem(item);
        item->setSelected(true);
    }
}

bool TFieldList::SelectFieldRow(const QString& caption) {
    for (int i = 0; i < RowCount(); ++i) {
        // The test Field >= 0 leaves out the expiry rows, whose Field values are negative.
        if (FRows[i].Field >= 0 && FRows[i].Caption.compare(caption, Qt::CaseInsensitive) == 0) {
            SelectRow(i);
            return true;
        }
    }
    return false;
}

const TFieldRow* TFieldList::RowOf(const QTreeWidgetItem* item) const {
    // indexOfTopLevelItem takes a non-const pointer, so the cast only serves this lookup. Fill
    // keeps the items and FRows in the same order, so the index picks the item's row.
    const int index = item ? indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item)) : -1;
    return index >= 0 && index < FRows.size() ? &FRows[index] : nullptr;
}

const TFieldRow* TFieldList::SelectedRow() const {
    const QList<QTreeWidgetItem*> items = selectedItems();
    return items.isEmpty() ? nullptr : RowOf(items.first());
}

QMimeData* TFieldList::mimeData(const QList<QTreeWidgetItem*>& items) const {
    const TFieldRow* row = items.isEmpty() ? nullptr : RowOf(items.first());
    return row && DragData ? DragData(*row) : nullptr;
}

void TFieldList::keyPressEvent(QKeyEvent* event) {
    // Copy goes to the owner's hook with the selected row. The event is accepted even when there
    // is no row or hook, so QTreeWidget's own copy never runs.
    if (event->matches(QKeySequence::Copy)) {
        if (const TFieldRow* row = SelectedRow(); row && OnCopyRow)
            OnCopyRow(*row);
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void TFieldList::mousePressEvent(QMouseEvent* event) {
    // The base handler runs first so the press is handled as usual; then the right-clicked item
    // becomes current and its row goes to the copy hook.
    QTreeWidget::mousePressEvent(event);
    if (event->button() == Qt::RightButton) {
        QTreeWidgetItem* item = itemAt(event->position().toPoint());
        if (const TFieldRow* row = RowOf(item); row && OnCopyRow) {
            setCurrentItem(item);
            OnCopyRow(*row);
        }
    }
}

void TFieldList::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeWidgetItem* item = itemAt(event->position().toPoint());
    if (const TFieldRow* row = RowOf(item); row && OnActivateRow && event->button() == Qt::LeftButton) {
        // The row is copied before the hook runs, since the hook may refill the list and replace
        // FRows.
        const TFieldRow copy = *row;
        OnActivateRow(copy);
        event->accept();
        return;
    }
    QTreeWidget::mouseDoubleClickEvent(event);
}

} // namespace kv
