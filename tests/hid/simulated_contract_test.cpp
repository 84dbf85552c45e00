// The transport's contract on the simulated dongle, with a short wait so that no test sleeps
// through the real one.
#include "hid/simulated/simulated_dongle.h"
#include "support/transport_contract.h"

namespace sonvik::test {
namespace {

class SimulatedHarness {
  public:
    static constexpr std::chrono::milliseconds kWait{200};
    static constexpr bool kShortReports = false;  // it is handed whole reports only

    ITransport& Transport() { return m_dongle; }

    DongleDevice Open() {
        m_dongle.Plug();
        DongleDevice device{1, 2, kInvalidDeviceHandle};
        m_dongle.FindDongle(device);
        return device;
    }

    void SendInput(const std::vector<std::uint8_t>& bytes) {
        DongleReport report{};
        std::copy(bytes.begin(), bytes.end(), report.begin());
        m_dongle.QueueInputReport(report);
    }

    void Break() { m_dongle.Unplug(); }
    void Close(DongleDevice device) { m_dongle.CloseDongle(device.m_hDevice); }
    std::size_t CountHandles() const { return m_dongle.IsOpen() ? 1 : 0; }

  private:
    CSimulatedDongle m_dongle{Options()};

    static CSimulatedDongle::Options Options() {
        CSimulatedDongle::Options options;
        options.nVendorId = 1;
        options.nProductId = 2;
        options.readWait = kWait;
        return options;
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Simulated, TransportContract, SimulatedHarness);

}  // namespace
}  // namespace sonvik::test
