#include "gui/autofill/ResponsiveAccessibility.h"

#include "core/util/SecureMemory.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace kv {
namespace {

// Runs `work` on a thread of its own; its result, or nothing when it had not ended in time.
// A late thread finishes on its own and drops its result.
template <typename T>
std::optional<T> OffThread(std::function<T()> work, int timeoutMs) {
    struct TShared {
        std::mutex Mutex;
        std::optional<T> Result;
    };
    auto shared = std::make_shared<TShared>();
    std::thread([shared, work = std::move(work)] {
        T result = work();
        const std::lock_guard<std::mutex> lock(shared->Mutex);
        shared->Result = std::move(result);
    }).detach();
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        {
            const std::lock_guard<std::mutex> lock(shared->Mutex);
            if (shared->Result)
                return shared->Result;
        }
        if (deadline.hasExpired())
            return std::nullopt;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
}

} // namespace

bool TResponsiveAccessibility::Enable() {
    if (!FPort)
        return false;
    TAccessibilityPort* port = FPort;
    return OffThread<bool>([port] { return port->Enable(); }, kGiveUpMs).value_or(false);
}

TBrowserAddress TResponsiveAccessibility::ReadBrowserAddress(const TWindowInfo& window) {
    if (!FPort)
        return {};
    TAccessibilityPort* port = FPort;
    return OffThread<TBrowserAddress>([port, window] { return port->ReadBrowserAddress(window); }, kGiveUpMs)
        .value_or(TBrowserAddress{TBrowserAddress::brTimedOut, QString()});
}

bool TResponsiveAccessibility::SetFocusedText(const TWindowInfo& window, const QString& text) {
    if (!FPort)
        return false;
    TAccessibilityPort* port = FPort;
    // The thread keeps its own copy of the text and wipes it when done.
    auto copy = std::make_shared<QString>(text);
    copy->detach();
    return OffThread<bool>(
               [port, window, copy] {
                   const bool set = port->SetFocusedText(window, *copy);
                   WipeText(*copy);
                   return set;
               },
               kGiveUpMs)
        .value_or(false);
}

} // namespace kv
