#pragma once

#include "core/autofill/ClipboardGuard.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace kv {

// The CLIPBOARD selection through Qt. Every text is placed with the hint
// "x-kde-passwordManagerHint: secret", so clipboard managers keep it out of their history.
class TQtClipboardPort : public TClipboardPort {
public:
    static const QString kHintMimeType;
    QString Text() const override;
    void SetText(const QString& text) override;
    void Clear() override;
};

// The guard's clear timer as a QTimer on the user-interface thread.
class TQtClipboardTimer : public QObject, public TClipboardTimer {
    Q_OBJECT
public:
    explicit TQtClipboardTimer(QObject* parent = nullptr);
    // Called at every period.
    std::function<void()> OnTick;
    void Start(int intervalMs) override;
    void Stop() override;
    bool IsActive() const override { return FTimer.isActive(); }

private:
    QTimer FTimer;
};

} // namespace kv
