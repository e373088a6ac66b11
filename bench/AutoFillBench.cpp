// Auto-fill as the user meets it, on an X desktop (run under scripts/with-test-desktop.sh):
//  - BM_HotKeyToFirstKey: korvex logged on to an account of N records, a Qt log-on window in
//    front, Super+A pressed with xdotool; the time from the hot-key event to the first key sent,
//    less the wait for the user to let go of the keys (BeforeAutoFillDelay is 0 here). korvex
//    reports the moments through KORVANE_TRACE; the clock is read here when each line arrives.
//  - BM_ReadBrowserAddress: the address bar of a Firefox ESR or Chromium window read through the
//    accessibility bus (the median of 20 reads is the counter "median_ms"); needs the desktop's
//    accessibility bus (with-test-desktop.sh --a11y).
//  - BM_HotKeyToFilledPage: Super+A in Firefox on a log-on page served from 127.0.0.1 until the page
//    has taken login and password (it shows them in its title).
//  - BM_TypeText64: this process types a 64-character value, a quarter of it characters that the
//    US keymap lacks, into its own line edit through XTest; the time until the line edit holds
//    the whole value, and the rate in characters per second.

#include "BenchHome.h"
#include "SyntheticAccount.h"
#include "core/storage/AccountFile.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/tree/Payload.h"
#include "core/tree/RecordEditRules.h"
#include "core/tree/Tree.h"
#include "platform/linux/AtspiAccess.h"
#include "platform/linux/X11Keyboard.h"
#include "platform/linux/X11Windows.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <sys/stat.h>

