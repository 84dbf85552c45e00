// The program on Windows: the Win32 dialog, hid.dll, the registry, the debugger output.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/windows/debugger_sink.h"
#include "panel/win32/framework/win_app.h"
#include "programs/windows/console_io.h"
#include "programs/windows/sonvik_win_app.h"

namespace {

// The command line's arguments after the program's name, in UTF-8.
std::vector<std::string> CommandLineArguments() {
    int nArgs = 0;
    LPWSTR* ppszArgs = CommandLineToArgvW(GetCommandLineW(), &nArgs);
    std::vector<std::string> args;
    for (int i = 1; ppszArgs != nullptr && i < nArgs; ++i) {
        const int nBytes =
            WideCharToMultiByte(CP_UTF8, 0, ppszArgs[i], -1, nullptr, 0, nullptr, nullptr);
        std::string arg(static_cast<std::size_t>(std::max(nBytes, 1)), '\0');
        WideCharToMultiByte(CP_UTF8, 0, ppszArgs[i], -1, arg.data(), nBytes, nullptr, nullptr);
        arg.pop_back();  // the terminator
        args.push_back(std::move(arg));
    }
    LocalFree(ppszArgs);
    return args;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    sonvik::win32::AttachToParentConsole();
    static sonvik::windows::CDebuggerSink debugger;
    sonvik::SetDebugSink(&debugger);
    // Ends with the run, so that its destructor's "Exit application" is the last line.
    sonvik::win32::CSonvikWinApp theApp(CommandLineArguments());
    return sonvik::win32::RunWinApp(theApp);
}
