/*
 * Carries out the log window's requests. It saves the log as a text or pcapng trace, records a
 * trace or a scenario session from the middle of a run, and runs scenario files over the open
 * window on a worker thread. A run starts under m_startMutex. Its thread shares m_pRun,
 * m_bStopAsked and m_onRunEnded with StopRun under m_runMutex, while m_bRunning tells the window
 * and session recording whether a run is going. EndRun must come before the parts a run uses go
 * away, and the destructor calls it.
 */
#include "programs/window_actions.h"

#include <utility>

#include "common/file_io.h"
#include "programs/program_wiring.h"
#include "session/pcapng_trace_writer.h"
#include "session/program_start.h"

namespace sonvik {

namespace {

// Tells whether a saved log still begins with the program's start note or has lost its first
// lines.
bool IsStartNote(const TrafficEntry& entry) {
    return entry.kind == TrafficKind::Note && entry.note.starts_with("start ");
}

void Replay(ITraceFileWriter& writer, const std::vector<TrafficEntry>& entries,
            std::string_view startNote) {
    // The writer reads its time through at, so each replayed entry carries its recorded time. An
    // added start note carries the program's start time.
    ProgramClock::time_point at = ProgramStartTime();
    writer.SetClock([&at] { return at; });
    // An empty log stays empty: no start note is added to it.
    if (!entries.empty() && !IsStartNote(entries.front())) {
        writer.OnNote(startNote);
    }
    for (const TrafficEntry& entry : entries) {
        at = entry.at;
        switch (entry.kind) {
            case TrafficKind::Out:
                writer.OnOutputReport(entry.report, true);
                break;
            case TrafficKind::In:
                writer.OnInputReport(entry.report);
                break;
            // Every kind other than Out and In is written as a note.
            default:
                writer.OnNote(entry.note);
                break;
        }
    }
}

}  // namespace

bool SaveTrafficLog(const std::vector<TrafficEntry>& entries, const std::string& path,
                    std::string_view interfaceName, std::string_view startNote,
                    std::string& error) {
    std::string bytes;
    // The name picks the format; only the pcapng writer is given the interface name.
    if (IsPcapngTraceName(path)) {
        CPcapngTraceWriter writer(bytes, ProgramStartTime(), interfaceName);
        Replay(writer, entries, startNote);
    } else {
        CTraceWriter writer(bytes, ProgramStartTime());
        Replay(writer, entries, startNote);
    }
    return WriteWholeFile(path, bytes, error);
}

CWindowActions::CWindowActions(Parts parts) : m_parts(parts) {}

CWindowActions::~CWindowActions() {
    EndRun();
}

std::string CWindowActions::SaveLog(const std::string& path,
                                    const std::vector<TrafficEntry>& entries) {
    // An empty answer means success; otherwise the message names the path and the reason.
    std::string error;
    if (!SaveTrafficLog(entries, path, m_parts.traces.InterfaceName(), m_parts.traces.StartNote(),
                        error)) {
        return EscapeUnprintable(path) + " cannot be written: " + error;
    }
    return {};
}

std::string CWindowActions::StartRecording(const std::string& path) {
    // Recording from the middle of a run opens its files through the host, the same opener that
    // --trace uses.
    const auto openFile = [this](const std::string& file, bool bBinary, std::string& reason) {
        return m_parts.host.OpenTraceFile(file, bBinary, reason);
    };
    // A file that fails while recording is reported as a trace note.
    const auto sayFailure = [](const std::string& file, std::string_view reason) {
        TraceNote("the trace " + file + " cannot be written: " + std::string(reason));
    };
    std::string error;
    if (!m_parts.traces.StartRecording(path, openFile, sayFailure, error)) {
        return error;
    }
    TraceNote("trace recorded to " + path);
    return {};
}

void CWindowActions::StopRecording() {
    const std::optional<std::string> path = m_parts.traces.RecordingPath();
    if (!path) {
        return;
    }
    // The result picks the note: a failed write gives, for example, "trace incomplete: out.txt".
    const bool bWhole = m_parts.traces.StopRecording();
    TraceNote((bWhole ? "trace ended: " : "trace incomplete: ") + *path);
}

std::string CWindowActions::RunScenarios(const std::vector<std::string>& paths) {
    std::lock_guard startLock(m_startMutex);
    return StartRun(paths, nullptr);
}

// The window and a harness may both ask; m_startMutex lets one in at a time.
std::string CWindowActions::StartRun(const std::vector<std::string>& paths, Ended onEnded) {
    // The running flag is checked before joining, so a join here only waits for a thread that has
    // already cleared m_bRunning and is writing its closing notes.
    if (m_bRunning.load(std::memory_order_acquire)) {
        return "scenario files are running already";
    }
    if (SessionRecordingPath()) {
        return "scenario files cannot run while the session is recorded";
    }
    if (m_runThread.joinable()) {
        m_runThread.join();  // the last run's thread, ended
    }
    // Set before the thread exists, so IsRunning and StartSessionRecording see the run at once.
    m_bRunning.store(true, std::memory_order_release);
    {
        std::lock_guard lock(m_runMutex);
        // Clearing the request here drops any StopRun made before this run.
        m_bStopAsked = false;
        m_onRunEnded = std::move(onEnded);
    }
    // The paths are copied into the thread. The thread uses this object, which is why EndRun joins
    // it and the destructor calls EndRun.
    m_runThread = std::thread([this, paths] { RunFiles(paths); });
    return {};
}

std::string CWindowActions::RunScenario(const std::string& path, Ended onEnded) {
    std::lock_guard startLock(m_startMutex);
    return StartRun({path}, std::move(onEnded));
}

void CWindowActions::RunFiles(std::vector<std::string> paths) {
    std::vector<std::string> results;
    std::vector<std::string> errors;
    ScenarioProgram program;
    program.bSimulate = m_parts.start.options.bSimulate;
    program.ids = m_parts.start.ids;
    program.pPlatformTransport = &m_parts.host.PlatformTransport();
    program.wantedDevice = m_parts.start.options.device.value_or("");
    // The results and errors stay local to the thread; errors also go to the trace as they arrive.
    program.writeResult = [&results](std::string_view line) { results.emplace_back(line); };
    program.writeError = [&errors](std::string_view line) {
        TraceNote(line);
        errors.emplace_back(line);
    };
    CScenarioRun run(std::move(program), m_clock);
    // The run drives the window and app that are already open instead of making its own panel.
    run.UseOpenWindow({&m_parts.dlg, &m_parts.app, m_parts.pSimulated});
    // Beside the program's traces, not in place of them: once it is taken away no thread is
    // still inside it, although the worker goes on tracing.
    m_parts.traces.AddLive(run.ReportLog());
    {
        std::lock_guard lock(m_runMutex);
        // Published under m_runMutex, so StopRun either reaches the run or leaves m_bStopAsked
        // set, which is checked right here.
        m_pRun = &run;
        if (m_bStopAsked) {
            run.Stop();  // asked before the run was there to hear it
        }
    }
    TraceNote("run of " + std::to_string(paths.size()) + " scenario file" +
              (paths.size() == 1 ? "" : "s"));
    const int nExit = run.Run(paths, std::nullopt);
    Ended onEnded;
    {
        std::lock_guard lock(m_runMutex);
        m_pRun = nullptr;
        // The callback is taken out under the lock and called later, outside it.
        onEnded = std::move(m_onRunEnded);
        m_onRunEnded = nullptr;
    }
    m_parts.traces.RemoveLive(run.ReportLog());
    // Not running any more before the verdicts arrive, so that the window that draws them
    // gives the operator the panel back.
    m_bRunning.store(false, std::memory_order_release);
    std::size_t nPassed = 0;
    for (const std::string& line : results) {
        // A result starting with "PASS " counts as passed and any other counts as failed: 3
        // results with 2 PASS give "run ended: 2 passed, 1 failed".
        nPassed += line.starts_with("PASS ") ? 1 : 0;
    }
    // kUsageError with no results means that no file ran at all.
    TraceNote(nExit == kUsageError && results.empty()
                  ? std::string("run ended: no file ran")
                  : "run ended: " + std::to_string(nPassed) + " passed, " +
                        std::to_string(results.size() - nPassed) + " failed");
    for (const std::string& line : results) {
        TraceNote(line);
    }
    if (onEnded) {
        // With no results, the verdict is kUsageError with the first error, or a fixed text when
        // there is none; otherwise it is the run's status with the first result line.
        onEnded(results.empty() ? kUsageError : nExit, !results.empty() ? results.front()
                                                       : errors.empty()
                                                           ? std::string("the file did not run")
                                                           : errors.front());
    }
}

// With no run going, the request stays in m_bStopAsked until the next StartRun clears it.
void CWindowActions::StopRun() {
    std::lock_guard lock(m_runMutex);
    m_bStopAsked = true;
    if (m_pRun != nullptr) {
        m_pRun->Stop();
    }
}

// Stopping first keeps the join from waiting for the run to end by itself.
void CWindowActions::EndRun() {
    StopRun();
    if (m_runThread.joinable()) {
        m_runThread.join();
    }
}

std::string CWindowActions::StartRecorder(const std::string& path) {
    std::string reason;
    if (!CanWriteFile(path, reason)) {
        return EscapeUnprintable(path) + " cannot be written: " + reason;
    }
    std::string version = VersionText();
    // Trailing newlines are removed so the version fits inside the single header line.
    while (!version.empty() && version.back() == '\n') {
        version.pop_back();
    }
    // The recorder starts before the path is stored, so SessionRecordingPath reports the session
    // only once recording is under way.
    m_parts.recorder.Start(
        m_parts.dlg,
        {"Recorded by " + version + " at " + WallClockText(ProgramClock::now()),
         "Run it again: sonvik --run " + path + " (with --simulate, the unit's steps are played)"},
        m_parts.start.options.bSimulate);
    std::lock_guard lock(m_sessionMutex);
    m_sessionPath = path;
    return {};
}

std::string CWindowActions::RecordFromStart(const std::string& path) {
    return StartRecorder(path);
}

// From the start state, as every file runs: the dongle closed and opened again, no call, the
// settings as at start-up. Its synchronisation is not recorded.
std::string CWindowActions::StartSessionRecording(const std::string& path) {
    if (m_bRunning.load(std::memory_order_acquire)) {
        return "a session cannot be recorded while scenario files run";
    }
    std::string error = StartRecorder(path);
    if (error.empty()) {
        // The restart request is stored and the panel's request flags are woken, so the panel
        // returns to the start state the recorded session assumes.
        m_parts.app.m_bRestartAsked.store(true, std::memory_order_release);
        m_parts.dlg.GetRequestFlags().Wake();
        TraceNote("session recorded to " + path);
    }
    return error;
}

std::string CWindowActions::StopSessionRecording() {
    std::optional<std::string> path;
    {
        std::lock_guard lock(m_sessionMutex);
        // The path is taken and cleared in one locked step, so only one caller writes the file; a
        // later call finds nothing and answers success.
        path = std::exchange(m_sessionPath, std::nullopt);
    }
    if (!path) {
        return {};
    }
    // Stop hands back the recorded text, which is written whole to the path.
    const std::string text = m_parts.recorder.Stop();
    std::string reason;
    if (!WriteWholeFile(*path, text, reason)) {
        return EscapeUnprintable(*path) + " cannot be written: " + reason;
    }
    TraceNote("session written to " + *path);
    return {};
}

std::optional<std::string> CWindowActions::SessionRecordingPath() {
    std::lock_guard lock(m_sessionMutex);
    return m_sessionPath;
}

// Both pass straight to the host, which on some platforms keeps no settings.
std::optional<bool> CWindowActions::LoadLogHidden() {
    return m_parts.host.LoadLogHidden();
}

void CWindowActions::SaveLogHidden(bool bHidden) {
    m_parts.host.SaveLogHidden(bHidden);
}

}  // namespace sonvik
