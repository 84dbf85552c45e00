/*
 * Drives a simulated HID dongle through its find, read, send and queue calls. Each test builds one
 * dongle from InstantDongle options and opens it with FindDongle before any I/O. Handles from
 * FindDongle are expected to die on Unplug and stay dead after a replug. Queued input reports come
 * back through ReadDongleEvent in order, and a full queue holds the sending thread back. Sent
 * reports reach a listener and a bounded record. Extra threads check the wake-ups: a read woken by
 * a queued report, and a blocked sender freed by a read or by an unplug.
 */
#include "hid/simulated/simulated_dongle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "poll/poll_fixture.h"
#include "support/report_builder.h"

namespace sonvik {
namespace {

using test::InstantDongle;
using test::kTestVendorId;
using test::Report;

// The device the tests search for: the test vendor, the default product, and no handle yet, which
// FindDongle is expected to fill in.
DongleDevice Wanted() {
    return {kTestVendorId, kDefaultProductId, kInvalidDeviceHandle};
}

TEST(SimulatedDongle, IsFoundOnlyByItsIdsWhilePlugged) {
    // Judged by the first expectation, InstantDongle(false) starts the dongle unplugged, while
    // InstantDongle() starts it plugged.
    CSimulatedDongle dongle(InstantDongle(false));
    DongleDevice device = Wanted();
    EXPECT_FALSE(dongle.FindDongle(device));
    dongle.Plug();
    // Each pair differs from the wanted ids in one field. Adding 0x10000 to the product id changes
    // only bits above the low 16, so a product comparison cut to 16 bits would wrongly match.
    for (auto [nVendor, nProduct] : {std::pair{kTestVendorId + 1, kDefaultProductId},
                                     std::pair{kTestVendorId, kDefaultProductId + 0x10000}}) {
        DongleDevice other{nVendor, nProduct, kInvalidDeviceHandle};
        EXPECT_FALSE(dongle.FindDongle(other));
        // A failed search must leave the handle invalid rather than half-filled.
        EXPECT_EQ(other.m_hDevice, kInvalidDeviceHandle);
    }
    EXPECT_TRUE(dongle.FindDongle(device));
    EXPECT_NE(device.m_hDevice, kInvalidDeviceHandle);
}

TEST(SimulatedDongle, AnUnpluggedHandleNeverWorksAgain) {
    CSimulatedDongle dongle(InstantDongle());
    DongleDevice device = Wanted();
    ASSERT_TRUE(dongle.FindDongle(device));
    WideText name;
    EXPECT_TRUE(dongle.ReadProductString(device, name));
    EXPECT_EQ(name, u"Test Dongle");

    // After Unplug every call on the old handle fails, and a replug must hand out a different
    // handle while the old one stays refused.
    dongle.Unplug();
    EXPECT_FALSE(dongle.ReadProductString(device, name));
    EXPECT_FALSE(dongle.SendReport(device, Report({2, 0, 1})));
    dongle.Plug();
    DongleDevice again = Wanted();
    ASSERT_TRUE(dongle.FindDongle(again));
    EXPECT_NE(again.m_hDevice, device.m_hDevice);
    EXPECT_FALSE(dongle.SendReport(device, Report({2, 0, 1})));
    EXPECT_TRUE(dongle.SendReport(again, Report({2, 0, 0})));
    // Only the report sent on the new handle is recorded; reports refused on dead handles leave no
    // trace.
    EXPECT_EQ(dongle.SentReports(), std::vector{Report({2, 0, 0})});
}

TEST(SimulatedDongle, FailsExactlyOneNameReadWhenTold) {
    auto options = InstantDongle();
    // This name is 41 units long. The successful read expects the first 25 units, ending in "than
    // t".
    options.productName = u"A name much longer than twenty-five units";
    CSimulatedDongle dongle(options);
    DongleDevice device = Wanted();
    ASSERT_TRUE(dongle.FindDongle(device));
    // The injected failure is one-shot: the failed read leaves the caller's text untouched, and
    // the next read succeeds.
    dongle.FailNextNameRead();
    WideText name = u"kept";
    EXPECT_FALSE(dongle.ReadProductString(device, name));
    EXPECT_EQ(name, u"kept");
    EXPECT_TRUE(dongle.ReadProductString(device, name));
    EXPECT_EQ(name, u"A name much longer than t");
}

TEST(SimulatedDongle, ReadsQueuedReportsInOrderAndLeavesTheEventAloneOtherwise) {
    CSimulatedDongle dongle(InstantDongle());
    DongleDevice device = Wanted();
    ASSERT_TRUE(dongle.FindDongle(device));
    DongleEvent event;
    // The sentinel 99 shows that a read with nothing queued writes nothing into the event.
    event.Command = 99;
    EXPECT_FALSE(dongle.ReadDongleEvent(device, event));
    EXPECT_EQ(event.Command, 99);

    // Judged by the expectations, the second report byte comes back as Command and the third as
    // Payload[0].
    dongle.QueueInputReport(Report({2, 0, 3}));
    dongle.QueueInputReport(Report({2, 2, 1}));
    ASSERT_TRUE(dongle.ReadDongleEvent(device, event));
    EXPECT_EQ(event.Command, 0);
    EXPECT_EQ(event.Payload[0], 3);
    ASSERT_TRUE(dongle.ReadDongleEvent(device, event));
    EXPECT_EQ(event.Command, 2);
    EXPECT_FALSE(dongle.ReadDongleEvent(DongleDevice{}, event));
}

TEST(SimulatedDongle, ATimedReadEndsAsSoonAsAReportIsQueued) {
    auto options = InstantDongle();
    options.readWait = std::chrono::hours(1);  // a missed wake-up shows as a test time-out
    CSimulatedDongle dongle(options);
    DongleDevice device = Wanted();
    ASSERT_TRUE(dongle.FindDongle(device));
    // The report may be queued before or after the read starts waiting. Either way the read must
    // return it without sitting out the hour-long wait.
    std::thread hf([&] { dongle.QueueInputReport(Report({2, 1, HfAnswer})); });
    DongleEvent event;
    EXPECT_TRUE(dongle.ReadDongleEvent(device, event));
    EXPECT_EQ(event.Command, HandsFreeRequest);
    hf.join();
}

// A flood of input waits for the reader, as a real endpoint holds only so many reports: a full
// queue takes the next report once one is read, gives up after its wait when none is, and
// gives up at once when the dongle goes.
TEST(SimulatedDongle, AFullInputQueueHoldsTheSenderBackUntilOneIsRead) {
    auto options = InstantDongle();
    // A queue of three, filled next, so the fourth report has no room.
    options.nInputQueueLength = 3;
    options.inputRoomWait = std::chrono::hours(1);  // only a read or an unplug ends the wait
    CSimulatedDongle dongle(options);
    DongleDevice device = Wanted();
    ASSERT_TRUE(dongle.FindDongle(device));
    for (std::uint8_t n = 0; n < 3; ++n) {
        ASSERT_TRUE(dongle.QueueInputReport(Report({2, 0, n})));
    }
    std::atomic<bool> bQueued{false};
    // The fourth report blocks inside QueueInputReport on this thread. bQueued is atomic because
    // it is written here and read on the test thread.
    std::thread flood([&] { bQueued = dongle.QueueInputReport(Report({2, 0, 3})); });
    // The pause gives the flood thread time to reach its wait. The unchanged count of 3 shows that
    // the report was not slipped in.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(bQueued);
    EXPECT_EQ(dongle.QueuedInputCount(), 3u);
    DongleEvent event;
    // Reading one report makes room, which must let the blocked sender finish; join then waits for
    // it.
    ASSERT_TRUE(dongle.ReadDongleEvent(device, event));
    flood.join();
    EXPECT_TRUE(bQueued);
    for (std::int32_t n = 1; n <= 3; ++n) {  // nothing lost, nothing out of order
        // The first read took payload 0, so the rest must be 1, 2 and then the late 3.
        ASSERT_TRUE(dongle.ReadDongleEvent(device, event));
        EXPECT_EQ(event.Payload[0], n);
    }

    for (std::uint8_t n = 0; n < 3; ++n) {
        ASSERT_TRUE(dongle.QueueInputReport(Report({2, 0, n})));
    }
    std::thread blocked([&] { bQueued = dongle.QueueInputReport(Report({2, 0, 3})); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Unplugging while the sender waits must release it with false.
    dongle.Unplug();
    blocked.join();
    EXPECT_FALSE(bQueued);
}

TEST(SimulatedDongle, AFullInputQueueGivesUpAfterItsWait) {
    auto options = InstantDongle();
    options.nInputQueueLength = 1;
    // With room for one and a 10 ms wait, the second report times out. The dongle stays open and
    // the first report stays queued.
    options.inputRoomWait = std::chrono::milliseconds(10);
    CSimulatedDongle dongle(options);
    DongleDevice device = Wanted();
    ASSERT_TRUE(dongle.FindDongle(device));
    EXPECT_TRUE(dongle.QueueInputReport(Report({2, 0, 1})));
    EXPECT_FALSE(dongle.QueueInputReport(Report({2, 0, 2})));
    EXPECT_TRUE(dongle.IsOpen());
    EXPECT_EQ(dongle.QueuedInputCount(), 1u);
}

TEST(SimulatedDongle, TellsItsListenerOfEveryDeliveredReport) {
    CSimulatedDongle dongle(InstantDongle());
    std::vector<DongleReport> heard;
    // The listener hears each report that SendReport delivers.
    dongle.SetReportListener([&](const DongleReport& report) { heard.push_back(report); });
    DongleDevice device = Wanted();
    // A send before FindDongle fails and is not heard, which is why exactly one report is
    // expected.
    EXPECT_FALSE(dongle.SendReport(device, Report({2, 0, 1})));
    ASSERT_TRUE(dongle.FindDongle(device));
    EXPECT_TRUE(dongle.SendReport(device, Report({2, 0, 1})));
    EXPECT_EQ(heard, std::vector{Report({2, 0, 1})});
}

// A long run, as a soak or a day of scenarios, must not grow the dongle: it keeps the latest
// reports, in order, and drops the oldest.
TEST(SimulatedDongle, KeepsOnlyTheLatestOutputReports) {
    CSimulatedDongle dongle(InstantDongle());
    DongleDevice device = Wanted();
    ASSERT_TRUE(dongle.FindDongle(device));
    // Sending kKeptReports plus 1000 means exactly the first 1000 reports must be dropped.
    const std::size_t nSent = CSimulatedDongle::kKeptReports + 1000;
    for (std::size_t i = 0; i < nSent; ++i) {
        // Byte 3 carries i mod 256 to tell the reports apart. The oldest kept report is number
        // 1000 and the newest is nSent - 1.
        dongle.SendReport(device, Report({2, 3, 0, static_cast<int>(i % 256)}));
    }
    // TakeSentReports hands over the record and empties it, as the final check shows.
    const std::vector<DongleReport> kept = dongle.TakeSentReports();
    ASSERT_EQ(kept.size(), CSimulatedDongle::kKeptReports);
    EXPECT_EQ(kept.front()[3], 1000 % 256);
    EXPECT_EQ(kept.back()[3], (nSent - 1) % 256);
    EXPECT_TRUE(dongle.SentReports().empty());
}

}  // namespace
}  // namespace sonvik
