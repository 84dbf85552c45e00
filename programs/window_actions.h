#pragma once

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "control/control_hub.h"
#include "panel/log_pane.h"
#include "panel/panel_window.h"
#include "scenario/scenario_clock.h"
#include "scenario/scenario_run.h"
#include "scenario/session_recorder.h"
#include "session/trace_files.h"

namespace sonvik {

class IProgramHost;

// What the window's log buttons do in the program: the log saved, a trace recorded from the
// middle of the run, and scenario files run over the open window on a thread of their own.
class CWindowActions final : public IWindowActions, public IControlRunner {
  public:
    struct Parts {
        IProgramHost& host;
        CTraceFiles& traces;
        const ProgramStart& start;
        CSonvikApp& app;
        IDialogPanel& dlg;
        CSimulatedDongle* pSimulated;
        CSessionRecorder& recorder;  // installed for the whole modal run
    };

    explicit CWindowActions(Parts parts);
    // A run still going is stopped and waited for.
    ~CWindowActions() override;
    CWindowActions(const CWindowActions&) = delete;
    CWindowActions& operator=(const CWindowActions&) = delete;

    std::string SaveLog(const std::string& path, const std::vector<TrafficEntry>& entries) override;
    std::string StartRecording(const std::string& path) override;
    void StopRecording() override;
    std::optional<std::string> RecordingPath() override { return m_parts.traces.RecordingPath(); }
    std::string StartSessionRecording(const std::string& path) override;
    std::string StopSessionRecording() override;
    std::optional<std::string> SessionRecordingPath() override;
    std::string RunScenarios(const std::vector<std::string>& paths) override;
    void StopRun() override;
    // One file for a harness, told its verdict when it ends.
    std::string RunScenario(const std::string& path, Ended onEnded) override;
    bool IsRunning() override { return m_bRunning.load(std::memory_order_acquire); }
    std::optional<bool> LoadLogHidden() override;
    void SaveLogHidden(bool bHidden) override;

    // Stops a run and waits for its thread; before the window's application ends.
    void EndRun();
    // --record: the session from the program's start, which is the start state already.
    std::string RecordFromStart(const std::string& path);

  private:
    std::string StartRun(const std::vector<std::string>& paths, Ended onEnded);
    void RunFiles(std::vector<std::string> paths);
    std::string StartRecorder(const std::string& path);

    Parts m_parts;
    CSteadyScenarioClock m_clock;
    std::mutex m_startMutex;
    std::mutex m_runMutex;
    CScenarioRun* m_pRun = nullptr;  // guarded by m_runMutex, while a run goes on
    bool m_bStopAsked = false;       // guarded by m_runMutex
    Ended m_onRunEnded;              // guarded by m_runMutex: who waits for the run's verdict
    std::atomic<bool> m_bRunning{false};
    std::thread m_runThread;
    std::mutex m_sessionMutex;
    std::optional<std::string> m_sessionPath;  // guarded by m_sessionMutex
};

// The log's events written whole to a new file, as the trace of the same events would be:
// a text trace, or pcapng when the name ends in .pcapng. A log whose first lines went is led by
// the program's start note, so that its times still tell the wall clock.
bool SaveTrafficLog(const std::vector<TrafficEntry>& entries, const std::string& path,
                    std::string_view interfaceName, std::string_view startNote, std::string& error);

}  // namespace sonvik
