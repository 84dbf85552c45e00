#pragma once

#include <windows.h>

namespace sonvik::win32 {

// The little of an application framework the program uses: one application object whose
// InitInstance runs the whole program. When it answers FALSE the application ends at once,
// without a message loop of its own.
class CWinApp {
  public:
    CWinApp() = default;
    virtual ~CWinApp() = default;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    virtual BOOL InitInstance() { return TRUE; }

    int m_nExitCode = 0;
};

// Runs the application as the framework would: InitInstance, and a message loop only when it
// asks for one. Answers the process's exit code.
int RunWinApp(CWinApp& app);

}  // namespace sonvik::win32