namespace {

const QString kKorvex = QStringLiteral(KORVANE_STAGE_DIR "/korvex");
constexpr int kTimeoutMs = 60000;

bool HasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

// Runs a desktop tool to its end; its trimmed output.
QString Tool(const QString& program, const QStringList& arguments) {
    QProcess tool;
    tool.start(program, arguments);
    tool.waitForFinished(kTimeoutMs);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// A private home for korvex with an account "Bench" of `records` records and one record whose
// auto-fill item names the window "Bench log on".
struct TAutoFillHome : kvbench::TBenchHome {
    explicit TAutoFillHome(int records) : TBenchHome(QStringLiteral("xcb")) {
        const QString accounts = Accounts();

        kv::TKVTree tree;
        kv::TPluginHost plugins{QStringLiteral(KORVANE_PLUGIN_DIR)};
        kv::TOpenAccount account;
        account.SetFolder(accounts);
        account.SetName(QStringLiteral("Bench"));
        account.SetPassword("pw");
        account.SetMethod(QStringLiteral("Default-None"));
        const kv::TStoreKey key{&plugins, account.Password(), account.Method()};
        kvbench::BuildSyntheticTree(tree, records, tree.Attachments(), key);
        kv::TPasswordEntry group;
        group.Kind = kv::nkGroup;
        group.Name = "Log-ons";
        group.Fields = {"Login", "Password"};
        group.FieldTypes = {kv::ftLogin, kv::ftPassword};
        const kv::TNodeId groupId = tree.InsertNode(kv::kNoNode, -1, group);
        tree.AddTrash(groupId, "Trash");
        kv::TPasswordEntry record;
        record.Kind = kv::nkRecord;
        record.Name = "Target";
        record.Fields = {"joe", "pw"};
        record.FieldTypes = {kv::ftLogin, kv::ftPassword};
        record.AutoFill =
            kv::PackAutoFillItems({{false, kv::aftWindowCaption, "Bench log on", "%Login%"},
                                   {true, kv::aftURL, "127.0.0.1:*/login.html", "%Login%{Tab}%Password%{Enter}"}});
        tree.InsertNode(groupId, -1, record);
        kv::TStorageEnvironment env;
        env.Plugins = &plugins;
        env.Backup.Enabled = false;
        kv::SaveTree(tree, account, env, false);
        QFile settings(accounts + QStringLiteral("/Bench.ini"));
        if (settings.open(QIODevice::WriteOnly | QIODevice::Append))
            settings.write("[AutoFill]\nBeforeAutoFillDelay=0\n");
    }
};

// korvex's trace lines as they arrive, with the time of arrival in milliseconds.
class TTraceReader {
public:
    explicit TTraceReader(QProcess& process) : FProcess(process) {
        FClock.start();
        FProcess.setReadChannel(QProcess::StandardError);
    }
    // Waits for `event`; its arrival time, or a negative number.
    double WaitFor(const QByteArray& event) {
        for (;;) {
            qsizetype end = 0;
            while ((end = FPending.indexOf('\n')) >= 0) {
                const QByteArray line = FPending.left(end);
                FPending.remove(0, end + 1);
                if (line == "korvane-trace: " + event)
                    return FArrived.value(line, FClock.nsecsElapsed() / 1e6);
            }
            if (!FProcess.waitForReadyRead(kTimeoutMs))
                return -1;
            const QByteArray bytes = FProcess.readAllStandardError();
            const double now = FClock.nsecsElapsed() / 1e6;
            // Every line of this read arrived now.
            for (const QByteArray& line : bytes.split('\n'))
                if (!line.isEmpty())
                    FArrived.insert(line, now);
            FPending += bytes;
        }
    }

private:
    QProcess& FProcess;
    QElapsedTimer FClock;
    QByteArray FPending;
    QMap<QByteArray, double> FArrived;
};

// Starts korvex logged on to "Bench" (the password on standard input); false when its main
// window did not come.
bool StartLoggedOn(QProcess& korvex, TTraceReader& trace, const TAutoFillHome& home) {
    korvex.setProcessEnvironment(home.Environment);
    korvex.start(kKorvex, {QStringLiteral("-login"), QStringLiteral("Bench")});
    korvex.write("pw\n");
    korvex.waitForBytesWritten(kTimeoutMs);
    korvex.closeWriteChannel();
    return trace.WaitFor("main-window-shown") >= 0;
}

void BM_HotKeyToFirstKey(benchmark::State& state) {
    if (!HasDisplay()) {
        state.SkipWithError("needs an X desktop: run under scripts/with-test-desktop.sh");
        return;
    }
    const TAutoFillHome home(static_cast<int>(state.range(0)));
    QProcess korvex;
    TTraceReader trace(korvex);
    if (!StartLoggedOn(korvex, trace, home)) {
        state.SkipWithError("korvex did not log on");
        return;
    }
    QProcess target;
    target.setProcessEnvironment(home.Environment);
    target.start(QStringLiteral(KORVANE_TYPE_TARGET), {QStringLiteral("Bench log on")});
    QString window;
    for (int i = 0; i < 100 && window.isEmpty(); ++i) {
        window = Tool(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                                  QStringLiteral("--name"), QStringLiteral("^Bench log on$")})
                     .section(QLatin1Char('\n'), 0, 0);
        if (window.isEmpty())
            QProcess::execute(QStringLiteral("sleep"), {QStringLiteral("0.1")});
    }
    Tool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), window});
    for (auto _ : state) {
        // Not waited for: the trace lines are stamped as they arrive.
        QProcess::startDetached(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("super+a")});
        const double pressed = trace.WaitFor("hotkey-pressed");
        const double waitKeys = trace.WaitFor("autofill-wait-keys");
        const double released = trace.WaitFor("autofill-keys-released");
        const double first = trace.WaitFor("autofill-first-key");
        if (pressed < 0 || first < 0) {
            state.SkipWithError("no auto-fill was traced");
            break;
        }
        state.SetIterationTime(((first - pressed) - (released - waitKeys)) / 1000.0);
        // Past the hot key's repeat filter before the next press.
        QProcess::execute(QStringLiteral("sleep"), {QStringLiteral("0.3")});
    }
    target.kill();
    target.waitForFinished(kTimeoutMs);
    korvex.kill();
    korvex.waitForFinished(kTimeoutMs);
}
BENCHMARK(BM_HotKeyToFirstKey)->Arg(1000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// A log-on page served from 127.0.0.1 and a browser showing it, for as long as the object lives.
class TBrowserPage {
public:
    TBrowserPage(const QProcessEnvironment& environment, bool chromium) {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        FPort = probe.serverPort();
        probe.close();
        FServer.setProcessEnvironment(environment);
        FServer.start(QStringLiteral("python3"),
                      {QStringLiteral("-m"), QStringLiteral("http.server"), QString::number(FPort),
                       QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"),
                       QStringLiteral(KORVANE_FIXTURES_DIR "/web")});
        for (int i = 0; i < 100; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, FPort);
            if (socket.waitForConnected(100))
                break;
        }
        const QString url = QStringLiteral("http://127.0.0.1:%1/login.html").arg(FPort);
        FBrowser.setProcessEnvironment(environment);
        FProfile = FDir.filePath(QStringLiteral("profile"));
        QDir().mkpath(FProfile);
        if (chromium) {
            FTitle = QStringLiteral("Test log-in - Chromium");
            FBrowser.start(QStringLiteral("chromium"),
                           {QStringLiteral("--no-sandbox"), QStringLiteral("--user-data-dir=") + FProfile,
                            QStringLiteral("--no-first-run"), QStringLiteral("--force-renderer-accessibility"),
                            QStringLiteral("--password-store=basic"), url});
        } else {
            FTitle = QStringLiteral("Test log-in — Mozilla Firefox");
            QFile prefs(FProfile + QStringLiteral("/user.js"));
            if (prefs.open(QIODevice::WriteOnly))
                prefs.write("user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                            "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                            "user_pref(\"signon.rememberSignons\", false);\n");
            prefs.close();
            FBrowser.start(QStringLiteral("firefox-esr"),
                           {QStringLiteral("--new-instance"), QStringLiteral("--profile"), FProfile, url});
        }
        for (int i = 0; i < 300 && FWindow.isEmpty(); ++i) {
            FWindow = Tool(QStringLiteral("xdotool"),
                           {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                            QLatin1Char('^') + FTitle + QLatin1Char('$')})
                          .section(QLatin1Char('\n'), 0, 0);
            if (FWindow.isEmpty())
                QThread::msleep(200);
        }
    }
    ~TBrowserPage() {
        FBrowser.kill();
        FBrowser.waitForFinished(kTimeoutMs);
        QProcess::execute(QStringLiteral("pkill"), {QStringLiteral("-f"), FProfile});
        FServer.kill();
        FServer.waitForFinished(kTimeoutMs);
    }
    QString Window() const { return FWindow; }
    QString Title() const { return FTitle; }

private:
    QTemporaryDir FDir;
    quint16 FPort = 0;
    QProcess FServer;
    QProcess FBrowser;
    QString FProfile;
    QString FTitle;
    QString FWindow;
};

