// The poll loop's own cost per cycle: a simulated dongle that has an input report ready every
// cycle and never waits, a panel that does nothing, and nobody listening to the diagnostics;
// once with no trace, and once with every report traced to a file that keeps nothing.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "poll_cycles.h"
#include "session/trace_writer.h"
#include "support/null_panel.h"

namespace {

void BM_PollCycleWithAnInputReport(benchmark::State& state) {
    sonvik::test::NullPanel panel;
    sonvik::bench::RunPollCycles(state, panel);
}
BENCHMARK(BM_PollCycleWithAnInputReport);

void BM_PollCycleWithAnInputReportTraced(benchmark::State& state) {
    std::FILE* pNull = std::fopen("/dev/null", "w");
    if (pNull == nullptr) {
        state.SkipWithError("no /dev/null");
        return;
    }
    {
        sonvik::CTraceWriter writer(pNull, sonvik::ProgramClock::now());
        sonvik::CProgramTrace trace(writer, sonvik::ProgramClock::now(), {});
        sonvik::test::NullPanel panel;
        sonvik::bench::RunPollCycles(state, panel);
    }
    std::fclose(pNull);
}
BENCHMARK(BM_PollCycleWithAnInputReportTraced);

}  // namespace

BENCHMARK_MAIN();
