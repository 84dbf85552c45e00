#include "programs/windows/sonvik_win_app.h"

#include <commctrl.h>

#include <cerrno>

#include <algorithm>

#include "common/file_io.h"
#include "panel/win32/sonvik_dlg.h"
#include "programs/windows/console_io.h"
#include "programs/windows/registry_ids.h"

namespace sonvik::win32 {

namespace {

std::wstring Widen(const std::string& utf8) {
    const int nUnits = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(nUnits, 1)), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, wide.data(), nUnits);
    wide.pop_back();  // the terminator
    return wide;
}

// Text of whole lines to a standard handle, a line at a time (with the console's line ends);
// false when any could not be written.
bool WriteLines(DWORD nStdHandle, std::string_view lines) {
    CLineWriter writeLine(nStdHandle);
    while (!lines.empty()) {
        const auto nEnd = std::min(lines.find('\n'), lines.size());
        writeLine(lines.substr(0, nEnd));
        lines.remove_prefix(std::min(nEnd + 1, lines.size()));
    }
    return !writeLine.HasFailed();
}

// On the standard handle when there is one (a script, a pipe, a console), so that an unattended
// run never waits on a message box; else in one. False when the handle would not take it.
bool ShowMessage(const std::string& text, UINT nIcon) {
    const DWORD nStdHandle = nIcon == MB_ICONERROR ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
    if (HasStandardHandle(nStdHandle)) {
        return WriteLines(nStdHandle, text);
    }
    MessageBoxW(nullptr, Widen(text).c_str(), L"Sonvik", MB_OK | nIcon);
    return true;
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
    const std::vector<std::string_view> args(m_args.begin(), m_args.end());
    // hid.dll is bound before the registry is read, unless the simulated dongle is asked for.
    start = ReadProgramStart(args, WindowsPlatform(),
                             [this](const CommandLine& options, ConfigFile& config, std::string&) {
                                 if (!options.bSimulate) {
                                     m_host.HidTransport().BindHidApi();
                                 }
                                 config = ReadRegistryUsbIds();
                                 return true;
                             });
    if (!start.bRun) {
        const bool bShown =
            ShowMessage(start.message, start.bError ? MB_ICONERROR : MB_ICONINFORMATION);
        m_nExitCode = bShown ? start.nExitCode : kUsageError;
    }
    return start.bRun;
}

bool CSonvikWinApp::OpenTrace(const ProgramStart& start) {
    const auto sayFailure = [this](const std::string& path, std::string_view reason) {
        m_host.StandardError()("The trace file '" + EscapeUnprintable(path) +
                               "' cannot be written: " + std::string(reason));
    };
    std::string error;
    if (!m_traces.Open(start.options, start.ids, OpenWindowsTraceFile, sayFailure, error)) {
        ShowMessage(error, MB_ICONERROR);
        m_nExitCode = kUsageError;
        return false;
    }
    return true;
}

BOOL CSonvikWinApp::InitInstance() {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    CWinApp::InitInstance();
    ProgramStart start;
    if (!ReadOptions(start) || !OpenTrace(start)) {
        return FALSE;
    }
    m_wiring.emplace(m_host, std::move(start));
    const std::vector<std::string_view> args(m_args.begin(), m_args.end());
    m_nExitCode = m_wiring->Run(m_traces, args);
    m_traces.End();  // its end note after the leaving report
    // A result that did not arrive fails the run: said as it happened for the trace.
    if (!m_traces.Close() || m_host.StandardOutputFailed()) {
        m_nExitCode = kUsageError;
    }
    return FALSE;
}

}  // namespace sonvik::win32
