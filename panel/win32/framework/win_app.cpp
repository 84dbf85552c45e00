/*
 * Runs a CWinApp: InitInstance, then a message loop until GetMessageW stops, with WM_QUIT's wParam
 * as the exit code.
 */
#include "panel/win32/framework/win_app.h"

namespace sonvik::win32 {

int RunWinApp(CWinApp& app) {
    if (!app.InitInstance()) {
        return app.m_nExitCode;
    }
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

}  // namespace sonvik::win32
