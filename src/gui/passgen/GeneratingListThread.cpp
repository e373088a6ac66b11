/*
 * Runs GeneratePasswordList on a worker thread with its own copy of the settings, sends batches
 * and the end of the run as signals, and stops and waits in the destructor so the thread never
 * outlives the object.
 */
#include "gui/passgen/GeneratingListThread.h"

#include <algorithm>

namespace kv {

TGeneratingListThread::TGeneratingListThread(const TRandomPasswordSettings& settings, int count, QObject* parent)
    : QThread(parent), FSettings(settings), FCount(count) {}

TGeneratingListThread::~TGeneratingListThread() {
    Stop();
    wait();
}

void TGeneratingListThread::run() {
    const TPasswordListResult result = GeneratePasswordList(
        FSettings, FCount, BufferedSecureRandomUniform(), FRunning,
        [this](QStringList batch, int done) { Q_EMIT PasswordsReady(batch, done, FCount); },
        std::clamp(FCount / 100, 1, 2000));
    // Cleared before RunEnded so that IsRunning is already false when the window handles the end.
    FRunning.store(false);
    Q_EMIT RunEnded(result.Done, result.Stopped, result.Failed);
}

} // namespace kv
