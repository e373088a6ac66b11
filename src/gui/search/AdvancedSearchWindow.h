#pragma once

#include "core/tree/Search.h"
#include "gui/search/SearchContext.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QRadioButton;

namespace kv {

inline constexpr int kMaxAdvancedSearchTextLength = 100;

// The modeless "Advanced Search" window: searches with wildcards and lists every match. It
// stays on top and is freed when closed; the owner keeps one (in a QPointer) and brings it
// forward on a second call.
class TfrmAdvancedSearch : public QWidget {
    Q_OBJECT
public:
    // Reads the "AdvancedSearch" section of the context's settings.
    explicit TfrmAdvancedSearch(TSearchContext& context, QWidget* parent = nullptr);

    // A chosen result that still exists: the owner focuses and selects it in the tree.
    std::function<void(TNodeId)> OnGoToItem;
    // Icons of the listed items, as the tree shows them; none when missing.
    std::function<QIcon(TNodeId)> ItemIcon; // the tree's picture of the node when not set

    TAdvancedSearchSettings Settings() const;
    // The items listed, in order.
    std::vector<TNodeId> Results() const;

    // "Start search".
    void StartSearch();
    // A row was chosen.
    void GoTo(int row);

    QLabel* lblText;
    QLineEdit* edtText;
    QGroupBox* gbScope;
    QRadioButton* rbEntireAccount;
    QRadioButton* rbCurrentGroup;
    QGroupBox* gbOptions;
    QCheckBox* chkNames;
    QCheckBox* chkFieldNames;
    QCheckBox* chkFieldValues;
    QCheckBox* chkExpired;
    QCheckBox* chkChangedAfter;
    QDateEdit* dtpChangedAfter;
    QPushButton* btnStart;
    QLabel* lblResults;
    QListWidget* lvResults;

protected:
    bool event(QEvent* event) override;

private:
    QIcon ResultIcon(TNodeId id) const;
    TSearchContext& FContext;
};

} // namespace kv
