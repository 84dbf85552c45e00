#include "programs/windows/windows_host.h"

#include "panel/win32/sonvik_dlg.h"

namespace sonvik::win32 {

std::unique_ptr<CControlPanel> CWindowsHost::MakePanel() {
    return std::make_unique<CSonvikDlg>();
}

std::unique_ptr<IInputReader> CWindowsHost::ReadStandardInput(IInputReader::TextHandler onText) {
    return std::make_unique<CConsoleReader>(std::move(onText));
}

}  // namespace sonvik::win32
