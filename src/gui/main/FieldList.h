#pragma once

#include "core/autofill/ClipboardValues.h"
#include "core/tree/Tree.h"

#include <QTreeWidget>

#include <functional>

namespace kv {

// One row of the field list: a record's field, or one of the two expiry rows.
struct TFieldRow {
    static constexpr int kExpireDateRow = -1;
    static constexpr int kExpiredRow = -2;
    int Field = kExpireDateRow; // the field index, or one of the two row kinds above
    std::uint8_t Type = ftText; // the field type (text for the expiry rows)
    QString Caption;
    QString Shown;
};

// The rows the field list shows for a node: one per non-empty field of a record, in field
// order, then the expiry date when the record expires and the expired note when it has.
// Other kinds show no rows.
QList<TFieldRow> FieldRowsOf(const TKVTree& tree, TNodeId node, const TMaskingOptions& masking, double now);

// The field list of the main window ("lvwMain"): two columns, "Name" and "Value". Rows keep
// their field so that commands can use the real value; a drag carries the row's value.
class TFieldList : public QTreeWidget {
    Q_OBJECT
public:
    explicit TFieldList(QWidget* parent = nullptr);

    // Refills the rows. The row that was selected stays selected when it still exists
    // (otherwise the last row); with no previous selection the first row is selected.
    void Fill(const QList<TFieldRow>& rows);
    // The rows' arrow picture from the skin.
    void LoadPictures();
    void Clear();
    // The selected row, or null.
    const TFieldRow* SelectedRow() const;
    int RowCount() const { return int(FRows.size()); }
    const TFieldRow& Row(int i) const { return FRows[i]; }
    void SelectRow(int i);
    // Selects the first field row whose caption is `caption` without regard to case; false
    // when no field row has it.
    bool SelectFieldRow(const QString& caption);

    // The value a drag of a row carries (the owner decides, so that secrets carry the hint).
    std::function<QMimeData*(const TFieldRow& row)> DragData;
    // Right button on a row, Ctrl+C.
    std::function<void(const TFieldRow& row)> OnCopyRow;
    // Double click on a row.
    std::function<void(const TFieldRow& row)> OnActivateRow;

protected:
    QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    const TFieldRow* RowOf(const QTreeWidgetItem* item) const;

    QList<TFieldRow> FRows;
};

} // namespace kv
