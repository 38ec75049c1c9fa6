// ShowSnapshot of a large configuration: every view refilled from the snapshot.
#include "ScriptedMessageService.h"
#include "Startup.h"
#include "TestFolders.h"

#include <QApplication>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

namespace {

// Set once in main before any benchmark runs; it points into the windows object that main keeps
// alive until the benchmarks end.
TFormServerSetup* g_window = nullptr;

void FillSnapshot(ConfigSnapshot& snap, int accounts, int numbers)
{
    // The same snapshot is refilled for each Arg (1000, then 10000); without clearing, the second
    // run would hold 11000 entries and fail the count check below.
    snap.Accounts.clear();
    snap.Numbers.clear();
    for (int i = 0; i < accounts; ++i) {
        // Names in a scrambled order so that sorting has work to do.
        const QByteArray name = (i % 2 ? "user" : "USER") + QByteArray::number((i * 7919) % accounts);
        snap.Accounts.append({name, "pw" + QByteArray::number(i), QByteArray::number(i % 8 + 1)});
    }
    for (int i = 0; i < numbers; ++i)
        snap.Numbers.append("+49 30 " + QByteArray::number((i * 104729) % 1000003));
}

void BM_ShowSnapshot(benchmark::State& state)
{
    const int count = int(state.range(0));
    // Filling happens once, outside the timed loop, so only ShowSnapshot and the event processing
    // are measured.
    FillSnapshot(g_window->Snapshot(), count, count);
    for (auto _ : state) {
        g_window->ShowSnapshot();
        QApplication::processEvents(); // includes the deferred sorting and layout of the views
    }
    // Checked after timing so that a ShowSnapshot that drops or merges entries cannot pass as
    // fast.
    if (g_window->findChild<QTreeWidget*>(QStringLiteral("ListViewUserID"))->topLevelItemCount() != count ||
        g_window->findChild<QTreeWidget*>(QStringLiteral("NumberListView"))->topLevelItemCount() != count)
        state.SkipWithError("views not filled");
    // Each iteration shows count accounts and count numbers, so two items per entry.
    state.SetItemsProcessed(state.iterations() * 2 * count);
}
BENCHMARK(BM_ShowSnapshot)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    // Runs without a display unless the environment already chooses a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TempWorkFolder work;
    ScriptedMessageService messages;
    ServerSetupOptions options;
    options.workFolder = work.path();
    // No capture devices are reported, so nothing is probed during setup.
    options.captureDevices = [] { return QStringList(); };
    // windows owns the form; it must outlive the benchmarks because g_window is a plain pointer
    // into it.
    PellaroWindows windows = CreatePellaroWindows(messages, options);
    g_window = windows.FormServerSetup.get();
    g_window->show();
    // Lets the first show and layout finish before timing, so the first iteration does not pay for
    // them.
    QApplication::processEvents();

    // QApplication has already taken its own options out of argc/argv; benchmark sees what is
    // left.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
