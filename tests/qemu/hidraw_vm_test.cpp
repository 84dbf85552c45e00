// Runs inside a small virtual machine with the real kernel HID stack: hid, uhid, hid-generic
// and hidraw. Each test makes virtual dongles with /dev/uhid and drives the hidraw binding and
// the poll loop over them, in real time.
#include <gtest/gtest.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>

#include <chrono>
#include <thread>
#include <utility>

#include "hid/linux/fake_sysfs.h"
#include "hid/linux/hidraw_transport.h"
#include "open_fds.h"
#include "phone/call_state_machine.h"
#include "poll/poll_loop.h"
#include "poll/poll_state.h"
#include "support/fake_panel.h"
#include "uhid_dongle.h"

namespace sonvik::vm {
namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
using linux_hid::CHidrawTransport;

// Every virtual dongle here is made with these ids, and m_device and the poll state search for
// them; the wrong-product decoy differs only by kProduct + 1.
constexpr std::uint32_t kVendor = 0x0A12;
constexpr std::uint32_t kProduct = 0x1004;
// These are references to the shared test descriptors, and each CUhidDongle takes its own copy
// through its by-value descriptor parameter.
const Bytes& kDongleDescriptor = linux_hid::test::kDongleDescriptor;
const Bytes& kKeyboardDescriptor = linux_hid::test::kKeyboardDescriptor;

// Builds a report of kReportSize bytes with the given leading bytes and zeros after them. For
// example, Report({2, 2, 2}) gives 2, 2, 2 followed by kReportSize - 3 zeros, so comparing against
// received data also checks the length.
Bytes Report(std::initializer_list<int> leading) {
    Bytes report(kReportSize, 0);
    std::size_t i = 0;
    for (int n : leading) {
        report[i++] = static_cast<std::uint8_t>(n);
    }
    return report;
}

// hid-generic binds a new device, and so makes its hidraw node, a moment after creation.
bool FindWithin(CHidrawTransport& transport, DongleDevice& device,
                std::chrono::milliseconds wait = std::chrono::seconds(10)) {
    // The search is tried before any pause, so an already bound dongle is found at once. After
    // that it retries every 20 ms and gives up only once the deadline has passed with no match.
    const auto deadline = Clock::now() + wait;
    while (!transport.FindDongle(device)) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Whole milliseconds, truncated, as a long so they compare with plain integer bounds.
long MillisecondsSince(Clock::time_point start) {
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Each test gets a fresh transport and a device record with no handle. Call state is reset before
// and after each test, so no test sees another's call.
class HidrawVm : public ::testing::Test {
  protected:
    void SetUp() override { ResetCallState(); }
    void TearDown() override {
        // Tests that pass the dongle to the poll state first clear m_device with std::exchange, so
        // the handle is not closed a second time here.
        if (m_device.m_hDevice != kInvalidDeviceHandle) {
            m_transport.CloseDongle(m_device.m_hDevice);
        }
        ResetCallState();
    }

    CHidrawTransport m_transport;
    DongleDevice m_device{kVendor, kProduct, kInvalidDeviceHandle};
};

TEST_F(HidrawVm, FindsTheDongleAmongAWrongProductAndAWrongUsagePage) {
    // Counts the hidraw nodes already present in the machine, so the wait below looks for exactly
    // two more.
    const std::size_t nNodesBefore = linux_hid::ListHidrawNodes({}).size();
    CUhidDongle wrongProduct("Wrong Product", kVendor, kProduct + 1, kDongleDescriptor);
    CUhidDongle wrongPage("Wrong Page", kVendor, kProduct, kKeyboardDescriptor);
    // Both have their nodes before the search, so that passing them over means something.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    // Waits up to 10 s, in 10 ms steps, for the two decoys' nodes to appear.
    while (linux_hid::ListHidrawNodes({}).size() < nNodesBefore + 2 && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(linux_hid::ListHidrawNodes({}).size(), nNodesBefore + 2);
    // With only the decoys present, the search must fail and leave the handle unset.
    EXPECT_FALSE(m_transport.FindDongle(m_device));
    EXPECT_EQ(m_device.m_hDevice, kInvalidDeviceHandle);

    CUhidDongle dongle("PELKO Dongle", kVendor, kProduct, kDongleDescriptor);
    ASSERT_TRUE(FindWithin(m_transport, m_device));
    WideText name;
    ASSERT_TRUE(m_transport.ReadProductString(m_device, name));
    EXPECT_EQ(name, u"PELKO Dongle");
    hidraw_devinfo info{};
    // The found handle is used directly as a file descriptor. HIDIOCGRAWINFO confirms the opened
    // node belongs to the right product, and not merely that the product string matched.
    ASSERT_EQ(::ioctl(static_cast<int>(m_device.m_hDevice), HIDIOCGRAWINFO, &info), 0);
    // info.product is a signed 16-bit field, so it is cast before being compared with the unsigned
    // id.
    EXPECT_EQ(static_cast<std::uint16_t>(info.product), kProduct);
}

TEST_F(HidrawVm, SynchronisationArrivesWholeAsOutputReports) {
    CUhidDongle dongle("PELKO Dongle", kVendor, kProduct, kDongleDescriptor);
    ASSERT_TRUE(FindWithin(m_transport, m_device));
    // The test's own handle is closed and cleared, so the poll cycle must find and open the dongle
    // through its own search.
    m_transport.CloseDongle(std::exchange(m_device.m_hDevice, kInvalidDeviceHandle));

    test::FakePanel panel;
    panel.m_nSignal = 4;
    panel.m_operator = u"Vexmor";
    PollState app;
    app.m_pDlg = &panel;
    app.m_pTransport = &m_transport;
    app.m_nVendorId = kVendor;
    // A sleep that returns at once keeps the cycle from pausing in real time.
    app.m_sleep = [](std::chrono::milliseconds) {};
    RunPollCycle(app);
    ASSERT_TRUE(app.HasDevice());
    // One cycle finds the dongle and sends the synchronisation as nine full-size reports. Each
    // must reach the device as UHID_OUTPUT rather than as a Set_Report request, and the operator
    // text set on the panel appears in the seventh.
    ASSERT_TRUE(dongle.WaitForReports(9));
    const std::vector<Bytes> expected = {Report({2, 0, 1}),
                                         Report({2, 2, 0}),
                                         Report({2, 1, 0}),
                                         Report({2, 5, 0}),
                                         Report({2, 3, 0, 4}),
                                         Report({2, 4, 0, 0}),
                                         Report({2, 6, 0, 6, 'V', 'e', 'x', 'm', 'o', 'r'}),
                                         Report({2, 6, 1, 0}),
                                         Report({2, 6, 2, 0})};
    const auto received = dongle.Reports();
    ASSERT_EQ(received.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(received[i].nEventType, UHID_OUTPUT) << i;
        EXPECT_EQ(received[i].nReportType, UHID_OUTPUT_REPORT) << i;
        EXPECT_EQ(received[i].data, expected[i]) << i;
    }
    // The poll state owns the handle it opened; TearDown only looks at m_device, so that handle is
    // closed here.
    m_transport.CloseDongle(app.m_hDevice.exchange(kInvalidDeviceHandle));
}

TEST_F(HidrawVm, AnInputReportEndsTheWaitAndIsDispatched) {
    CUhidDongle dongle("PELKO Dongle", kVendor, kProduct, kDongleDescriptor);
    ASSERT_TRUE(FindWithin(m_transport, m_device));
    // The other thread sends input 100 ms after start, so the read has to block until then. The 90
    // ms floor fails a read that returned at once, and the 390 ms ceiling fails one that kept
    // waiting long after the report came.
    const auto start = Clock::now();
    std::thread handsFree([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        dongle.SendInput(Report({2, 1, 3, 2, '4', '2'}));
    });
    DongleEvent event;
    EXPECT_TRUE(m_transport.ReadDongleEvent(m_device, event));
    const long nElapsed = MillisecondsSince(start);
    handsFree.join();
    EXPECT_GE(nElapsed, 90);
    EXPECT_LT(nElapsed, 390);
    EXPECT_EQ(event.Command, HandsFreeRequest);
    EXPECT_EQ(ParseMemoryLocation(event), 42);
}

TEST_F(HidrawVm, ReportsQueuedBeforeAnUnplugAreReadFirst) {
    // Held in a unique_ptr so the dongle can be destroyed, and so unplugged, partway through the
    // test while the transport still holds its node open.
    auto dongle =
        std::make_unique<CUhidDongle>("PELKO Dongle", kVendor, kProduct, kDongleDescriptor);
    ASSERT_TRUE(FindWithin(m_transport, m_device));
    dongle->SendInput(Report({2, 2, 2}));
    // The input is queued in the kernel before destruction writes UHID_DESTROY.
    dongle.reset();
    DongleEvent event;
    // The report queued before the unplug is still read first. Only after it do reading, the
    // product string and sending all fail.
    ASSERT_TRUE(m_transport.ReadDongleEvent(m_device, event));
    EXPECT_EQ(event.Command, AudioStateReport);
    EXPECT_FALSE(m_transport.ReadDongleEvent(m_device, event));
    WideText name;
    EXPECT_FALSE(m_transport.ReadProductString(m_device, name));
    EXPECT_FALSE(m_transport.SendReport(m_device, DongleReport{2, 0, 1}));
}

TEST_F(HidrawVm, AnUnplugIsNoticedAndTheDongleFoundAgain) {
    CUhidDongle dongle("PELKO Dongle", kVendor, kProduct, kDongleDescriptor);
    ASSERT_TRUE(FindWithin(m_transport, m_device));
    // Cleared as in the synchronisation test, so the poll cycle does its own search.
    m_transport.CloseDongle(std::exchange(m_device.m_hDevice, kInvalidDeviceHandle));

    test::FakePanel panel;
    PollState app;
    app.m_pDlg = &panel;
    app.m_pTransport = &m_transport;
    app.m_nVendorId = kVendor;
    // A real sleep is used here, because after the replug the cycles must wait for hid-generic to
    // make the node.
    app.m_sleep = [](std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); };
    RunPollCycle(app);
    ASSERT_TRUE(app.HasDevice());
    panel.m_bRequest.Raise(PlaceIncomingCall);
    RunPollCycle(app);
    EXPECT_EQ(panel.m_usbName.back(), u"PELKO Dongle");

    dongle.Unplug();
    RunPollCycle(app);
    EXPECT_TRUE(app.HasDevice());  // one failure is only counted
    // The second failing cycle drops the device, and the third shows the searching text.
    RunPollCycle(app);
    EXPECT_FALSE(app.HasDevice());
    RunPollCycle(app);
    EXPECT_EQ(panel.m_usbName.back(), u"*** Searching for USB Device ***");

    // Reports from the first plug are dropped, so indexes after the replug count from the new
    // connection.
    dongle.TakeReports();
    dongle.Plug();
    // Cycles repeat, paced by their real sleep, until the dongle is found again or 10 s pass.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!app.HasDevice() && Clock::now() < deadline) {
        RunPollCycle(app);
    }
    ASSERT_TRUE(app.HasDevice());
    // Two reports must follow the replug, and the second is checked byte for byte.
    ASSERT_TRUE(dongle.WaitForReports(2));
    EXPECT_EQ(dongle.Reports()[1].data,
              Report({2, 2, 1, 0x81, 9, '"', '1', '2', '3', '4', '5', '6', '7', '"'}));
    m_transport.CloseDongle(app.m_hDevice.exchange(kInvalidDeviceHandle));
}

TEST_F(HidrawVm, ManyCyclesLeaveNoFileDescriptorBehind) {
    test::FakePanel panel;
    PollState app;
    app.m_pDlg = &panel;
    app.m_pTransport = &m_transport;
    app.m_nVendorId = kVendor;
    app.m_sleep = [](std::chrono::milliseconds) {};
    // The count includes CountOpenFds' own directory descriptor, the same in both counts, so the
    // two compare directly.
    const std::size_t nBefore = CountOpenFds();
    for (int i = 0; i < 50; ++i) {
        // Fifty searching cycles check that a failed search leaves nothing open.
        RunPollCycle(app);  // searching, with no dongle present
    }
    {
        CUhidDongle dongle("PELKO Dongle", kVendor, kProduct, kDongleDescriptor);
        while (!app.HasDevice()) {
            RunPollCycle(app);
        }
        for (int i = 0; i < 300; ++i) {
            // Each input report is followed by a cycle, 300 times, over one open connection.
            dongle.SendInput(Report({2, 1, 5}));
            RunPollCycle(app);
        }
    }
    // Two cycles are needed after the dongle's block ends, since one failure is only counted, as
    // in the unplug test.
    RunPollCycle(app);
    RunPollCycle(app);
    EXPECT_FALSE(app.HasDevice());
    EXPECT_EQ(CountOpenFds(), nBefore);
}

// Run after usbhid has been loaded with the dongle's quirk.
TEST_F(HidrawVm, QuirkOutputReportsGoOutAsSetReport) {
    CUhidDongle dongle("PELKO Dongle", kVendor, kProduct, kDongleDescriptor);
    ASSERT_TRUE(FindWithin(m_transport, m_device));
    // Value-initialised, so every byte after the first three is zero, matching Report({2, 10, 1}).
    DongleReport report{};
    report[0] = 2;
    report[1] = 10;
    report[2] = 1;
    EXPECT_TRUE(m_transport.SendReport(m_device, report));
    ASSERT_TRUE(dongle.WaitForReports(1));
    const auto received = dongle.Reports();
    // With the quirk, the report reaches the device as a UHID_SET_REPORT request, which
    // CUhidDongle answers, instead of as UHID_OUTPUT as in the synchronisation test.
    EXPECT_EQ(received[0].nEventType, UHID_SET_REPORT);
    EXPECT_EQ(received[0].nReportType, UHID_OUTPUT_REPORT);
    EXPECT_EQ(received[0].data, Report({2, 10, 1}));
}

}  // namespace
}  // namespace sonvik::vm
