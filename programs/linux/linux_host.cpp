#include "programs/linux/linux_host.h"

#include <unistd.h>

#include "panel/qt/sonvik_dlg.h"
#include "programs/linux/close_on_signals.h"

namespace sonvik {

std::unique_ptr<CControlPanel> CLinuxHost::MakePanel() {
    return std::make_unique<qt::CSonvikDlg>();
}

std::unique_ptr<IInputReader> CLinuxHost::ReadStandardInput(IInputReader::TextHandler onText) {
    return std::make_unique<CConsoleReader>(STDIN_FILENO, std::move(onText));
}

IProgramHost::StopGuard CLinuxHost::StopOnSignals(std::function<void()> stop) {
    return std::make_shared<CCloseOnSignals>(std::move(stop));
}

}  // namespace sonvik
