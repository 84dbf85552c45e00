#pragma once

#include <cstdio>
#include <optional>
#include <string>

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
    std::FILE* OpenTraceFile(const std::string& path, bool bBinary, std::string& reason) override;
    std::optional<bool> LoadLogHidden() override;
    void SaveLogHidden(bool bHidden) override;
    std::unique_ptr<IControlServer> ServeControl(CControlHub& hub, const std::string& path,
                                                 std::string& error) override;
    std::vector<ListedInstance> ListControlInstances() override;

  private:
    linux_hid::CHidrawTransport m_hidraw;
    CLineWriter m_stdout{stdout};
    CLineWriter m_stderr{stderr};
};

// A trace file opened for appending ("-": standard output), locked against a second Sonvik
// writing it; nullptr with the reason.
std::FILE* OpenLinuxTraceFile(const std::string& path, bool bBinary, std::string& reason);

// The file beside the configuration file that keeps the window's choices, when the
// configuration folder exists.
std::optional<std::string> WindowSettingsPath();

}  // namespace sonvik
