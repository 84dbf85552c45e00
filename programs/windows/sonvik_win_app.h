#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "panel/win32/framework/win_app.h"
#include "programs/windows/windows_host.h"
#include "session/program_start.h"
#include "session/trace_files.h"

namespace sonvik::win32 {

// The Windows program's application object. InitInstance runs the whole program: start-up, the
// panel's modal run beside the worker, and the shutdown; the application then ends.
class CSonvikWinApp : public CWinApp {
  public:
    // The command line's arguments after the program's name.
    explicit CSonvikWinApp(std::vector<std::string> args) : m_args(std::move(args)) {}

    ~CSonvikWinApp() override = default;

    BOOL InitInstance() override;

  private:
    // Answers false when the program is not to run: an error, --help or --version, shown.
    bool ReadOptions(ProgramStart& start);
    // Opens the traces the options ask for; false, with the error shown, when one cannot be.
    bool OpenTrace(const ProgramStart& start);

    std::vector<std::string> m_args;
    CTraceFiles m_traces;
    CWindowsHost m_host;
    // Ends with the application, so that "Exit application" is its last diagnostic line.
    std::optional<CProgramWiring> m_wiring;
};

// The Windows program as its help text describes it.
ProgramPlatform WindowsPlatform();

}  // namespace sonvik::win32
