#pragma once

#include "core/tools/PasswordGenerator.h"

#include <QStringList>
#include <QThread>

#include <atomic>

namespace kv {

// The list run of the generator. It works on a copy of the settings and never touches a
// widget: batches of passwords and the end of the run reach the window through queued
// signals. Stop() clears the running flag, which the run reads once per password.
class TGeneratingListThread : public QThread {
    Q_OBJECT
public:
    TGeneratingListThread(const TRandomPasswordSettings& settings, int count, QObject* parent = nullptr);
    ~TGeneratingListThread() override;

    void Stop() { FRunning.store(false); }
    bool IsRunning() const { return FRunning.load(); }

Q_SIGNALS:
    void PasswordsReady(const QStringList& passwords, int done, int count);
    void RunEnded(int done, bool stopped, bool failed);

protected:
    void run() override;

private:
    TRandomPasswordSettings FSettings;
    int FCount;
    std::atomic<bool> FRunning{true};
};

} // namespace kv
