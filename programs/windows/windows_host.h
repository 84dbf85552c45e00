#pragma once

#include "hid/windows/hid_transport.h"
#include "programs/program_wiring.h"
#include "programs/windows/console_io.h"

namespace sonvik::win32 {

// The Windows program's part of the wiring: hid.dll, the Win32 panel and the standard handles.
// Windows has no stop signals for a GUI program; closing the window ends a run.
class CWindowsHost final : public IProgramHost {
  public:
    windows_hid::CHidTransport& HidTransport() { return m_hidTransport; }

    ITransport& PlatformTransport() override { return m_hidTransport; }
    std::unique_ptr<CControlPanel> MakePanel() override;
    std::unique_ptr<IInputReader> ReadStandardInput(IInputReader::TextHandler onText) override;
    LineWriter StandardOutput() override { return std::ref(m_stdout); }
    LineWriter StandardError() override { return std::ref(m_stderr); }
    bool StandardOutputFailed() { return m_stdout.HasFailed(); }
    StopGuard StopOnSignals(std::function<void()>) override { return nullptr; }
    std::FILE* OpenTraceFile(const std::string& path, bool bBinary, std::string& reason) override;
    std::optional<bool> LoadLogHidden() override;
    void SaveLogHidden(bool bHidden) override;
    std::unique_ptr<IControlServer> ServeControl(CControlHub& hub, const std::string& path,
                                                 std::string& error) override;
    std::vector<ListedInstance> ListControlInstances() override;

  private:
    windows_hid::CHidTransport m_hidTransport;
    CLineWriter m_stdout{STD_OUTPUT_HANDLE};
    // Errors go to standard output when there is no standard error.
    CLineWriter m_stderr{HasStandardHandle(STD_ERROR_HANDLE) ? STD_ERROR_HANDLE
                                                             : STD_OUTPUT_HANDLE};
};

// A trace file opened for appending, shared for reading but never for writing: two instances'
// lines, each clock from 0, could not be told apart. nullptr with the reason.
std::FILE* OpenWindowsTraceFile(const std::string& path, bool bBinary, std::string& reason);

}  // namespace sonvik::win32
