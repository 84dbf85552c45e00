// From a click to its output report, through the real program: runs sonvik --simulate
// --console with a silent simulated dongle and the read's real 400 ms wait, presses a button
// at moments spread over the poll cycle, and times each press line to its out line.
//   sonvik_console_latency [PRESSES [PROGRAM [ARGS...]]]
// PROGRAM is another build of sonvik to time; ARGS go to it after --simulate --console.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_under_test.h"

namespace {

using Clock = std::chrono::steady_clock;
using sonvik::e2e::CProgramUnderTest;

// Reads lines until one starts with the text; false when none comes in time.
bool ReadUntil(CProgramUnderTest& program, const std::string& start) {
    while (const auto line = program.ReadLine(std::chrono::seconds(5))) {
        if (line->rfind(start, 0) == 0) {
            return true;
        }
    }
    return false;
}

double Percentile(std::vector<double> values, double fFraction) {
    std::sort(values.begin(), values.end());
    const auto nIndex =
        static_cast<std::size_t>(fFraction * static_cast<double>(values.size() - 1));
    return values[nIndex];
}

}  // namespace

int main(int argc, char** argv) {
    const int nPresses = argc > 1 ? std::atoi(argv[1]) : 100;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    std::vector<std::string> args = {"--simulate", "--console"};
    args.insert(args.end(), argv + std::min(argc, 3), argv + argc);
    CProgramUnderTest program(argc > 2 ? argv[2] : SONVIK_PROGRAM, args);
    if (!ReadUntil(program, "out 02 06 02")) {  // the end of the synchronisation
        std::fprintf(stderr, "the program did not open its dongle\n");
        return 1;
    }
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> pause(0, 400);
    std::vector<double> latencies;
    for (int i = 0; i < nPresses; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pause(random)));
        const auto start = Clock::now();
        program.Send("press TransferAudio");
        if (!ReadUntil(program, "out 02 05 01")) {
            std::fprintf(stderr, "press %d brought no report\n", i);
            return 1;
        }
        latencies.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    program.Send("quit");
    program.WaitForExit(std::chrono::seconds(5));
    std::printf("presses %zu  p50 %.2f ms  p99 %.2f ms  max %.2f ms\n", latencies.size(),
                Percentile(latencies, 0.50), Percentile(latencies, 0.99),
                *std::max_element(latencies.begin(), latencies.end()));
    return 0;
}
