/*
 * CSonvikWinApp runs the whole Windows program inside InitInstance. It registers the common
 * controls and reads the options, binding hid.dll unless the simulated dongle is asked for, and
 * takes USB IDs from the registry. It then opens the trace and runs one of three modes: the dongle
 * list, the panel with an optional console, or the scenario files. Messages go to a standard
 * handle when one exists and otherwise to a message box. InitInstance always returns FALSE,
 * leaving the exit code in m_nExitCode.
 */
#include "app/win32/sonvik_win_app.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>

#include "app/console/console.h"
#include "app/scenario/scenario_run.h"
#include "app/win32/console_io.h"
#include "app/win32/registry_ids.h"
#include "app/win32/sonvik_dlg.h"

namespace sonvik::win32 {

namespace {

const ProgramClock::time_point kProgramStart = ProgramClock::now();

std::wstring Widen(const std::string& utf8) {
    // With a length of -1 the count includes the terminator. Taking max with 1 leaves room for the
    // pop_back when conversion fails and yields 0, so a failed conversion gives an empty string.
    const int nUnits = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(nUnits, 1)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), nUnits);
    wide.pop_back();  // the terminator
    return wide;
}

// Text of whole lines to a standard handle, a line at a time (with the console's line ends).
void WriteLines(DWORD nStdHandle, std::string_view lines) {
    CLineWriter writeLine(nStdHandle);
    while (!lines.empty()) {
        // A final '\n' adds no empty line, so "a\n" writes just "a", while "a\n\nb" writes "a", ""
        // and "b".
        const auto nEnd = std::min(lines.find('\n'), lines.size());
        writeLine(lines.substr(0, nEnd));
        lines.remove_prefix(std::min(nEnd + 1, lines.size()));
    }
}

// On the standard handle when there is one (a script, a pipe, a console), so that an unattended
// run never waits on a message box; else in one.
void ShowMessage(const std::string& text, UINT nIcon) {
    // Errors go to stderr and every other message to stdout.
    const DWORD nStdHandle = nIcon == MB_ICONERROR ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
    if (HasStandardHandle(nStdHandle)) {
        WriteLines(nStdHandle, text);
        return;
    }
    MessageBoxW(nullptr, Widen(text).c_str(), L"Sonvik", MB_OK | nIcon);
}

}  // namespace

ProgramPlatform WindowsPlatform() {
    return {"sonvik.exe", false,
            "The IDs can also be set as DWORD values vid and pid under\n"
            "HKEY_LOCAL_MACHINE\\SOFTWARE\\VEXMOR\\DONGLE PELKO 2.0 HOST.\n"
            "The command line wins over the registry, and the registry over the defaults.\n"
            "The diagnostic lines go to the debugger output.\n"};
}

bool CSonvikWinApp::ReadOptions(ProgramStart& start) {
    // The lambda runs inside ReadProgramStart after the command line is parsed. It binds hid.dll
    // first, then replaces config with the registry's IDs.
    const std::vector<std::string_view> args(m_args.begin(), m_args.end());
    // hid.dll is bound before the registry is read, unless the simulated dongle is asked for.
    start = ReadProgramStart(args, WindowsPlatform(),
                             [this](const CommandLine& options, ConfigFile& config, std::string&) {
                                 if (!options.bSimulate) {
                                     m_hidTransport.BindHidApi();
                                 }
                                 config = ReadRegistryUsbIds();
                                 return true;
                             });
    // Help, version or an error is shown here, and the exit code is kept.
    if (!start.bRun) {
        ShowMessage(start.message, start.bError ? MB_ICONERROR : MB_ICONINFORMATION);
        m_nExitCode = start.nExitCode;
    }
    return start.bRun;
}

CSonvikWinApp::~CSonvikWinApp() {
    // The program trace is reset first so its closing lines are written while the file is still
    // open.
    m_trace.reset();
    if (m_pTraceFile != nullptr) {
        std::fclose(m_pTraceFile);
    }
}

