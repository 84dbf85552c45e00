/*
 * Runs scenario files one after another and reports how each went. Run loads and checks everything
 * first, then for each file RunFile opens optional per-file traces around RunTracedFile.
 * RunTracedFile either builds a fresh app and modal session for the file or reuses an already open
 * window. Either way, RunOnPanel waits until the dongle has been synchronised and shown, then
 * hands the steps to a CScenarioRunner. The shared CReportLog records every report and notifies
 * the clock, and m_bStopAll and m_bStopFile, together with Notify, let Stop or a closed window end
 * any wait; results are printed as each file ends and may be written as JUnit XML at the end.
 */
#include "scenario/scenario_run.h"

#include <algorithm>
#include <thread>

#include "common/file_io.h"
#include "phone/call_state_machine.h"
#include "scenario/file_traces.h"
#include "session/sonvik_app.h"

namespace sonvik {

namespace {

using Seconds = std::chrono::duration<double>;

bool LoadAll(const std::vector<std::string>& paths, std::vector<ScenarioFile>& files,
             const std::function<void(std::string_view)>& writeError) {
    bool bAllValid = true;
    // Every path is tried so that all bad files are reported in one go; files that failed are
    // still pushed, but Run stops on false.
    for (const std::string& path : paths) {
        ScenarioFile file;
        std::string error;
        if (!LoadScenarioFile(path, file, error)) {
            writeError(error);
            bAllValid = false;
        }
        files.push_back(std::move(file));
    }
    return bAllValid;
}

int FirstLine(const ScenarioFile& file) {
    return file.steps.empty() ? 1 : file.steps.front().nLine;
}

}  // namespace

// The scenario's thread beside the modal session: started once the window is up, it carries the
// file out and closes the window; it has ended before Run returns.
class CScenarioRun::CFileSession final : public IScenarioSession {
  public:
    CFileSession(CScenarioRun& run, const ScenarioFile& file, CSonvikApp& app,
                 CSimulatedDongle* pSimulated, ScenarioVerdict& verdict)
        : m_run(run), m_file(file), m_app(app), m_pSimulated(pSimulated), m_verdict(verdict) {}

    // RunModalSession returns once the window has closed, whether through the scenario thread's
    // CloseWindow or otherwise.
    void Run(IDialogPanel& dlg) override {
        m_pPanel = &dlg;
        RunModalSession(m_app, dlg);
        // The window is gone: a scenario still waiting ends now.
        m_run.m_bStopFile = true;
        m_run.m_clock.Notify();
        if (m_thread.joinable()) {
            m_thread.join();
        }
        m_pPanel = nullptr;
    }

    void OnWindowShown() override {
        // Only the first showing starts the thread, and only while Run has set m_pPanel.
        if (m_pPanel == nullptr || m_thread.joinable()) {
            return;
        }
        // The thread writes the verdict before closing the window, so the verdict is in place once
        // Run has joined it.
        m_thread = std::thread([this] {
            m_verdict = m_run.RunOnPanel(m_file, *m_pPanel, m_app, m_pSimulated);
            m_pPanel->CloseWindow();
        });
    }

