#pragma once

#include "core/autofill/AutoFillMatch.h"
#include "core/desktop/DesktopPorts.h"

#include <QDialog>

#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace kv {

// "Why?": what smart auto-fill saw of the window in front (caption, class, address or why it
// could not be read) and, for every item of every record, whether it matched and why not; a
// button adds an item for this window (or page) to the record the user picks.
class TfrmAutoFillWhy : public QDialog {
    Q_OBJECT
public:
    struct TSetup {
        TWindowInfo Window;
        TAutoFillTarget Target;
        // Why the address could not be read; empty when it was (or the window is no browser).
        QString AddressProblem;
        std::vector<TAutoFillExplanation> Rows;
        // The record focused in the main window, offered even when it has no item yet.
        TNodeId FocusedRecord = kNoNode;
        std::function<QString(TNodeId)> RecordPath;
        // Adds an item for this window to the record; true when it was stored.
        std::function<bool(TNodeId record, const TAutoFillItem& item)> AddItem;
        std::function<QByteArray(TNodeId record)> DefaultScript;
    };

    explicit TfrmAutoFillWhy(const TSetup& setup, QWidget* parent = nullptr);

    // The item an added entry would get for `record`.
    TAutoFillItem NewItem(TNodeId record) const;

    QTreeWidget* lvwItems;
    QPushButton* btnAddItem;
    QPushButton* btnClose;

private:
    void AddItemClicked();
    TSetup FSetup;
};

} // namespace kv
