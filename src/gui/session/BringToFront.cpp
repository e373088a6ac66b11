#include "gui/session/BringToFront.h"

#include "platform/Platform.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QWidget>
#include <QWindow>

namespace kv {

namespace {

// How long a newly mapped window may take to appear before it is activated anyway.
constexpr int kExposeWaitMs = 1000;

} // namespace

void BringToFront(QWidget* window, TPlatform& platform) {
    if (!window)
        return;
    if (window->isMinimized() || !window->isVisible())
        window->showNormal();
    window->raise();
    window->activateWindow();
    const QDeadlineTimer deadline(kExposeWaitMs);
    while (window->windowHandle() && !window->windowHandle()->isExposed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (TWindowPort* windows = platform.Windows())
        windows->Activate(window->winId());
}

} // namespace kv