  private:
    CScenarioRun& m_run;
    const ScenarioFile& m_file;
    CSonvikApp& m_app;
    CSimulatedDongle* m_pSimulated;
    ScenarioVerdict& m_verdict;
    IConsolePanel* m_pPanel = nullptr;
    std::thread m_thread;
};

// Every logged report calls Notify, so a wait on the clock rechecks its condition at once.
CScenarioRun::CScenarioRun(ScenarioProgram program, IScenarioClock& clock)
    : m_program(std::move(program)),
      m_clock(clock),
      m_log(m_program.pTrace, [this] { m_clock.Notify(); }) {}

// Marks the current file stopped as well, and wakes the clock, so a waiting step ends now; files
// not yet begun are reported as skipped.
void CScenarioRun::Stop() {
    m_bStopAll = true;
    m_bStopFile = true;
    m_clock.Notify();
}

int CScenarioRun::Run(const std::vector<std::string>& paths,
                      const std::optional<std::string>& junitPath) {
    std::vector<ScenarioFile> files;
    if (!LoadAll(paths, files, m_program.writeError)) {
        // A file that fails to load stops the run before anything runs.
        return kUsageError;
    }
    // Known before a long run, not after it: the file can be written where it is to go.
    std::string reason;
    if (junitPath && !CanWriteFile(*junitPath, reason)) {
        m_program.writeError(EscapeUnprintable(*junitPath) +
                             ": the JUnit file cannot be written: " + reason);
        return kUsageError;
    }
    if (m_program.traceFolder && !CanWriteTraceFolder(*m_program.traceFolder, reason)) {
        m_program.writeError(EscapeUnprintable(*m_program.traceFolder) +
                             ": the traces cannot be written there: " + reason);
        return kUsageError;
    }
    // Cleared at each Run, since TraceFileStem is given the stems used so far in this run.
    m_traceStems.clear();
    m_bTraceFailed = false;
    if (!m_openWindow) {
        SetReportTrace(&m_log);  // over an open window the program's traces carry it
    }
    std::vector<ScenarioResult> results;
    for (const ScenarioFile& file : files) {
        if (m_bStopAll) {
            // Not started: listed as skipped, so that the report counts every file asked for.
            results.push_back({file.path, false, true, kStoppedFailure, {}, {}});
            continue;
        }
        results.push_back(RunFile(file));
        const ScenarioResult& result = results.back();
        // A failure already starts with the path and line, e.g. "FAIL a.txt:4: expected ...".
        m_program.writeResult(result.bPassed ? "PASS " + EscapeUnprintable(result.path)
                                             : "FAIL " + EscapeUnprintable(result.failure));
    }
    if (!m_openWindow) {
        SetReportTrace(m_program.pTrace);
    }
    if (junitPath && !WriteWholeFile(*junitPath, FormatJUnitReport(results), reason)) {
        m_program.writeError(EscapeUnprintable(*junitPath) +
                             ": the JUnit file cannot be written: " + reason);
        return kUsageError;
    }
    if (m_bTraceFailed) {
        return kUsageError;  // a trace is incomplete: said as it happened
    }
    const bool bAllPassed = std::all_of(results.begin(), results.end(),
                                        [](const ScenarioResult& r) { return r.bPassed; });
    // 0 when every file passed (or there were none), 1 when any failed or was skipped; a failed
    // trace or JUnit write returns kUsageError before this.
    return bAllPassed ? 0 : 1;
}

ScenarioResult CScenarioRun::RunFile(const ScenarioFile& file) {
    CFileTraces traces(m_program.pTrace);
    if (m_program.traceFolder) {
        const auto sayFailure = [this](const std::string& path, std::string_view reason) {
            m_program.writeError(EscapeUnprintable(path) +
                                 ": the trace cannot be written: " + std::string(reason));
        };
        std::string error;
        // While open, every report goes to this file's traces until SetNext restores the program's
        // trace; when opening fails, the file still runs untraced and the run ends with
        // kUsageError.
        if (traces.Open(*m_program.traceFolder, TraceFileStem(file.path, m_traceStems), file.path,
                        m_program.traceInterfaceName, sayFailure, error)) {
            m_log.SetNext(&traces);
        } else {
            m_program.writeError(error);
            m_bTraceFailed = true;
        }
    }
    ScenarioResult result = RunTracedFile(file);
    m_log.SetNext(m_program.pTrace);
    // Close runs even when Open failed, and a failed close also sets m_bTraceFailed.
    m_bTraceFailed = !traces.Close() || m_bTraceFailed;
    result.attachments = traces.Paths();
    return result;
}

ScenarioResult CScenarioRun::RunTracedFile(const ScenarioFile& file) {
    const auto start = m_clock.Now();
    TraceNote("scenario " + file.path);
    // A stop asked before this file began carries over, so the file ends at once.
    m_bStopFile = m_bStopAll.load();
    // Expectations see only reports from this file on.
    m_log.Clear();
    if (m_openWindow) {
        const ScenarioVerdict verdict = RunInOpenWindow(file);
        return EndResult(file, verdict, start);
    }
    ResetCallState();
    CDongleChoice dongle(m_program.bSimulate, m_program.ids, *m_program.pPlatformTransport,
                         m_program.simulatedReadWait);
    dongle.Transport().SetWantedDevice(m_program.wantedDevice);
    // The verdict stays "window did not open" unless the session's thread runs the file and
    // overwrites it.
    ScenarioVerdict verdict{false, FirstLine(file), std::string(kWindowDidNotOpen)};
    {
        // The app and session end with this block, after the modal session has returned and its
        // thread has been joined, and before EndResult reads the clock.
        CSonvikApp app;
        PrepareApp(app, dongle.Transport(), m_program.ids);
        app.m_sleep = m_program.searchPause;
        CFileSession session(*this, file, app, dongle.Simulated(), verdict);
        m_program.runSession(session);
    }
    return EndResult(file, verdict, start);
}

ScenarioResult CScenarioRun::EndResult(const ScenarioFile& file, const ScenarioVerdict& verdict,
                                       IScenarioClock::time_point start) {
    // The time runs on the scenario clock from before the dongle was set up or the window
    // restarted; a failure gets the path and line in front, e.g. "a.txt:7: expected ...".
    ScenarioResult result{file.path, verdict.bPassed, false, {}, Seconds(m_clock.Now() - start),
                          {}};
    if (!verdict.bPassed) {
        result.failure = file.path + ":" + std::to_string(verdict.nLine) + ": " + verdict.failure;
    }
    TraceNote(result.bPassed ? "PASS " + file.path : "FAIL " + result.failure);
    return result;
}

ScenarioVerdict CScenarioRun::RunInOpenWindow(const ScenarioFile& file) {
    CSonvikApp& app = *m_openWindow->pApp;
    if (m_openWindow->pSimulated != nullptr) {
        m_openWindow->pSimulated->Plug();  // as a new simulated dongle would be
    }
    // The count is read before the restart is asked for, so the wait below succeeds only on a
    // fresh start that comes after this point.
    const std::uint32_t nFreshStarts = app.m_nFreshStarts.load(std::memory_order_acquire);
    app.m_bRestartAsked.store(true, std::memory_order_release);
    if (IPanel* pPanel = app.m_pDlg.load(std::memory_order_acquire)) {
        pPanel->GetRequestFlags().Wake();  // the fresh start at once, not after a read's wait
    }
    // A synchronisation from before the fresh start (the window's first) does not count.
    const bool bStarted = m_clock.WaitUntil(m_clock.Now() + m_program.dongleWait, [&] {
        return app.m_nFreshStarts.load(std::memory_order_acquire) != nFreshStarts || m_bStopFile;
    });
    if (!bStarted || m_bStopFile) {
        return {false, FirstLine(file),
                m_bStopFile ? std::string(kStoppedFailure) : "the dongle was not opened afresh"};
    }
    const std::uint32_t nBefore =
        app.m_nSynchronisationsBeforeFreshStart.load(std::memory_order_acquire);
    return RunOnPanel(file, *m_openWindow->pPanel, app, m_openWindow->pSimulated, nBefore);
}

ScenarioVerdict CScenarioRun::RunOnPanel(const ScenarioFile& file, IConsolePanel& panel,
                                         CSonvikApp& app, CSimulatedDongle* pSimulated,
                                         std::uint32_t nSynchronisationsBefore) {
    if (!WaitForDongle(app, nSynchronisationsBefore)) {
        // When no dongle came in time, the failure is at the first line; a stop takes precedence
        // in the message.
        if (m_bStopFile) {
            return {false, FirstLine(file), kStoppedFailure};
        }
        return {false, FirstLine(file),
                "expected a dongle within " + std::to_string(m_program.dongleWait.count()) +
                    " ms, last seen none"};
    }
    // The console's output is discarded; a null pSimulated, meaning no simulated dongle, is passed
    // to the runner as a flag.
    CConsole console(panel, pSimulated, [](std::string_view) {});
    CScenarioRunner runner({m_clock, m_log, panel, console, m_bStopFile, pSimulated == nullptr,
                            &app.m_nEventsHandled});
    return runner.Run(file.steps);
}

bool CScenarioRun::WaitForDongle(CSonvikApp& app, std::uint32_t nBefore) {
    // Synchronised, then shown: the cycle's wait for an input report is cut short, so that the
    // first step sees the panel as the dongle left it, not the fields of before.
    bool bWoken = false;
    bool bReady = false;
    m_clock.WaitUntil(m_clock.Now() + m_program.dongleWait, [&] {
        // bWoken makes the wake happen once, on the first check that sees a synchronisation newer
        // than nBefore.
        if (!bWoken && app.m_nSynchronisations.load(std::memory_order_acquire) > nBefore) {
            bWoken = true;
            if (IPanel* pPanel = app.m_pDlg.load(std::memory_order_acquire)) {
                pPanel->GetRequestFlags().Wake();
            }
        }
        bReady = app.m_nSynchronisationsShown.load(std::memory_order_acquire) > nBefore;
        return bReady || m_bStopFile;
    });
    // bReady holds the result of the last check, so a timeout or a stop returns false.
    return bReady && !m_bStopFile;
}

}  // namespace sonvik
