#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "panel/panel_window.h"
#include "scenario/junit_report.h"
#include "scenario/report_log.h"
#include "scenario/scenario_clock.h"
#include "scenario/scenario_file.h"
#include "scenario/scenario_runner.h"
#include "session/program_start.h"

namespace sonvik {

// One scenario file's run over a panel that the platform makes.
class IScenarioSession {
  public:
    // The application's modal session over the panel, with the scenario carried out beside it;
    // when it returns, nothing reaches the panel any more and the platform may destroy it.
    virtual void Run(IDialogPanel& dlg) = 0;
    virtual void OnWindowShown() = 0;
    virtual ~IScenarioSession() = default;
};

// What a platform's program lends a scenario run.
struct ScenarioProgram {
    bool bSimulate = false;
    UsbIds ids{};
    ITransport* pPlatformTransport = nullptr;
    // Makes a new panel and hands it to session.Run, calling session.OnWindowShown on the
    // window's thread once the window is up (its m_onWindowOpened).
    using PanelSession = std::function<void(IScenarioSession& session)>;
    PanelSession runSession;
    std::function<void(std::string_view)> writeResult;  // "PASS FILE", "FAIL FILE:LINE: ..."
    std::function<void(std::string_view)> writeError;   // "FILE:LINE: what is wrong"
    IReportTrace* pTrace = nullptr;                     // the user's trace, if any
    std::string wantedDevice;                           // --device, if given
    // --trace-dir: a folder for each file's own traces, and their interface's name.
    std::optional<std::string> traceFolder;
    std::string traceInterfaceName;
    // How long each file waits for the dongle to be opened and synchronised.
    std::chrono::milliseconds dongleWait{10'000};
    // The poll loop's waits: the pause between searches (empty: the real one) and a simulated
    // dongle's read; tests shorten both.
    SleepFunction searchPause;
    std::chrono::milliseconds simulatedReadWait = kInputReportWait;
};

// Runs scenario files one after another, each from the program's start state: no call, a new
// panel with its start-up values and the dongle freshly opened and synchronised (a new
// simulated one with --simulate). The exit status is 0 when all passed, 1 when any failed and
// 2 when a file is not a scenario (then none runs) or the JUnit file cannot be written.
class CScenarioRun {
  public:
    CScenarioRun(ScenarioProgram program, IScenarioClock& clock);

    int Run(const std::vector<std::string>& paths, const std::optional<std::string>& junitPath);

    // From any thread, a signal's for one: the file running fails, and no other starts.
    void Stop();

    // Runs the files over a window that is already open, with its application's worker and
    // dongle, rather than a new window each: each file begins with the worker's fresh start (the
    // dongle closed and opened again, no call, the operator's settings as at start-up).
    struct OpenWindow {
        IDialogPanel* pPanel = nullptr;
        CSonvikApp* pApp = nullptr;
        CSimulatedDongle* pSimulated = nullptr;
    };
    // The program's traces then carry the run's report log (ReportLog, installed beside them
    // for the run), since the window's worker keeps tracing after the run; the program's
    // trace is not chained behind it.
    void UseOpenWindow(OpenWindow window) { m_openWindow = window; }
    IReportTrace& ReportLog() { return m_log; }

  private:
    class CFileSession;

    // The file with its own traces, when a folder is given for them.
    ScenarioResult RunFile(const ScenarioFile& file);
    ScenarioResult RunTracedFile(const ScenarioFile& file);
    ScenarioResult EndResult(const ScenarioFile& file, const ScenarioVerdict& verdict,
                             IScenarioClock::time_point start);
    ScenarioVerdict RunOnPanel(const ScenarioFile& file, IConsolePanel& panel, CSonvikApp& app,
                               CSimulatedDongle* pSimulated,
                               std::uint32_t nSynchronisationsBefore = 0);
    ScenarioVerdict RunInOpenWindow(const ScenarioFile& file);
    // Opened and synchronised once more than nBefore times.
    bool WaitForDongle(CSonvikApp& app, std::uint32_t nBefore);

    ScenarioProgram m_program;
    IScenarioClock& m_clock;
    CReportLog m_log;
    std::atomic<bool> m_bStopAll{false};
    std::atomic<bool> m_bStopFile{false};
    std::optional<OpenWindow> m_openWindow;
    std::set<std::string> m_traceStems;  // the names the traces of this run took
    bool m_bTraceFailed = false;
};

// Whether the folder for the files' traces can take them: made if it is missing.
bool CanWriteTraceFolder(const std::string& folder, std::string& error);

}  // namespace sonvik
