// The transport's contract on the hidraw binding, in the virtual machine: each dongle is a
// virtual HID device made through /dev/uhid, seen by the kernel's real HID stack.
#include <optional>

#include "hid/linux/fake_sysfs.h"
#include "hid/linux/hidraw_transport.h"
#include "open_fds.h"
#include "support/transport_contract.h"
#include "uhid_dongle.h"

namespace sonvik::test {
namespace {

class HidrawHarness {
  public:
    static constexpr std::chrono::milliseconds kWait = kInputReportWait;
    // The kernel's HID core passes no report on that is shorter than the descriptor says.
    static constexpr bool kShortReports = false;

    ITransport& Transport() { return m_transport; }

    // hid-generic binds a new device, and so makes its node, a moment after creation.
    DongleDevice Open() {
        m_dongle.emplace("PELKO Dongle", kVendor, kProduct, linux_hid::test::kDongleDescriptor);
        DongleDevice device{kVendor, kProduct, kInvalidDeviceHandle};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!m_transport.FindDongle(device) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return device;
    }

    void SendInput(const std::vector<std::uint8_t>& bytes) { m_dongle->SendInput(bytes); }
    void Break() { m_dongle->Unplug(); }

    void Close(DongleDevice device) {
        m_transport.CloseDongle(device.m_hDevice);
        m_dongle.reset();
    }

    std::size_t CountHandles() { return vm::CountOpenFds(); }

  private:
    static constexpr std::uint32_t kVendor = 0x0A12;
    static constexpr std::uint32_t kProduct = 0x1004;

    linux_hid::CHidrawTransport m_transport;
    std::optional<vm::CUhidDongle> m_dongle;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Hidraw, TransportContract, HidrawHarness);

}  // namespace
}  // namespace sonvik::test
