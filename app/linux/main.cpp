// The program on Linux: the command line and the configuration file in place of the registry,
// the Qt application in place of the framework, hidraw (or the simulated dongle) for hid.dll.
#include <unistd.h>

#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "app/console/console.h"
#include "app/linux/close_on_signals.h"
#include "app/linux/console_reader.h"
#include "app/linux/program_options.h"
#include "app/qt/sonvik_dlg.h"
#include "app/scenario/scenario_run.h"
#include "app/sonvik_app.h"
#include "app/trace_writer.h"
#include "common/stream_debug_sink.h"
#include "hid/linux/hidraw_transport.h"

namespace {

using namespace sonvik;

// This is taken at static initialisation, before main runs, and is the time origin handed to the
// trace writer.
const ProgramClock::time_point kProgramStart = ProgramClock::now();

// The trace file, opened for appending before the window opens; nullptr when it cannot be.
std::FILE* OpenTraceFile(const std::string& path) {
    // "-" traces to stdout, which main therefore never closes.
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
    // The offscreen platform is chosen only when neither display variable is set and no platform
    // was asked for. It must be set before QApplication is constructed, which reads it.
    if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr &&
        std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
}

// Each scenario session gets a fresh dialog built by runSession. Results go to stdout and errors
// to stderr, and a signal stops the run. The exit code is the run's.
int RunScenarios(int argc, char** argv, const CommandLine& options, UsbIds ids,
                 IReportTrace* pTrace) {
    DrawOffscreenWithoutDisplay();
    QApplication application(argc, argv);
    linux_hid::CHidrawTransport hidraw;
    CLineWriter writeResult(stdout);
    CLineWriter writeError(stderr);
    ScenarioProgram program;
    program.bSimulate = options.bSimulate;
    program.ids = ids;
    program.pPlatformTransport = &hidraw;
    program.wantedDevice = options.device.value_or("");
    // options is captured by reference; it lives in main for the whole run.
    program.runSession = [&options](IScenarioSession& session) {
        qt::CSonvikDlg dlg;
        dlg.m_chosenDevice = options.device.value_or("");
        dlg.m_onWindowShown = [&](qt::CPanelWindow&) { session.OnWindowShown(); };
        session.Run(dlg, dlg);
    };
    program.writeResult = std::ref(writeResult);
    program.writeError = std::ref(writeError);
    program.pTrace = pTrace;
    CSteadyScenarioClock clock;
    CScenarioRun run(std::move(program), clock);
    CCloseOnSignals stopOnSignals([&] { run.Stop(); });
    return run.Run(options.runFiles, options.junitFile);
}

// In console mode the window is drawn offscreen when there is no display. The console gets the
// simulated dongle, which may be null on a real one. Its reader starts only after the window is
// shown, and only with --console.
int RunProgram(int argc, char** argv, const CommandLine& options, UsbIds ids) {
    if (options.bConsole) {
        DrawOffscreenWithoutDisplay();
    }
    QApplication application(argc, argv);
    linux_hid::CHidrawTransport hidraw;
    CDongleChoice dongle(options.bSimulate, ids, hidraw);
    CSonvikApp app;
    PrepareApp(app, dongle.Transport(), ids);
    dongle.Transport().BindHidApi();  // nothing to bind on Linux
    dongle.Transport().SetWantedDevice(options.device.value_or(""));

    qt::CSonvikDlg dlg;
    dlg.m_chosenDevice = options.device.value_or("");
    CLineWriter writeLine(stdout);
    CConsole console(dlg, dongle.Simulated(), std::ref(writeLine));
    CConsoleReader reader(STDIN_FILENO,
                          [&](std::string_view text) { console.HandleInputText(text); });
    if (options.bConsole) {
        console.EchoOutputReports();
        dlg.m_onWindowShown = [&](qt::CPanelWindow&) { reader.Start(); };
    }
    // A signal closes the window, which ends RunModalSession normally so the cleanup below still
    // runs.
    CCloseOnSignals closeOnSignals([&] { dlg.CloseWindow(); });
    RunModalSession(app, dlg);
    reader.Stop();  // before the panel object goes
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    ProgramStart start;
    // A non-negative value means the program stops here with that exit code, as after an error or
    // help.
    if (const int nExit = ReadProgramOptions(argc, argv, start); nExit >= 0) {
        return nExit;
    }
    CStreamDebugSink stderrSink(stderr);
    // Debug lines reach stderr only with the debug option; the sink is cleared again before
    // stderrSink goes.
    if (start.options.bDebug) {
        SetDebugSink(&stderrSink);
    }
    std::FILE* pTraceFile = nullptr;
    // When the trace file cannot be opened, the program ends with a usage error before any window
    // opens.
    if (start.options.traceFile && !(pTraceFile = OpenTraceFile(*start.options.traceFile))) {
        return kUsageError;
    }
    CTraceWriter traceWriter(pTraceFile, kProgramStart);
    // The program trace exists only with a trace file, and it is reset before the file is closed
    // so its last lines still reach the file.
    std::optional<CProgramTrace> trace;
    if (pTraceFile != nullptr) {
        const std::vector<std::string_view> args(argv + 1, argv + argc);
        trace.emplace(traceWriter, args);
    }
    // List mode prints the dongles and ends without creating a window.
    if (start.options.bList) {
        linux_hid::CHidrawTransport hidraw;
        CDongleChoice dongle(start.options.bSimulate, start.ids, hidraw);
        std::fputs(DongleListText(dongle.Transport(), start.ids).c_str(), stdout);
        return 0;
    }
    // Without scenario files the interactive panel runs; otherwise the scenarios run, traced only
    // when a file is open.
    const int nExit = start.options.runFiles.empty()
                          ? RunProgram(argc, argv, start.options, start.ids)
                          : RunScenarios(argc, argv, start.options, start.ids,
                                         pTraceFile != nullptr ? &traceWriter : nullptr);
    trace.reset();
    if (pTraceFile != nullptr && pTraceFile != stdout) {
        std::fclose(pTraceFile);
    }
    SetDebugSink(nullptr);
    return nExit;
}
