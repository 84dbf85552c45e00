// The transport's contract on the hid.dll binding under Wine. A message-mode named pipe stands in
// for the dongle's interface: its client end is opened overlapped, as discovery opens a HID
// interface, and each message written to the server end is one input report.
#include <windows.h>

#include <string>

#include "hid/windows/hid_transport.h"
#include "support/transport_contract.h"

namespace sonvik::test {
namespace {

class HidDllHarness {
  public:
    static constexpr std::chrono::milliseconds kWait = kInputReportWait;
    static constexpr bool kShortReports = true;

    HidDllHarness() { m_transport.BindHidApi(); }
    ~HidDllHarness() { CloseServer(); }
    HidDllHarness(const HidDllHarness&) = delete;
    HidDllHarness& operator=(const HidDllHarness&) = delete;

    ITransport& Transport() { return m_transport; }

    DongleDevice Open() {
        static int nPipe = 0;
        const std::wstring name = L"\\\\.\\pipe\\sonvik-contract-" +
                                  std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(++nPipe);
        m_hServer = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND,
                                     PIPE_TYPE_MESSAGE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr);
        const HANDLE hClient = CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_OVERLAPPED, nullptr);
        return {0x0A12, 0x1004, reinterpret_cast<DeviceHandle>(hClient)};
    }

    void SendInput(const std::vector<std::uint8_t>& bytes) {
        DWORD nWritten = 0;
        WriteFile(m_hServer, bytes.data(), static_cast<DWORD>(bytes.size()), &nWritten, nullptr);
    }

    // The dongle's end goes: a read outstanding on the client end completes with an error.
    void Break() { CloseServer(); }

    void Close(DongleDevice device) {
        m_transport.CloseDongle(device.m_hDevice);
        CloseServer();
    }

    // The value the next new handle gets. Freed slots are taken again lowest first, so a handle
    // left open pushes it up. (Wine's process handle count is always 0.)
    std::size_t CountHandles() {
        const HANDLE hProbe = CreateEventW(nullptr, FALSE, FALSE, nullptr);
        CloseHandle(hProbe);
        return reinterpret_cast<std::size_t>(hProbe);
    }

  private:
    void CloseServer() {
        if (m_hServer != INVALID_HANDLE_VALUE) {
            CloseHandle(m_hServer);
            m_hServer = INVALID_HANDLE_VALUE;
        }
    }

    windows_hid::CHidTransport m_transport;
    HANDLE m_hServer = INVALID_HANDLE_VALUE;
};

INSTANTIATE_TYPED_TEST_SUITE_P(HidDll, TransportContract, HidDllHarness);

}  // namespace
}  // namespace sonvik::test
