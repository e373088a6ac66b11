// The main window on synthetic accounts of 100 000 and 1 000 000 records (offscreen): the time
// from loading the tree to the first painted tree, and scrolling page by page through the fully
// expanded tree with a repaint at each step (at most about a thousand pages spread over it).

#include "SyntheticAccount.h"
#include "core/settings/Folders.h"
#include "core/settings/GlobalOptions.h"
#include "core/settings/Language.h"
#include "core/settings/Options.h"
#include "core/storage/AccountFile.h"
#include "core/storage/OpenAccount.h"
#include "core/storage/PluginHost.h"
#include "core/tree/Payload.h"
#include "gui/main/MainContext.h"
#include "gui/main/MainWindow.h"
#include "gui/tree/TreeView.h"
#include "gui/widgets/QXDialogs.h"
#include "platform/Platform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

// The window opens nothing on the desktop here.
class TQuietPlatform : public kv::TPlatform {
public:
    // Every instance call succeeds as if this process were the only one, URLs and paths report
    // success without opening anything, and there is no identity, stdin password or tray. The DPI
    // is fixed at 96, and warnings are dropped.
    kv::TFolders Folders() const override { return {}; }
    bool AcquireInstance() override { return true; }
    bool HoldsInstance() const override { return true; }
    bool WaitToAcquireInstance(int) override { return true; }
    void ReleaseInstance() override {}
    bool ListenForCommands(std::function<void(const kv::TInstanceMessage&)>) override { return true; }
    bool SendToRunningInstance(const kv::TInstanceMessage&) override { return false; }
    bool OpenUrl(const QUrl&) override { return true; }
    bool OpenPath(const QString&) override { return true; }
    bool HasUserIdentifiers() const override { return true; }
    std::optional<QByteArray> UserIdentity() override { return std::nullopt; }
    bool IsTrayAvailable() const override { return false; }
    double LogicalDpi() const override { return 96; }
    std::optional<QByteArray> ReadPasswordFromStdin() override { return std::nullopt; }
    void PrintWarning(const QString&) override {}
    bool RemoveAutostartEntry() override { return true; }
};

// Members are built in declaration order, so Context receives references to Account, Plugins,
// Options, Global, Folders and Platform only after all of them exist. Window, declared last, is
// destroyed first, before the objects its context refers to.
struct TBenchWindow {
    QTemporaryDir Dir;
    kv::TFolders Folders;
    kv::TPluginHost Plugins{QStringLiteral(KORVANE_PLUGIN_DIR)};
    kv::TOpenAccount Account;
    kv::TOptions Options{Folders};
    kv::TGlobalOptions Global{Folders};
    TQuietPlatform Platform;
    kv::TMainContext Context{Account, Plugins, Options, Global, Folders, Platform};
    std::unique_ptr<kv::TfrmMain> Window;

    // The tree built here is local and is discarded once SaveTree has written it into the
    // temporary folder. The benchmarks read it back through LoadTree.
    explicit TBenchWindow(int records) {
        Account.SetFolder(Dir.path());
        Account.SetName(QStringLiteral("Bench"));
        Account.SetPassword("correct horse battery staple");
        Account.SetMethod(QStringLiteral("Default-None"));
        kv::TStorageEnvironment env;
        env.Plugins = &Plugins;
        env.Backup.Enabled = false;
        kv::TKVTree tree;
        // The attachment key uses the same password and method as the saved account.
        const kv::TStoreKey key{&Plugins, Account.Password(), Account.Method()};
        kvbench::BuildSyntheticTree(tree, records, tree.Attachments(), key);
        kv::SaveTree(tree, Account, env, false);
        Window = std::make_unique<kv::TfrmMain>(Context);
        Window->resize(900, 700);
        Window->show();
        // Lets the show and first layout finish before any benchmark starts timing.
        QApplication::processEvents();
    }
};

// Each of the 3 iterations reloads the saved account, reapplies the view options, expands only the
// top level and forces a synchronous repaint. The remaining events are then drained, so queued
// work lands inside the timed iteration.
void BM_LoadToFirstPaint(benchmark::State& state) {
    TBenchWindow bench(int(state.range(0)));
    kv::TKVTreeView& view = bench.Window->TreeView();
    for (auto _ : state) {
        bench.Window->LoadTree(nullptr);
        bench.Window->ApplyViewOptions();
        view.expandToDepth(0);
        view.viewport()->repaint();
        QApplication::processEvents();
    }
    state.counters["nodes"] = bench.Window->Tree().NodeCount();
}

// Loading and expanding every node happen before the loop. Only the scroll loop is timed, both by
// the framework and by timer for ms_per_page.
void BM_ScrollExpandedTree(benchmark::State& state) {
    TBenchWindow bench(int(state.range(0)));
    bench.Window->LoadTree(nullptr);
    kv::TKVTreeView& view = bench.Window->TreeView();
    view.expandAll();
    QApplication::processEvents();
    QScrollBar* bar = view.verticalScrollBar();
    int pages = 0;
    QElapsedTimer timer;
    qint64 elapsedMs = 0;
    for (auto _ : state) {
        pages = 0;
        timer.start();
        // At most about a thousand pages, spread over the whole tree.
        const int step = std::max(bar->pageStep(), (bar->maximum() + bar->pageStep()) / 1000);
        for (int value = 0; value <= bar->maximum(); value += step, ++pages) {
            bar->setValue(value);
            view.viewport()->repaint();
        }
        elapsedMs += timer.elapsed();
    }
    state.counters["pages"] = pages;
    // The total scroll range in scroll-bar units: the maximum plus one page.
    state.counters["rows"] = bar->maximum() + bar->pageStep();
    // elapsedMs sums over all iterations, while pages is the count of the last one. With
    // Iterations(1) this is simply elapsed time divided by pages. pages is at least 1, since value
    // 0 always passes the test.
    state.counters["ms_per_page"] = double(elapsedMs) / double(pages) / double(state.iterations());
}

BENCHMARK(BM_LoadToFirstPaint)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScrollExpandedTree)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

// QT_QPA_PLATFORM is set only if the caller left it empty, and before QApplication exists, because
// the platform is chosen when it is constructed.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A message box would wait for a click; answered boxes are printed instead.
    kv::QXDialogs::SetScripted(true);
    auto language = std::make_shared<kv::TLanguage>(QStringLiteral(KORVANE_RESOURCES_DIR "/Language/"));
    language->SetDefaultLanguage(QStringLiteral("eng.lng"));
    // The language is installed before any window is built, so their texts load from eng.lng.
    kv::SetLanguage(language);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Dialogs answered during any benchmark are collected after all runs and printed on stderr.
    for (const kv::QXDialogs::TShownDialog& shown : kv::QXDialogs::TakeShown())
        std::fprintf(stderr, "message box: %s\n", qPrintable(shown.Text));
    benchmark::Shutdown();
    return 0;
}