bool CSonvikWinApp::OpenTrace(const CommandLine& options) {
    if (!options.traceFile) {
        return true;
    }
    // The path is widened from UTF-8 so non-ASCII file names open, and the file is opened for
    // appending.
    m_pTraceFile = _wfopen(Widen(*options.traceFile).c_str(), L"a");
    if (m_pTraceFile == nullptr) {
        ShowMessage("Cannot open the trace file '" + *options.traceFile + "'.", MB_ICONERROR);
        m_nExitCode = kUsageError;
        return false;
    }
    m_traceWriter.emplace(m_pTraceFile, kProgramStart);
    const std::vector<std::string_view> args(m_args.begin(), m_args.end());
    m_trace.emplace(*m_traceWriter, args);
    return true;
}

BOOL CSonvikWinApp::InitInstance() {
    // The common control classes are registered before any dialog is created.
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    CWinApp::InitInstance();
    ProgramStart start;
    // The trace is opened only after the options say the program is to run.
    if (!ReadOptions(start) || !OpenTrace(start.options)) {
        return FALSE;
    }
    if (start.options.bList) {
        CDongleChoice dongle(start.options.bSimulate, start.ids, m_hidTransport);
        WriteLines(STD_OUTPUT_HANDLE, DongleListText(dongle.Transport(), start.ids));
    } else if (start.options.runFiles.empty()) {
        // The dongle choice is kept as a member so it outlives m_app, whose destructor closes the
        // dongle through it.
        m_dongle.emplace(start.options.bSimulate, start.ids, m_hidTransport);
        PrepareApp(m_app, m_dongle->Transport(), start.ids);
        m_dongle->Transport().SetWantedDevice(start.options.device.value_or(""));
        RunPanel(start.options);
    } else {
        RunScenarios(start);
    }
    m_trace.reset();  // its end note after the leaving report
    return FALSE;
}

void CSonvikWinApp::RunPanel(const CommandLine& options) {
    auto pDlg = std::make_unique<CSonvikDlg>();
    pDlg->m_chosenDevice = options.device.value_or("");
    CLineWriter writeLine(STD_OUTPUT_HANDLE);
    // The console gets the simulated dongle, which may be null. The reader starts once the window
    // is shown, and only with --console.
    CConsole console(*pDlg, m_dongle->Simulated(), std::ref(writeLine));
    CConsoleReader reader([&](std::string_view text) { console.HandleInputText(text); });
    if (options.bConsole) {
        console.EchoOutputReports();
        pDlg->m_onWindowShown = [&] { reader.Start(); };
    }
    RunModalSession(m_app, *pDlg);
    reader.Stop();  // before the console and the panel object go
}

void CSonvikWinApp::RunScenarios(const ProgramStart& start) {
    CLineWriter writeResult(STD_OUTPUT_HANDLE);
    // Errors go to stdout when there is no stderr handle.
    CLineWriter writeError(HasStandardHandle(STD_ERROR_HANDLE) ? STD_ERROR_HANDLE
                                                               : STD_OUTPUT_HANDLE);
    ScenarioProgram program;
    program.bSimulate = start.options.bSimulate;
    program.ids = start.ids;
    program.pPlatformTransport = &m_hidTransport;
    program.wantedDevice = start.options.device.value_or("");
    program.runSession = [&start](IScenarioSession& session) {
        CSonvikDlg dlg;
        dlg.m_chosenDevice = start.options.device.value_or("");
        dlg.m_onWindowShown = [&] { session.OnWindowShown(); };
        session.Run(dlg, dlg);
    };
    program.writeResult = std::ref(writeResult);
    program.writeError = std::ref(writeError);
    // Scenarios are traced only when OpenTrace opened a file.
    program.pTrace = m_traceWriter ? &*m_traceWriter : nullptr;
    CSteadyScenarioClock clock;
    CScenarioRun run(std::move(program), clock);
    // The run's verdict becomes the program's exit code.
    m_nExitCode = run.Run(start.options.runFiles, start.options.junitFile);
}

}  // namespace sonvik::win32
