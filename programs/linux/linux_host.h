#pragma once

#include <cstdio>

#include "hid/linux/hidraw_transport.h"
#include "programs/linux/console_reader.h"
#include "programs/program_wiring.h"

namespace sonvik {

// The Linux program's part of the wiring: hidraw, the Qt panel, the standard streams, and
// SIGTERM and SIGINT. A QApplication must exist while panels are made and signals watched.
class CLinuxHost final : public IProgramHost {
  public:
    ITransport& PlatformTransport() override { return m_hidraw; }
    std::unique_ptr<CControlPanel> MakePanel() override;
    std::unique_ptr<IInputReader> ReadStandardInput(IInputReader::TextHandler onText) override;
    LineWriter StandardOutput() override { return std::ref(m_stdout); }
    LineWriter StandardError() override { return std::ref(m_stderr); }
    StopGuard StopOnSignals(std::function<void()> stop) override;

  private:
    linux_hid::CHidrawTransport m_hidraw;
    CLineWriter m_stdout{stdout};
    CLineWriter m_stderr{stderr};
};

}  // namespace sonvik
