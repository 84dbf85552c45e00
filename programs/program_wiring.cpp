/*
 * Picks and drives one of four runs from the options. The panel window is used when no run files,
 * listing or conversion was asked for; otherwise it lists the dongles, converts a text trace to
 * pcapng, or runs the scenario files. Every platform service comes through IProgramHost. The
 * caller opens the traces and the wiring starts them. RunPanel attaches the traffic log, session
 * recorder, optional control hub and console to the panel before the modal session, and detaches
 * them after it.
 */
#include "programs/program_wiring.h"

#include "common/file_io.h"
#include "console/console.h"
#include "control/stream_carrier.h"
#include "panel/panel_start.h"
#include "poll/request_actions.h"
#include "programs/window_actions.h"
#include "scenario/scenario_run.h"
#include "scenario/session_recorder.h"
#include "session/trace_conversion.h"
#include "session/trace_files.h"

namespace sonvik {

namespace {

// A day of runs appended to one text trace is tens of megabytes; the bound only keeps a wrong
// file (a disk image) from being read whole.
constexpr std::size_t kMaxTextTraceSize = std::size_t{256} << 20;

}  // namespace

CProgramWiring::CProgramWiring(IProgramHost& host, ProgramStart start)
    : m_host(host), m_start(std::move(start)) {}

int CProgramWiring::Run(CTraceFiles& traces, std::span<const std::string_view> args) {
    // The panel is the default: only when there are no run files, no listing and no conversion. In
    // the other cases the traces start at once, and listing takes precedence over conversion,
    // which takes precedence over the scenario files.
    if (m_start.options.runFiles.empty() && !m_start.options.bList &&
        m_start.options.convertFiles.empty()) {
        return RunPanel(traces, args);  // starts the traces once the window's log hears them
    }
    traces.Start(args);
    if (m_start.options.bList) {
        return ListDongles();
    }
    if (!m_start.options.convertFiles.empty()) {
        return ConvertTrace();
    }
    return RunScenarios(traces.Trace());
}

int CProgramWiring::ListDongles() {
    CDongleChoice dongle(m_start.options.bSimulate, m_start.ids, m_host.PlatformTransport());
    const std::string listing =
        DongleListText(dongle.Transport(), m_start.ids, m_host.ListControlInstances());
    std::string_view text = listing;
    const auto writeLine = m_host.StandardOutput();
    // Splits the listing so the writer gets one line per call. A trailing newline leaves nothing
    // behind, and a last line without one is still written: "a\nb" writes "a", then "b".
    while (!text.empty()) {
        const auto nEnd = text.find('\n');
        writeLine(text.substr(0, nEnd));
        text.remove_prefix(nEnd == std::string_view::npos ? text.size() : nEnd + 1);
    }
    return 0;
}

int CProgramWiring::ConvertTrace() {
    // The first name is the text trace to read, the second the pcapng file to write.
    const std::string& in = m_start.options.convertFiles.at(0);
    const std::string& out = m_start.options.convertFiles.at(1);
    const auto sayError = m_host.StandardError();
    std::string text;
    std::string reason;
    switch (ReadRegularFile(in, kMaxTextTraceSize, text, reason)) {
        // A missing file gets its own reason and then shares the read failure's message.
        case ReadResult::Missing:
            reason = "no such file";
            [[fallthrough]];
        case ReadResult::Failed:
            sayError(EscapeUnprintable(in) + ": cannot be read: " + reason);
            return kUsageError;
        case ReadResult::Read:
            break;
    }
    TraceConversion conversion;
    if (!ConvertTextTrace(text, TraceInterfaceName(m_start.options, m_start.ids), conversion,
                          reason)) {
        sayError(EscapeUnprintable(in) + ":" + reason);
        return kUsageError;
    }
    if (!WriteWholeFile(out, conversion.pcapng, reason)) {
        sayError(EscapeUnprintable(out) + ": cannot be written: " + reason);
        return kUsageError;
    }
    // The file is still written; the line only warns that the packet times then count from the
    // epoch.
    if (!conversion.bAnchored) {
        sayError(EscapeUnprintable(in) +
                 ": a run with no wall-clock time in its start note counts from 1970-01-01");
    }
    m_host.StandardOutput()(EscapeUnprintable(out) + ": " + std::to_string(conversion.nPackets) +
                            " packets");
    return 0;
}

std::unique_ptr<CControlPanel> CProgramWiring::MakePanel() {
    auto pDlg = m_host.MakePanel();
    // Without --device the panel's chosen device is empty.
    pDlg->m_chosenDevice = m_start.options.device.value_or("");
    return pDlg;
}

int CProgramWiring::RunPanel(CTraceFiles& traces, std::span<const std::string_view> args) {
    const CommandLine& options = m_start.options;
    // The dongle is chosen first, the app is prepared on its transport next, and the wanted device
    // is set on that same transport last.
    m_dongle.emplace(options.bSimulate, m_start.ids, m_host.PlatformTransport());
    PrepareApp(m_app, m_dongle->Transport(), m_start.ids);
    m_dongle->Transport().SetWantedDevice(options.device.value_or(""));

    auto pDlg = MakePanel();
    // The window's log hears everything from the start note on.
    CTrafficLog log(ProgramStartTime());
    traces.AddLive(log);
    traces.Start(args);
    // The session recorder hears the whole run; it records while asked to (--record, Record...).
    CSessionRecorder recorder;
    traces.AddLive(recorder);
    // Registered for the whole run; each return below clears it with SetRequestListener(nullptr)
    // before the recorder leaves scope.
    SetRequestListener(&recorder);
    CWindowActions actions(
        {m_host, traces, m_start, m_app, *pDlg, m_dongle->Simulated(), recorder});
    // Test harnesses hear the whole run too, and drive it.
    std::optional<CControlHub> hub;
    if (options.controlEndpoint) {
        // A hub exists only with a control endpoint; it hears the traces and the dongle, and
        // endControl undoes both registrations.
        hub.emplace(CControlHub::Parts{*pDlg, m_dongle->Simulated(), &actions, ProgramVersion()});
        traces.AddLive(*hub);
        SetDongleListener(&*hub);
    }
    // The recorder always hears shown fields, the hub only when one was made. Both are captured by
    // reference, so this callback must not outlive the function.
    pDlg->m_onFieldShown = [&recorder, &hub](int nId, const WideText& text) {
        recorder.OnFieldShown(nId, text);
        if (hub) {
            hub->OnFieldShown(nId, text);
        }
    };
    std::unique_ptr<IControlServer> pServer;
    // "-" means control over the standard streams, which the stream carrier below handles, so no
    // server is made for it.
    if (hub && *options.controlEndpoint != "-") {
        std::string error;
        pServer = m_host.ServeControl(*hub, *options.controlEndpoint, error);
        // A failed server is reported at once and becomes the start error below.
        if (pServer == nullptr) {
            m_host.StandardError()(error);
        }
    }
    const auto endControl = [&] {
        if (hub) {
            hub->Close();
            pServer.reset();
            SetDongleListener(nullptr);
            traces.RemoveLive(*hub);
        }
    };
    std::string startError;
    // A failed endpoint skips --record. Either start error detaches what was registered and
    // returns kUsageError without the window ever opening.
    if (hub && *options.controlEndpoint != "-" && pServer == nullptr) {
        startError = "the control endpoint cannot be made";
    } else if (options.recordFile) {
        startError = actions.RecordFromStart(*options.recordFile);
        if (!startError.empty()) {
            m_host.StandardError()(startError);
        }
    }
    if (!startError.empty()) {
        endControl();
        SetRequestListener(nullptr);
        traces.RemoveLive(recorder);
        traces.RemoveLive(log);
        return kUsageError;
    }
    // The panel gets the log and the actions only after the start checks pass.
    pDlg->m_pTrafficLog = &log;
    pDlg->m_pWindowActions = &actions;
    m_app.m_onRestart = [&dlg = *pDlg] { ResetPanelSettings(dlg); };
    std::string recordError;
    // Runs after the modal session, in this order: the scenario thread is stopped and joined,
    // control is ended, the session file is written, and only then are the listeners detached.
    const auto endLog = [&] {
        actions.EndRun();
        endControl();
        recordError = actions.StopSessionRecording();  // the worker has ended: all is heard
        SetRequestListener(nullptr);
        traces.StopRecording();
        traces.RemoveLive(recorder);
        traces.RemoveLive(log);
    };
    CConsole console(*pDlg, m_dongle->Simulated(), m_host.StandardOutput());
    std::unique_ptr<CStreamControlCarrier> pStreamControl;
    if (hub && *options.controlEndpoint == "-") {
        pStreamControl = std::make_unique<CStreamControlCarrier>(
            *hub, m_host.StandardOutput(), [&dlg = *pDlg] { dlg.CloseWindow(); });
    }
    // Input goes to the stream carrier when control runs over the standard streams, and to the
    // console otherwise. The reader is made now but started only once the window opens.
    auto pReader = m_host.ReadStandardInput([&](std::string_view text) {
        if (pStreamControl) {
            pStreamControl->OnInput(text);
        } else {
            console.HandleInputText(text);
        }
    });
    if (options.bConsole) {
        console.EchoOutputReports();
    }
    // Whoever listened for the window already (a platform's program, a test) still hears it.
    pDlg->m_onWindowOpened = [&, opened = std::move(pDlg->m_onWindowOpened)] {
        if (opened) {
            opened();
        }
        // Standard input is read only for the console or for stream control, and the server starts
        // serving only once the window is open.
        if (options.bConsole || pStreamControl) {
            pReader->Start();
        }
        if (pServer) {
            pServer->Start();
        }
    };
    // Until stopGuard goes at return, SIGTERM or SIGINT closes the window.
    const auto stopGuard = m_host.StopOnSignals([&] { pDlg->CloseWindow(); });
    // False when the window never opened; the cleanup below still runs before that is reported.
    const bool bOpened = RunModalSession(m_app, *pDlg);
    pReader->Stop();  // before the console and the panel object go
    endLog();
    pStreamControl.reset();  // after the bye
    if (!bOpened) {
        // Otherwise a machine without a display would end the program at once, and as a success.
        m_host.StandardError()(kWindowDidNotOpen);
        return 2;
    }
    // A session file that could not be written fails the run even though the window ran.
    if (!recordError.empty()) {
        m_host.StandardError()(recordError);
        return kUsageError;
    }
    return 0;
}

int CProgramWiring::RunScenarios(IReportTrace* pTrace) {
    ScenarioProgram program;
    program.bSimulate = m_start.options.bSimulate;
    program.ids = m_start.ids;
    program.pPlatformTransport = &m_host.PlatformTransport();
    program.wantedDevice = m_start.options.device.value_or("");
    // Each scenario session gets a fresh panel from MakePanel and is told when its window is
    // shown.
    program.runSession = [this](IScenarioSession& session) {
        auto pDlg = MakePanel();
        pDlg->m_onWindowOpened = [&] { session.OnWindowShown(); };
        session.Run(*pDlg);
    };
    program.writeResult = m_host.StandardOutput();
    program.writeError = m_host.StandardError();
    program.pTrace = pTrace;
    program.traceFolder = m_start.options.traceFolder;
    program.traceInterfaceName = TraceInterfaceName(m_start.options, m_start.ids);
    CSteadyScenarioClock clock;
    CScenarioRun run(std::move(program), clock);
    // Here a stop signal stops the scenario run, since there is no window to close.
    const auto stopGuard = m_host.StopOnSignals([&] { run.Stop(); });
    return run.Run(m_start.options.runFiles, m_start.options.junitFile);
}

}  // namespace sonvik