void BM_ReadBrowserAddress(benchmark::State& state) {
    if (!HasDisplay() || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        state.SkipWithError("needs an X desktop with the accessibility bus: with-test-desktop.sh --a11y");
        return;
    }
    kv::TAtspiAccess access;
    access.Enable();
    const TBrowserPage page(QProcessEnvironment::systemEnvironment(), state.range(0) == 1);
    if (page.Window().isEmpty()) {
        state.SkipWithError("the browser did not show the page");
        return;
    }
    Tool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), page.Window()});
    kv::TX11Windows windows;
    const kv::TWindowInfo window = windows.Foreground();
    // The browser needs a moment to put a new window on the bus.
    for (int i = 0; i < 50 && access.ReadBrowserAddress(window).Result != kv::TBrowserAddress::brRead; ++i)
        QThread::msleep(200);
    std::vector<double> times;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const kv::TBrowserAddress address = access.ReadBrowserAddress(window);
        const double ms = clock.nsecsElapsed() / 1e6;
        if (address.Result != kv::TBrowserAddress::brRead) {
            state.SkipWithError("the address could not be read");
            break;
        }
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    if (!times.empty()) {
        std::sort(times.begin(), times.end());
        state.counters["median_ms"] = times[times.size() / 2];
    }
    state.SetLabel(state.range(0) == 1 ? "chromium" : "firefox");
}
BENCHMARK(BM_ReadBrowserAddress)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_HotKeyToFilledPage(benchmark::State& state) {
    if (!HasDisplay() || qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        state.SkipWithError("needs an X desktop with the accessibility bus: with-test-desktop.sh --a11y");
        return;
    }
    TAutoFillHome home(1000);
    QProcess korvex;
    TTraceReader trace(korvex);
    if (!StartLoggedOn(korvex, trace, home)) {
        state.SkipWithError("korvex did not log on");
        return;
    }
    const TBrowserPage page(home.Environment, false);
    if (page.Window().isEmpty()) {
        state.SkipWithError("the browser did not show the page");
        return;
    }
    kv::TX11Windows windows;
    for (auto _ : state) {
        state.PauseTiming();
        Tool(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), page.Window()});
        // A fresh page each round, its login field focused.
        Tool(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("F5")});
        QElapsedTimer settle;
        settle.start();
        while (windows.Foreground().Caption != page.Title() && settle.elapsed() < 10000)
            QThread::msleep(20);
        QThread::msleep(1500);
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        QProcess::startDetached(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("super+a")});
        while (!windows.Foreground().Caption.startsWith(QLatin1String("got:")) && clock.elapsed() < 15000)
            QThread::msleep(5);
        if (!windows.Foreground().Caption.startsWith(QLatin1String("got:"))) {
            state.SkipWithError("the page was not filled");
            break;
        }
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        QThread::msleep(300);
    }
    korvex.kill();
    korvex.waitForFinished(kTimeoutMs);
}
BENCHMARK(BM_HotKeyToFilledPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_TypeText64(benchmark::State& state) {
    if (!HasDisplay() || !qApp) {
        state.SkipWithError("needs an X desktop: run under scripts/with-test-desktop.sh");
        return;
    }
    // 48 characters of the US keymap and 16 it lacks.
    const QString value = QString::fromUtf8("Passw0rd-é1ж2№3€4ß5ç6ñ7ø8å9üAöBäCłDśEęFąG-the-rest-of-it!x");
    QLineEdit edit;
    edit.setWindowTitle(QStringLiteral("Typing bench"));
    edit.resize(600, 40);
    edit.show();
    kv::TX11Windows windows;
    kv::TX11Keys keys;
    QElapsedTimer wait;
    wait.start();
    while (windows.Foreground().Id != edit.winId() && wait.elapsed() < 5000) {
        windows.Activate(edit.winId());
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    for (auto _ : state) {
        edit.clear();
        QApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        if (!keys.TypeText(value)) {
            state.SkipWithError("the text could not be typed");
            break;
        }
        while (edit.text() != value && clock.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (edit.text() != value) {
            state.SkipWithError(("the line edit got " + edit.text().toStdString()).c_str());
            break;
        }
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
        state.counters["chars_per_s"] = value.size() / (clock.nsecsElapsed() / 1e9);
        // The spare keys go back to empty before the next round.
        QElapsedTimer settle;
        settle.start();
        while (settle.elapsed() < kv::TX11Keys::kRemapHoldMs + 50)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}
BENCHMARK(BM_TypeText64)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    std::unique_ptr<QApplication> app;
    if (HasDisplay()) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        app = std::make_unique<QApplication>(argc, argv);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
