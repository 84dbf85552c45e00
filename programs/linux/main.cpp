// The program on Linux: the command line and the configuration file in place of the registry,
// the Qt application in place of the framework, hidraw (or the simulated dongle) for hid.dll.
#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/stream_debug_sink.h"
#include "programs/linux/linux_host.h"
#include "programs/linux/program_options.h"
#include "session/trace_writer.h"

namespace {

using namespace sonvik;

const ProgramClock::time_point kProgramStart = ProgramClock::now();

// The trace file, opened for appending before the window opens; nullptr when it cannot be.
std::FILE* OpenTraceFile(const std::string& path) {
    if (path == "-") {
        return stdout;
    }
    std::FILE* pFile = std::fopen(path.c_str(), "a");
    if (pFile == nullptr) {
        std::fprintf(stderr, "sonvik: cannot open the trace file '%s': %s\n", path.c_str(),
                     std::strerror(errno));
    }
    return pFile;
}

// A scripted run needs no one at the machine: with no display (a lab's CI runner) the window is
// drawn off-screen instead of failing.
void DrawOffscreenWithoutDisplay() {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    ProgramStart start;
    if (const int nExit = ReadProgramOptions(argc, argv, start); nExit >= 0) {
        return nExit;
    }
    CStreamDebugSink stderrSink(stderr);
    if (start.options.bDebug) {
        SetDebugSink(&stderrSink);
    }
    std::FILE* pTraceFile = nullptr;
    if (start.options.traceFile && !(pTraceFile = OpenTraceFile(*start.options.traceFile))) {
        return kUsageError;
    }
    CTraceWriter traceWriter(pTraceFile, kProgramStart);
    std::optional<CProgramTrace> trace;
    if (pTraceFile != nullptr) {
        trace.emplace(traceWriter, std::vector<std::string_view>(argv + 1, argv + argc));
    }
    if (start.options.bConsole || !start.options.runFiles.empty()) {
        DrawOffscreenWithoutDisplay();
    }
    std::optional<QApplication> application;
    if (!start.options.bList) {
        application.emplace(argc, argv);
    }
    int nExit = 0;
    {
        CLinuxHost host;
        CProgramWiring wiring(host, start);
        nExit = wiring.Run(pTraceFile != nullptr ? &traceWriter : nullptr);
    }
    trace.reset();  // its end note after the leaving report
    if (pTraceFile != nullptr && pTraceFile != stdout) {
        std::fclose(pTraceFile);
    }
    SetDebugSink(nullptr);
    return nExit;
}
