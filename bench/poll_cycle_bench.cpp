// The poll loop's own cost per cycle: a simulated dongle that has an input report ready every
// cycle and never waits, a panel that does nothing, and nobody listening to the diagnostics;
// once with no trace, and with every report traced to a file that keeps nothing: as text, as
// pcapng, and both at once.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "poll_cycles.h"
#include "session/pcapng_trace_writer.h"
#include "session/trace_writer.h"
#include "support/null_panel.h"

namespace {

void BM_PollCycleWithAnInputReport(benchmark::State& state) {
    sonvik::test::NullPanel panel;
    sonvik::bench::RunPollCycles(state, panel);
}
BENCHMARK(BM_PollCycleWithAnInputReport);

// Traced to /dev/null in the formats asked for: 1 text, 2 pcapng, 3 both.
void BM_PollCycleWithAnInputReportTraced(benchmark::State& state) {
    std::FILE* pNull = std::fopen("/dev/null", "w");
    if (pNull == nullptr) {
        state.SkipWithError("no /dev/null");
        return;
    }
    {
        const auto start = sonvik::ProgramClock::now();
        sonvik::CTraceWriter text(pNull, start);
        sonvik::CPcapngTraceWriter pcapng(pNull, start, "dongle");
        sonvik::CTraceFanOut traces;
        if ((state.range(0) & 1) != 0) {
            traces.Add(text);
        }
        if ((state.range(0) & 2) != 0) {
            traces.Add(pcapng);
        }
        sonvik::CProgramTrace trace(traces, start, {});
        sonvik::test::NullPanel panel;
        sonvik::bench::RunPollCycles(state, panel);
    }
    std::fclose(pNull);
}
BENCHMARK(BM_PollCycleWithAnInputReportTraced)->ArgName("format")->Arg(1)->Arg(2)->Arg(3);

}  // namespace

BENCHMARK_MAIN();
