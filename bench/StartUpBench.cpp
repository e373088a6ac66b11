// The program as a user meets it: the time from starting korvex to a shown log-on dialog, and
// the time from an accepted log-on to the shown main window for accounts of 10 000 and 100 000
// records. korvex runs as its own process on the offscreen platform and reports these moments
// through KORVANE_TRACE; the clock is read here when each line arrives. The counter "peak_MB" is
// the program's own peak resident memory (VmHWM) when the last awaited moment arrived: a clean
// figure per account size, untouched by what this process holds.

#include "BenchHome.h"
#include "SyntheticAccount.h"
#include "core/storage/AccountFile.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/tree/AttachmentStore.h"
#include "core/tree/Payload.h"
#include "core/tree/Tree.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/stat.h>

namespace {

const QString kKorvex = QStringLiteral(KORVANE_STAGE_DIR "/korvex");
constexpr int kTimeoutMs = 60000;

using kvbench::TBenchHome;

// The peak resident memory of a running process in MB, from its status file; 0 when unknown.
double PeakMemoryMB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

struct TRunFacts {
    QMap<QByteArray, double> Times; // milliseconds at which each traced moment arrived
    double PeakMB = 0;
};

// Runs korvex until `last` is traced.
TRunFacts RunUntil(const TBenchHome& home, const QStringList& arguments, const QByteArray& input,
                   const QByteArray& last) {
    TRunFacts facts;
    QMap<QByteArray, double>& times = facts.Times;
    QProcess korvex;
    korvex.setProcessEnvironment(home.Environment);
    QElapsedTimer clock;
    clock.start();
    korvex.start(kKorvex, arguments);
    if (!input.isEmpty()) {
        korvex.write(input);
        korvex.waitForBytesWritten(kTimeoutMs);
        korvex.closeWriteChannel();
    }
    // The trace lines come on standard error; waiting reads the current channel.
    korvex.setReadChannel(QProcess::StandardError);
    QByteArray pending;
    while (!times.contains(last) && korvex.waitForReadyRead(kTimeoutMs)) {
        pending += korvex.readAllStandardError();
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.startsWith("korvane-trace: "))
                times.insert(line.mid(15), clock.nsecsElapsed() / 1e6);
        }
    }
    facts.PeakMB = PeakMemoryMB(korvex.processId());
    korvex.kill();
    korvex.waitForFinished(kTimeoutMs);
    return facts;
}

void BM_StartToLogonDialog(benchmark::State& state) {
    const TBenchHome home(QStringLiteral("offscreen"));
    for (auto _ : state) {
        const auto facts = RunUntil(home, {}, QByteArray(), "logon-dialog-shown");
        const auto& times = facts.Times;
        if (!times.contains("logon-dialog-shown")) {
            state.SkipWithError("the log-on dialog was not shown");
            return;
        }
        state.SetIterationTime(times.value("logon-dialog-shown") / 1000.0);
        state.counters["peak_MB"] = facts.PeakMB;
    }
}
BENCHMARK(BM_StartToLogonDialog)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LogonToMainWindow(benchmark::State& state) {
    const TBenchHome home(QStringLiteral("offscreen"));
    {
        kv::TKVTree tree;
        kv::TPluginHost plugins{QStringLiteral(KORVANE_PLUGIN_DIR)};
        kv::TOpenAccount account;
        account.SetFolder(home.Accounts());
        account.SetName(QStringLiteral("Bench"));
        account.SetPassword("pw");
        account.SetMethod(QStringLiteral("Default-None"));
        kv::TStorageEnvironment env;
        env.Plugins = &plugins;
        env.Backup.Enabled = false;
        const kv::TStoreKey key{&plugins, account.Password(), account.Method()};
        kvbench::BuildSyntheticTree(tree, static_cast<int>(state.range(0)), tree.Attachments(), key);
        kv::SaveTree(tree, account, env, false);
    }
    for (auto _ : state) {
        const auto facts =
            RunUntil(home, {QStringLiteral("-login"), QStringLiteral("Bench")}, "pw\n", "main-window-shown");
        const auto& times = facts.Times;
        if (!times.contains("logon-accepted") || !times.contains("main-window-shown")) {
            state.SkipWithError("the main window was not shown");
            return;
        }
        state.SetIterationTime((times.value("main-window-shown") - times.value("logon-accepted")) / 1000.0);
        state.counters["peak_MB"] = facts.PeakMB;
    }
}
BENCHMARK(BM_LogonToMainWindow)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
