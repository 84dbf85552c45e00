#include "app/win32/sonvik_win_app.h"

#include <commctrl.h>

#include <memory>

#include "app/win32/registry_ids.h"
#include "app/win32/sonvik_dlg.h"

namespace sonvik::win32 {

namespace {

void ShowMessage(const std::string& text, UINT nIcon) {
    const std::wstring wide(text.begin(), text.end());
    MessageBoxW(nullptr, wide.c_str(), L"Sonvik", MB_OK | nIcon);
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
                                     m_hidTransport.BindHidApi();
                                 }
                                 config = ReadRegistryUsbIds();
                                 return true;
                             });
    if (!start.bRun) {
        ShowMessage(start.message, start.bError ? MB_ICONERROR : MB_ICONINFORMATION);
        m_nExitCode = start.nExitCode;
    }
    return start.bRun;
}

BOOL CSonvikWinApp::InitInstance() {
    INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    CWinApp::InitInstance();
    ProgramStart start;
    if (!ReadOptions(start)) {
        return FALSE;
    }
    m_dongle.emplace(start.options.bSimulate, start.ids, m_hidTransport);
    PrepareApp(m_app, m_dongle->Transport(), start.ids);
    auto pDlg = std::make_unique<CSonvikDlg>();
    RunModalSession(m_app, *pDlg);
    pDlg.reset();
    return FALSE;
}

}  // namespace sonvik::win32
