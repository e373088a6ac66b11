#pragma once

#include "core/tree/Tree.h"

#include <QDialog>

#include <functional>

class QTreeWidget;

namespace kv {

// The password analyzer: every record with password fields and, below it, each field's
// strength in bits with a gauge against the reference. Modal; Enter closes with OK, Escape
// with Cancel. "Edit" (or a double-click) raises OnEditRecord for the row's record and then
// fills the list again, as does a change of the language.
class TfrmPasswordAnalyzer : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPasswordAnalyzer(const TKVTree& tree, QWidget* parent = nullptr);

    std::function<void(TNodeId)> OnEditRecord;

    void Fill();
    void EditCurrent();
    QTreeWidget* List() const { return lvwPasswords; }

protected:
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void SetHeadings();

    const TKVTree& FTree;
    QTreeWidget* lvwPasswords;
};

} // namespace kv
