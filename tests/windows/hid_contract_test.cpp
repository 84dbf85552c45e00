// The transport's contract on the hid.dll binding under Wine, with a named pipe in the place of
// the dongle's interface.
#include <windows.h>

#include <optional>

#include "hid/windows/hid_transport.h"
#include "pipe_device.h"
#include "support/transport_contract.h"

namespace sonvik::test {
namespace {

class HidDllHarness {
  public:
    static constexpr std::chrono::milliseconds kWait = kInputReportWait;
    static constexpr bool kShortReports = true;

    HidDllHarness() { m_transport.BindHidApi(); }

    ITransport& Transport() { return m_transport; }

    DongleDevice Open() {
        m_pipe.emplace();
        return m_pipe->Device();
    }

    void SendInput(const std::vector<std::uint8_t>& bytes) { m_pipe->Send(bytes); }
    void Break() { m_pipe->CloseServer(); }

    void Close(DongleDevice device) {
        m_transport.CloseDongle(device.m_hDevice);
        m_pipe->HandOverClient();
        m_pipe.reset();
    }

    std::size_t CountHandles() { return NextHandleValue(); }

  private:
    windows_hid::CHidTransport m_transport;
    std::optional<PipeDevice> m_pipe;
};

INSTANTIATE_TYPED_TEST_SUITE_P(HidDll, TransportContract, HidDllHarness);

}  // namespace
}  // namespace sonvik::test
