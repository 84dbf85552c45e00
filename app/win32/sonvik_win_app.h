#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/program_start.h"
#include "app/sonvik_app.h"
#include "app/trace_writer.h"
#include "app/win32/framework/win_app.h"
#include "hid/windows/hid_transport.h"

namespace sonvik::win32 {

// The Windows program's application object. InitInstance runs the whole program: start-up, the
// panel's modal run beside the worker, and the shutdown; the application then ends.
class CSonvikWinApp : public CWinApp {
  public:
    // The command line's arguments after the program's name.
    explicit CSonvikWinApp(std::vector<std::string> args) : m_args(std::move(args)) {}

    ~CSonvikWinApp() override;

    BOOL InitInstance() override;

  private:
    // Answers false when the program is not to run: an error, --help or --version, shown.
    bool ReadOptions(ProgramStart& start);
    // Opens the trace the options ask for; false, with the error shown, when it cannot be.
    bool OpenTrace(const CommandLine& options);
    // The panel beside the worker, with the console if asked for.
    void RunPanel(const CommandLine& options);
    // The scenario files, one modal run each; the exit code is the run's verdict.
    void RunScenarios(const ProgramStart& start);

    std::vector<std::string> m_args;
    std::FILE* m_pTraceFile = nullptr;
    std::optional<CTraceWriter> m_traceWriter;
    std::optional<CProgramTrace> m_trace;
    // The transports outlive m_app, whose destructor closes the dongle through one of them.
    windows_hid::CHidTransport m_hidTransport;
    std::optional<CDongleChoice> m_dongle;
    CSonvikApp m_app;
};

// The Windows program as its help text describes it.
ProgramPlatform WindowsPlatform();

}  // namespace sonvik::win32
