#pragma once

#include "core/autofill/DummyAutoFill.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <optional>

namespace kv {

// The icon bar's auto-fill: an outside add-on (a browser extension) is handed two files, the
// item's label and the page it is meant for with the bracketed parts of its script; once the
// page is open it calls "korvex -DummyAutoFill", and the rest of the script runs. The files
// may hold values of the record, so they live in the private per-user folder with mode 0600
// and are deleted when used, after 30 seconds unused, and when the program ends.
class TIconBarAutoFill : public QObject {
    Q_OBJECT
public:
    explicit TIconBarAutoFill(QObject* parent = nullptr);
    ~TIconBarAutoFill() override;

    static constexpr int kUnusedLifetimeMs = 30000;
    static const QString kLabelFile;   // "KVDummyTmp.tmp"
    static const QString kRequestFile; // "KVDummyFFTmp.tmp"

    // Writes the two files into `folder` and remembers the run; false when they could not be
    // written (nothing is pending then).
    bool Prepare(const QString& folder, TNodeId record, const TDummyAutoFillRequest& request);

    // The run the add-on's message releases: taken once, and the files go with it.
    struct TPending {
        TNodeId Record = kNoNode;
        QString RunScript;
    };
    std::optional<TPending> TakePending();
    bool IsPending() const { return FPending.has_value(); }
    // Deletes the two files (overwritten first) and forgets the run.
    void Discard();

private:
    QString FFolder;
    std::optional<TPending> FPending;
    QTimer FExpiry;
};

} // namespace kv
