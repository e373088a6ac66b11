#pragma once

#include "core/tools/SecurityAudit.h"
#include "core/tree/Tree.h"

#include <QDialog>

#include <functional>

class QLabel;
class QTreeWidget;

namespace kv {

// The security audit of the open account: one branch per kind of finding, most urgent first,
// with a row per record (its path, the field and what was found; never a password). "Go to
// record" (or a double-click, or Enter on a row) raises OnGoToRecord and closes the window;
// "Check again" runs the audit anew.
class TfrmSecurityAudit : public QDialog {
    Q_OBJECT
public:
    // `now` gives the day number expiry is decided with.
    TfrmSecurityAudit(const TKVTree& tree, std::function<double()> now, QWidget* parent = nullptr);

    std::function<void(TNodeId)> OnGoToRecord;

    // Runs the audit and shows its rows.
    void Fill();
    void GoToCurrent();
    QTreeWidget* List() const { return lvwFindings; }
    QLabel* Summary() const { return lblSummary; }
    const TAuditReport& Report() const { return FReport; }

protected:
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    QString RowText(const TAuditRow& row) const;

    const TKVTree& FTree;
    std::function<double()> FNow;
    TAuditReport FReport;
    QTreeWidget* lvwFindings;
    QLabel* lblSummary;
};

} // namespace kv
