#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "hid/simulated/simulated_dongle.h"
#include "phone/call_state_machine.h"
#include "poll/poll_fixture.h"
#include "protocol/report_description.h"
#include "session/sonvik_app.h"
#include "support/debug_capture.h"
#include "support/headless_panel.h"
#include "support/null_panel.h"
#include "support/recording_transport.h"
#include "support/report_builder.h"

namespace sonvik {
namespace {

using test::Report;

// A modal run that ends as soon as its condition holds, as an operator closing the window. It
// counts the worker's panel operations that come after the session was declared over: once
// RunModalSession has returned, nothing may reach the panel, which the caller then destroys.
class ScriptedDialog : public test::NullPanel {
  public:
    explicit ScriptedDialog(std::function<bool()> closeWhen) : m_closeWhen(std::move(closeWhen)) {}
    void DoModal() override {
        if (m_onWindowOpened) {
            m_onWindowOpened();
        }
        while (!m_closeWhen()) {
            std::this_thread::yield();
        }
    }
    void ShowCallState(CallState) override {
        if (m_bSessionOver) {
            ++m_nCallsAfterSession;
        }
    }

    std::atomic<bool> m_bSessionOver{false};
    std::atomic<int> m_nCallsAfterSession{0};

  private:
    std::function<bool()> m_closeWhen;
};

// Runs the session, declares it over, and gives a worker that was left running the time of
// many cycles to show itself.
void RunSessionToItsEnd(CSonvikApp& app, ScriptedDialog& dlg) {
    EXPECT_TRUE(RunModalSession(app, dlg));
    dlg.m_bSessionOver = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(dlg.m_nCallsAfterSession, 0);
    EXPECT_FALSE(app.m_hWorkerThread.joinable());
    EXPECT_EQ(app.m_pDlg.load(), nullptr);
}

TEST(ModalSession, LeavingReportReachesAnOpenDongleBeforeTheWorkerIsStopped) {
    ResetCallState();
    test::DebugCapture capture;
    CSimulatedDongle dongle(test::InstantDongle());
    std::atomic<int> nRunningAtLeave{-1};
    {
        CSonvikApp app;
        app.m_nVendorId = test::kTestVendorId;
        app.m_pTransport = &dongle;
        dongle.SetReportListener([&](const DongleReport& report) {
            if (report == Report({2, 0, 0})) {
                nRunningAtLeave = app.m_bRunning.load();
            }
        });
        ScriptedDialog dlg([&] { return dongle.SentReports().size() >= 9; });
        RunSessionToItsEnd(app, dlg);
        EXPECT_TRUE(dongle.IsOpen());  // closed at exit, not before
    }
    EXPECT_EQ(nRunningAtLeave, 1);
    EXPECT_FALSE(dongle.IsOpen());
    const std::string text = capture.Text();
    EXPECT_EQ(text.find("Exit application\n"), text.rfind("Exit application\n"));
    EXPECT_NE(text.find("Exit application\n"), std::string::npos);
    EXPECT_EQ(text.substr(text.size() - 17), "Exit application\n");
}

// With no dongle the worker searches until the window closes; the leaving report is tried
// on no dongle and refused, and the program ends as usual.
TEST(ModalSession, WithNoDongleTheProgramEndsNormally) {
    test::DebugCapture capture;
    test::RecordingTransport transport;  // finds no dongle
    transport.m_bDeliver = false;
    std::atomic<int> nSearches{0};
    {
        CSonvikApp app;
        app.m_pTransport = &transport;
        app.m_sleep = [&](std::chrono::milliseconds pause) {
            EXPECT_EQ(pause, std::chrono::milliseconds(250));
            ++nSearches;
        };
        ScriptedDialog dlg([&] { return nSearches.load() >= 2; });
        RunSessionToItsEnd(app, dlg);
    }
    EXPECT_GE(nSearches, 2);
    ASSERT_EQ(transport.m_sent, std::vector<DongleReport>{Report({2, 0, 0})});
    EXPECT_EQ(transport.m_devices[0].m_hDevice, kInvalidDeviceHandle);
    EXPECT_EQ(capture.Text(), "Exit application\n");
}

// The first synchronisation tells the dongle what the window shows at start-up, even when the
// window takes its time to open: the worker waits for it.
TEST(ModalSession, TheFirstSynchronisationCarriesThePanelsStartUpValues) {
    struct SlowToOpen : test::HeadlessPanel {
        void DoModal() override {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            HeadlessPanel::DoModal();
        }
    };
    ResetCallState();
    CSimulatedDongle dongle(test::InstantDongle());
    CSonvikApp app;
    app.m_nVendorId = test::kTestVendorId;
    app.m_pTransport = &dongle;
    SlowToOpen dlg;
    std::thread closer([&] {
        while (app.m_nSynchronisations.load() == 0) {
            std::this_thread::yield();
        }
        while (!dlg.CloseWindow()) {
            std::this_thread::yield();
        }
    });
    RunModalSession(app, dlg);
    closer.join();
    const auto sent = dongle.SentReports();
    for (const DongleReport& expected :
         {Report({2, 3, 0, 5}), Report({2, 4, 0, 5}), Report({2, 6, 1, 1})}) {
        EXPECT_NE(std::find(sent.begin(), sent.end(), expected), sent.end())
            << FormatReportBytes(expected);
    }
}

// A window that cannot open (no display) ends the session at once: it says so, and no worker
// ever ran, so the dongle heard nothing but the leaving report.
TEST(ModalSession, AWindowThatNeverOpensIsReported) {
    struct NeverOpens : test::NullPanel {
        void DoModal() override {}
    };
    CSimulatedDongle dongle(test::InstantDongle());
    CSonvikApp app;
    app.m_nVendorId = test::kTestVendorId;
    app.m_pTransport = &dongle;
    NeverOpens dlg;
    EXPECT_FALSE(RunModalSession(app, dlg));
    EXPECT_EQ(app.m_nSynchronisations.load(), 0);
}

// Closing the window must not wait out the worker's read of a silent dongle: with a 60 s read,
// the session would last a minute.
TEST(ModalSession, ClosingWakesTheWorkersReadAndWritesNoReadFailure) {
    test::DebugCapture capture;
    CSimulatedDongle::Options options = test::InstantDongle();
    options.readWait = std::chrono::seconds(60);
    CSimulatedDongle dongle(options);
    CSonvikApp app;
    app.m_nVendorId = test::kTestVendorId;
    app.m_pTransport = &dongle;
    const auto start = std::chrono::steady_clock::now();
    {
        // Closed once the worker is in its read: the synchronisation is sent.
        ScriptedDialog dlg([&] { return app.m_nSynchronisations.load() > 0; });
        RunModalSession(app, dlg);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    EXPECT_EQ(capture.Text().find("USB report not read"), std::string::npos);
}

// Windows side by side: with more than one dongle present, the title names the one this window
// opened; with one, the title stays as every single-dongle user knows it.
TEST(DongleTitle, NamesTheDongleOnlyWhenMoreThanOneMatches) {
    test::RecordingTransport transport;
    const DongleDevice device{test::kTestVendorId, kDefaultProductId, 3};
    transport.m_path = "/dev/hidraw5";
    const DongleListing mine{"/dev/hidraw5", 0x0A12, 0x1004, "PELKO", "00C3D4", "1-4", false};
    const DongleListing other{"/dev/hidraw3", 0x0A12, 0x1004, "PELKO", "00A1B2", "1-2", true};
    const std::u16string kTitle = u"USB Dongle PELKO 2.5 Host Application";

    transport.m_listed = {mine};
    EXPECT_FALSE(TitleNamingDongle(transport, device));
    transport.m_listed = {other, mine};
    EXPECT_EQ(TitleNamingDongle(transport, device), kTitle + u" - 00C3D4");
    transport.m_listed[1].serialNumber.clear();
    EXPECT_EQ(TitleNamingDongle(transport, device), kTitle + u" - 1-4");
    transport.m_listed[1].location.clear();
    EXPECT_EQ(TitleNamingDongle(transport, device), kTitle + u" - /dev/hidraw5");
    transport.m_path = "/dev/hidraw9";  // gone meanwhile
    EXPECT_FALSE(TitleNamingDongle(transport, device));
}

// The title is set from the worker once the dongle is opened and synchronised, here beside a
// second dongle that another instance holds; alone, the dongle leaves the title be.
TEST(DongleTitle, TheSessionRetitlesTheWindowWhenTheDongleIsFound) {
    struct TitledDialog : ScriptedDialog {
        using ScriptedDialog::ScriptedDialog;
        void SetWindowTitle(const WideText& title) override { m_titles.push_back(title); }
        std::vector<WideText> m_titles;
    };
    struct DongleBesideAnother : CSimulatedDongle {
        using CSimulatedDongle::CSimulatedDongle;
        bool bAlone = false;
        std::vector<DongleListing> ListDongles(std::uint32_t nVendorId,
                                               std::uint32_t nProductId) override {
            auto dongles = CSimulatedDongle::ListDongles(nVendorId, nProductId);
            if (!bAlone) {
                dongles.push_back({"/dev/hidraw3", nVendorId, nProductId, "", "00A1B2", "", true});
            }
            return dongles;
        }
    };
    for (const bool bAlone : {false, true}) {
        ResetCallState();
        DongleBesideAnother dongle(test::InstantDongle());
        dongle.bAlone = bAlone;
        CSonvikApp app;
        app.m_nVendorId = test::kTestVendorId;
        app.m_pTransport = &dongle;
        TitledDialog dlg([&] { return app.m_nSynchronisations.load() > 0; });
        RunModalSession(app, dlg);
        const std::vector<WideText> expected =
            bAlone ? std::vector<WideText>{}
                   : std::vector<WideText>{u"USB Dongle PELKO 2.5 Host Application - SIMULATED"};
        EXPECT_EQ(dlg.m_titles, expected) << bAlone;
        EXPECT_FALSE(app.m_onDongleFound);
    }
}

}  // namespace
}  // namespace sonvik
