// The program on Linux: the command line and the configuration file in place of the registry,
// the Qt application in place of the framework, hidraw (or the simulated dongle) for hid.dll.
#include <QApplication>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "common/file_io.h"
#include "common/stream_debug_sink.h"
#include "programs/linux/linux_host.h"
#include "programs/linux/program_options.h"
#include "session/trace_files.h"

namespace {

using namespace sonvik;

// A scripted run needs no one at the machine: with no display (a lab's CI runner) the window is
// drawn off-screen instead of failing.
void DrawOffscreenWithoutDisplay() {
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
}

// What was written to standard output must have arrived: a full disk or a reader gone (a pipe
// into head) is an error, as the GNU tools make it, never a silent success.
int CheckStandardOutput(int nExit) {
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        const int nError = errno != 0 ? errno : g_nStandardOutputError.load();
        std::fprintf(stderr, "sonvik: standard output cannot be written: %s\n",
                     nError != 0 ? std::strerror(nError) : "the write failed");
        return kUsageError;
    }
    return nExit;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that goes away (a pipe into head) is a write error, not the end of the run: the
    // run goes on, the dongle hears the host leave, and the results are written.
    std::signal(SIGPIPE, SIG_IGN);
    ProgramStart start;
    if (const int nExit = ReadProgramOptions(argc, argv, start); nExit >= 0) {
        return CheckStandardOutput(nExit);
    }
    CStreamDebugSink stderrSink(stderr);
    if (start.options.bDebug) {
        SetDebugSink(&stderrSink);
    }
    CTraceFiles traces;
    std::string error;
    if (!traces.Open(
            start.options, start.ids, OpenLinuxTraceFile,
            [](const std::string& path, std::string_view reason) {
                std::fprintf(stderr, "sonvik: the trace file '%s' cannot be written: %.*s\n",
                             EscapeUnprintable(path).c_str(), static_cast<int>(reason.size()),
                             reason.data());
            },
            error)) {
        std::fprintf(stderr, "sonvik: %s\n", error.c_str());
        return kUsageError;
    }
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    if (start.options.bConsole || !start.options.runFiles.empty()) {
        DrawOffscreenWithoutDisplay();
    }
    std::optional<QApplication> application;
    if (!start.options.bList && start.options.convertFiles.empty()) {  // they need no window
        application.emplace(argc, argv);
    }
    int nExit = 0;
    {
        CLinuxHost host;
        CProgramWiring wiring(host, start);
        nExit = wiring.Run(traces, args);
    }
    traces.End();  // its end note after the leaving report
    if (!traces.Close()) {
        nExit = kUsageError;  // the trace is incomplete: said on standard error as it happened
    }
    SetDebugSink(nullptr);
    return CheckStandardOutput(nExit);
}
