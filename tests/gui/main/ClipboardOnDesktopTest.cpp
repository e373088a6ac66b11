// The window half of the clipboard end-to-end test (tests/e2e/ClipboardE2eTest.cpp): it runs
// only when that test starts this program on a real X desktop, opens the sample account, and
// copies the Bank record's password each time a line "copy" arrives on standard input,
// answering "copied"; each period of the guard's timer prints "ticked", so the other side waits
// for the guard instead of for a fixed time; "end" closes the window (the guard then clears its
// own text).
#include "gui/main/MainActions.h"
#include "gui/main/MainWindowFixture.h"
#include "gui/main/QtClipboard.h"

#include <QAction>
#include <QApplication>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>

#include <unistd.h>

namespace kv {
namespace {

class ClipboardOnDesktop : public kvtest::TMainWindowFixture {};

TEST_F(ClipboardOnDesktop, CopiesOnRequest) {
    if (qEnvironmentVariable("KV_CLIPBOARD_DESKTOP") != QLatin1String("1"))
        GTEST_SKIP() << "started by the end-to-end clipboard test only";
    FOptions.ClipBoardClearInterval = qEnvironmentVariableIntValue("KV_CLIPBOARD_INTERVAL");
    OpenWindow();
    Focus(N.Bank);
    auto* timer = FWindow->findChild<TQtClipboardTimer*>();
    ASSERT_NE(timer, nullptr);
    timer->OnTick = [tick = timer->OnTick] {
        tick();
        std::printf("ticked\n");
        std::fflush(stdout);
    };
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QEventLoop loop;
    QObject::connect(&input, &QSocketNotifier::activated, &loop, [&] {
        char line[64] = {};
        if (!fgets(line, sizeof line, stdin) || QByteArray(line).trimmed() == "end") {
            loop.quit();
            return;
        }
        FWindow->Actions().actCopyPassword->trigger();
        std::printf("copied\n");
        std::fflush(stdout);
    });
    std::printf("ready\n");
    std::fflush(stdout);
    loop.exec();
    FWindow.reset();
    QApplication::processEvents();
}

} // namespace
} // namespace kv
