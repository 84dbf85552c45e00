// The worker on a thread of its own beside threads that click and talk as the panel and the
// hands-free unit would. Run under ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "hid/simulated/simulated_dongle.h"
#include "phone/call_state_machine.h"
#include "poll/poll_fixture.h"
#include "poll/poll_loop.h"
#include "protocol/host_commands.h"
#include "session/sonvik_app.h"
#include "support/catalogue.h"
#include "support/debug_capture.h"
#include "support/null_panel.h"
#include "support/report_builder.h"

namespace sonvik {
namespace {

using test::Report;

// Spins until the condition holds; false after a generous deadline.
template <typename Condition>
bool Eventually(Condition condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

std::size_t CountCommand(const std::vector<DongleReport>& reports, int nCommand) {
    return static_cast<std::size_t>(std::count_if(
        reports.begin(), reports.end(), [&](const DongleReport& r) { return r[1] == nCommand; }));
}

TEST(PollThreads, ClicksFromAnotherThreadAreNeitherRacedNorLost) {
    ResetCallState();
    CSimulatedDongle dongle(test::InstantDongle());
    test::NullPanel panel;
    CSonvikApp app;
    app.m_pDlg = &panel;
    app.m_pTransport = &dongle;
    app.m_nVendorId = test::kTestVendorId;
    app.m_sleep = [](std::chrono::milliseconds) { std::this_thread::yield(); };
    app.m_bRunning = 1;
    std::thread worker([&] { PollLoop(app); });
    ASSERT_TRUE(Eventually([&] { return app.HasDevice(); }));

    constexpr int kClicks = 20000;
    std::thread clicker([&] {
        for (int i = 0; i < kClicks; ++i) {
            panel.m_bRequest.Raise(SendSignal);
            panel.m_bRequest.Raise(ToggleRoam);
        }
    });
    std::thread handsFree([&] {
        for (int i = 0; i < 200; ++i) {
            dongle.QueueInputReport(Report({2, 1, HfListCurrentCalls}));
            std::this_thread::yield();
        }
    });
    clicker.join();
    handsFree.join();

    // A click after the others is carried out; by then every earlier click has been too.
    panel.m_bRequest.Raise(SendBattery);
    ASSERT_TRUE(Eventually([&] { return CountCommand(dongle.SentReports(), BatteryLevel) == 2; }));
    EXPECT_FALSE(panel.m_bRequest.IsRaised(SendSignal));
    EXPECT_FALSE(panel.m_bRequest.IsRaised(ToggleRoam));

    // The leaving report goes out from this thread while the worker still runs.
    EXPECT_TRUE(SendHostPresence(dongle, app.GetDevice(), false));
    app.m_bRunning = 0;
    worker.join();

    const auto sent = dongle.SentReports();
    const std::size_t nSignals = CountCommand(sent, SignalStrength);
    EXPECT_GE(nSignals, 2u);  // the synchronisation's and at least one click's
    EXPECT_LE(nSignals, static_cast<std::size_t>(kClicks) + 1);
    // Unordered with the worker's last reports, but delivered whole, as is everything else.
    EXPECT_NE(std::find(sent.begin(), sent.end(), Report({2, 0, 0})), sent.end());
    EXPECT_TRUE(std::all_of(sent.begin(), sent.end(), test::IsCatalogueReport));
    EXPECT_EQ(CountCommand(sent, RequestAccepted), 200u - dongle.QueuedInputCount());
    ResetCallState();
}

TEST(PollThreads, StopsWithinACycleWhileSearching) {
    CSimulatedDongle dongle(test::InstantDongle(false));
    test::NullPanel panel;
    CSonvikApp app;
    app.m_pDlg = &panel;
    app.m_pTransport = &dongle;
    app.m_sleep = [](std::chrono::milliseconds) { std::this_thread::yield(); };
    app.m_bRunning = 1;
    std::thread worker([&] { PollLoop(app); });
    for (int i = 0; i < 1000; ++i) {
        panel.m_bRequest.Raise(EnterDut);
    }
    app.m_bRunning = 0;
    worker.join();
    EXPECT_TRUE(dongle.SentReports().empty());
}

// A raised flag ends the worker's wait for an input report: the request goes out long before a
// silent dongle's read would have ended, and the read cut short is not reported as a failure.
TEST(PollThreads, ARaisedFlagEndsTheReadsWaitAndIsCarriedOutAtOnce) {
    ResetCallState();
    CSimulatedDongle::Options options = test::InstantDongle();
    options.readWait = std::chrono::seconds(60);
    CSimulatedDongle dongle(options);
    test::NullPanel panel;
    CSonvikApp app;
    app.m_pDlg = &panel;
    app.m_pTransport = &dongle;
    app.m_nVendorId = test::kTestVendorId;
    test::DebugCapture capture;
    panel.GetRequestFlags().SetWakeTarget(&dongle);

    std::atomic<bool> bCycled{false};
    std::thread worker([&] {
        RunPollCycle(app);  // opens the dongle, then waits for a report
        bCycled = true;
    });
    ASSERT_TRUE(Eventually([&] { return dongle.SentReports().size() >= 9; }));
    panel.GetRequestFlags().Raise(TransferAudio);
    const bool bEnded = Eventually([&] { return bCycled.load(); });
    if (!bEnded) {
        dongle.WakeRead();  // the wake was lost: let the worker go before failing
    }
    worker.join();
    EXPECT_TRUE(bEnded);
    EXPECT_EQ(dongle.SentReports().back(), Report({2, 5, 1}));
    EXPECT_EQ(capture.Text().find("USB report not read"), std::string::npos);
    panel.GetRequestFlags().SetWakeTarget(nullptr);
    ResetCallState();
}

}  // namespace
}  // namespace sonvik
