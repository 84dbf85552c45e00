// Poll cycles per second with the real Qt panel (offscreen) on the main thread and the loop on a
// worker, the simulated dongle delivering an input report every cycle: every panel operation
// crosses to the window's thread and back, as in the program. SONVIK_BENCH_LOG=shown or hidden
// gives the window its traffic log, which hears every report; unset, the window has none.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "panel/log_pane.h"
#include "panel/qt/panel_window.h"
#include "panel/qt/sonvik_dlg.h"
#include "poll_cycles.h"

namespace {

using namespace sonvik;

qt::CSonvikDlg* g_pDlg = nullptr;

// The log's buttons, which the benchmark never presses.
class CIdleActions final : public IWindowActions {
  public:
    explicit CIdleActions(bool bHidden) : m_bHidden(bHidden) {}
    std::string SaveLog(const std::string&, const std::vector<TrafficEntry>&) override {
        return {};
    }
    std::string StartRecording(const std::string&) override { return {}; }
    void StopRecording() override {}
    std::optional<std::string> RecordingPath() override { return std::nullopt; }
    std::string StartSessionRecording(const std::string&) override { return {}; }
    std::string StopSessionRecording() override { return {}; }
    std::optional<std::string> SessionRecordingPath() override { return std::nullopt; }
    std::string RunScenarios(const std::vector<std::string>&) override { return {}; }
    void StopRun() override {}
    bool IsRunning() override { return false; }
    std::optional<bool> LoadLogHidden() override { return m_bHidden; }
    void SaveLogHidden(bool) override {}

  private:
    bool m_bHidden;
};

void BM_PollCycleThroughTheQtPanel(benchmark::State& state) {
    bench::RunPollCycles(state, *g_pDlg);
}
BENCHMARK(BM_PollCycleThroughTheQtPanel)->UseRealTime();

// One panel operation that paints nothing: the cost of the crossing itself.
void BM_PanelRoundTrip(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(g_pDlg->IsRoaming());
    }
}
BENCHMARK(BM_PanelRoundTrip)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    qt::CSonvikDlg dlg;
    g_pDlg = &dlg;
    const char* pszLog = std::getenv("SONVIK_BENCH_LOG");
    const std::string log = pszLog != nullptr ? pszLog : "";
    CTrafficLog trafficLog(std::chrono::steady_clock::now());
    CIdleActions actions(log == "hidden");
    if (log == "shown" || log == "hidden") {
        dlg.m_pTrafficLog = &trafficLog;
        dlg.m_pWindowActions = &actions;
        SetReportTrace(&trafficLog);
        // Full from the start, as after a few minutes of traffic: the log's steady state.
        for (std::size_t i = 0; i < CTrafficLog::kHeldLines; ++i) {
            trafficLog.OnNote("earlier traffic");
        }
    }
    std::thread runner;
    dlg.m_onWindowShown = [&](qt::CPanelWindow&) {
        runner = std::thread([&] {
            benchmark::RunSpecifiedBenchmarks();
            dlg.CloseWindow();
        });
    };
    dlg.DoModal();
    runner.join();
    SetReportTrace(nullptr);
    benchmark::Shutdown();
    return 0;
}
