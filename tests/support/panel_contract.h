#pragma once

// The panel's contract, run against every panel binding: a binding's test instantiates
//   INSTANTIATE_TYPED_TEST_SUITE_P(Qt, PanelContract, qt::CSonvikDlg);
// with its dialog class, which is both the application's panel and the operator's side of it.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "common/string_table.h"
#include "panel/console_panel.h"
#include "panel/panel_layout.h"
#include "panel/panel_window.h"
#include "phone/call_state_machine.h"
#include "poll/request_actions.h"
#include "support/caption_clicks.h"
#include "support/panel_expectations.h"
#include "support/recording_transport.h"
#include "support/report_builder.h"

namespace sonvik::test {

// Runs the panel modally on this thread, as the application does, and script on a second one
// in the worker's place once the window is up; the window is closed after the script.
template <typename Dialog>
void RunWithWindow(Dialog& dlg, const std::function<void()>& script) {
    std::thread worker([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // A label's text is there from the first moment the window exists.
        while (dlg.GetControlText(IDC_USB_NAME_LABEL).empty() &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        script();
        dlg.CloseWindow();
    });
    static_cast<IDialogPanel&>(dlg).DoModal();
    dlg.WaitForWorker(worker);
}

// The control the operator knows by this caption: a button or box showing it, or the control
// a label showing it stands beside. 0 when no control, or more than one, shows it.
inline int FindControlByCaption(IConsolePanel& operatorSide, std::u16string_view caption) {
    const auto controls = GetPanelControls();
    int nFound = 0;
    for (std::size_t i = 0; i < controls.size(); ++i) {
        if (operatorSide.GetControlText(controls[i].nId) != caption) {
            continue;
        }
        const bool bLabel = controls[i].nKind == STATIC_TEXT && i + 1 < controls.size();
        if (nFound != 0) {
            return 0;
        }
        nFound = bLabel ? controls[i + 1].nId : controls[i].nId;
    }
    return nFound;
}

inline std::vector<DongleReport> Reports(std::initializer_list<std::initializer_list<int>> list) {
    std::vector<DongleReport> reports;
    for (const auto& leading : list) {
        reports.push_back(Report(leading));
    }
    return reports;
}

template <typename Dialog>
class PanelContract : public ::testing::Test {
  protected:
    void SetUp() override { ResetCallState(); }
    void TearDown() override { ResetCallState(); }

    // One poll cycle's worth of requests, carried out from the worker's thread.
    std::vector<DongleReport> CarryOut() {
        RecordingTransport transport;
        CarryOutRequests(transport, m_dlg, DongleDevice{});
        return transport.m_sent;
    }

    Dialog m_dlg;
};

TYPED_TEST_SUITE_P(PanelContract);

TYPED_TEST_P(PanelContract, WithoutAWindowEveryOperationIsHarmless) {
    auto& dlg = this->m_dlg;
    const auto expectHarmless = [&] {
        ExpectNoWindowAnswers(dlg);
        EXPECT_FALSE(dlg.ClickControl(IDC_INCOMING_CALL));
        EXPECT_FALSE(dlg.SetControlText(IDC_SIGNAL, u"3"));
        EXPECT_FALSE(dlg.SetCheck(IDC_ROAM, true));
        EXPECT_EQ(dlg.GetControlText(IDC_USB_NAME_LABEL), u"");
        EXPECT_FALSE(dlg.CloseWindow());
    };
    expectHarmless();
    std::thread other(expectHarmless);
    other.join();
    RunWithWindow(dlg, [] {});
    expectHarmless();
    EXPECT_FALSE(dlg.GetRequestFlags().IsRaised(PlaceIncomingCall));
}

// The worker may be part-way through a synchronisation when the window closes: what it reads
// then is what the panel last showed, never the zeros of a window that is gone.
TYPED_TEST_P(PanelContract, AfterTheWindowClosesTheWorkerReadsWhatThePanelLastShowed) {
    auto& dlg = this->m_dlg;
    const auto readAll = [&] {
        return std::tuple(dlg.GetSignalStrength(), dlg.GetBatteryLevel(),
                          dlg.GetMemoryDialLocation(), dlg.GetNetworkOperator(),
                          dlg.IsNetworkAvailable(), dlg.IsRoaming(), dlg.IsLastDialEnabled());
    };
    decltype(readAll()) shown;
    RunWithWindow(dlg, [&] {
        ASSERT_TRUE(dlg.SetControlText(IDC_BATTERY, u"3"));
        ASSERT_TRUE(dlg.SetControlText(IDC_OPERATOR, u"Nordtel"));
        ASSERT_TRUE(dlg.SetCheck(IDC_ROAM, true));
        shown = readAll();
    });
    EXPECT_EQ(shown, std::tuple(5u, 3u, 1u, u"Nordtel", true, true, true));
    EXPECT_EQ(readAll(), shown);
    std::thread worker([&] { EXPECT_EQ(readAll(), shown); });
    worker.join();
}

TYPED_TEST_P(PanelContract, TheWindowStartsWithItsTextsNumbersAndChecksAndNoRequest) {
    auto& dlg = this->m_dlg;
    dlg.GetRequestFlags().Raise(EndCall);
    RunWithWindow(dlg, [&] {
        for (const ControlItem& item : GetPanelControls()) {
            if (item.nKind == NUMBER_EDIT) {
                continue;  // the numbers below
            }
            const std::u16string expected =
                item.nStringId != 0 ? LoadStringText(item.nStringId) : item.pszTemplateText;
            EXPECT_EQ(dlg.GetControlText(item.nId), expected) << item.nId;
        }
        EXPECT_EQ(dlg.GetSignalStrength(), 5u);
        EXPECT_EQ(dlg.GetBatteryLevel(), 5u);
        EXPECT_EQ(dlg.GetMemoryDialLocation(), 1u);
        EXPECT_TRUE(dlg.IsNetworkAvailable());
        EXPECT_FALSE(dlg.IsRoaming());
        EXPECT_TRUE(dlg.IsLastDialEnabled());
        EXPECT_FALSE(dlg.IsVoiceRecognitionEnabled());
        EXPECT_FALSE(dlg.GetRequestFlags().IsRaised(EndCall));
    });
}

TYPED_TEST_P(PanelContract, TheWorkersOperationsReachTheControls) {
    auto& dlg = this->m_dlg;
    RunWithWindow(dlg, [&] {
        dlg.SetUsbNameText(u"PELKO");
        dlg.SetDongleStateText(u"Connected");
        dlg.SetCallStateText(u"Held Call");
        dlg.SetAudioStateText(u"Disconnected");
        EXPECT_EQ(dlg.GetControlText(IDC_USB_NAME), u"PELKO");
        EXPECT_EQ(dlg.GetControlText(IDC_DONGLE_STATE), u"Connected");
        EXPECT_EQ(dlg.GetControlText(IDC_CALL_STATE), u"Held Call");
        EXPECT_EQ(dlg.GetControlText(IDC_AUDIO_STATE), u"Disconnected");

        const struct {
            std::u16string text;
            std::uint32_t nExpected;
        } numbers[] = {{u"", 0},           {u"17", 17}, {u"4294967295", 4294967295u},
                       {u"4294967296", 0}, {u"12a", 0}, {std::u16string(300, u' ') + u"3", 3}};
        for (const auto& number : numbers) {
            ASSERT_TRUE(dlg.SetControlText(IDC_BATTERY, number.text));
            EXPECT_EQ(dlg.GetBatteryLevel(), number.nExpected) << number.text.size();
        }
        ASSERT_TRUE(dlg.SetControlText(IDC_OPERATOR, u"ABCDEFGHIJKL"));
        EXPECT_EQ(dlg.GetNetworkOperator(), u"ABCDEFGHI");
        ASSERT_TRUE(dlg.SetCheck(IDC_ROAM, true));
        EXPECT_TRUE(dlg.IsRoaming());
        ASSERT_TRUE(dlg.SetCheck(IDC_LAST_DIAL, false));
        EXPECT_FALSE(dlg.IsLastDialEnabled());

        dlg.SetVoiceRecognitionCheck(true);
        EXPECT_TRUE(dlg.IsVoiceRecognitionEnabled());
        dlg.SetVoiceRecognitionCheck(false);
        EXPECT_FALSE(dlg.IsVoiceRecognitionEnabled());
        EXPECT_EQ(this->CarryOut(), std::vector<DongleReport>());  // set from code: no request
    });
}

TYPED_TEST_P(PanelContract, EachControlClickedByItsCaptionSendsItsReport) {
    auto& dlg = this->m_dlg;
    RunWithWindow(dlg, [&] {
        for (const CaptionClick& click : kCaptionClicks) {
            const std::u16string caption = click.pszCaption;
            SCOPED_TRACE(std::string(caption.begin(), caption.end()));
            const int nControl = FindControlByCaption(dlg, caption);
            ASSERT_NE(nControl, 0);
            g_nCallState = click.nFrom;
            ASSERT_TRUE(dlg.ClickControl(nControl));
            EXPECT_EQ(this->CarryOut(), Reports({click.report}));
        }
    });
}

TYPED_TEST_P(PanelContract, EveryControlClickedBeforeOneCycleIsCarriedOutInRequestOrder) {
    auto& dlg = this->m_dlg;
    RunWithWindow(dlg, [&] {
        // Clicked last to first, so that only the carrying out can put them in order.
        for (auto it = std::rbegin(kCaptionClicks); it != std::rend(kCaptionClicks); ++it) {
            ASSERT_TRUE(dlg.ClickControl(FindControlByCaption(dlg, it->pszCaption)));
        }
        std::vector<DongleReport> expected;
        for (const auto& report : kAllClickedReports) {
            expected.push_back(Report(report));
        }
        EXPECT_EQ(this->CarryOut(), expected);
    });
}

// What the operator's side reaches, as a mouse and keyboard would: texts only in fields, checks
// only on boxes, clicks only on buttons and boxes; an ID the window does not have reaches
// nothing.
TYPED_TEST_P(PanelContract, EachControlTakesOnlyWhatItsKindTakes) {
    auto& dlg = this->m_dlg;
    RunWithWindow(dlg, [&] {
        EXPECT_FALSE(dlg.SetControlText(IDC_USB_NAME_LABEL, u"label"));  // a label
        EXPECT_FALSE(dlg.SetControlText(IDC_INCOMING_CALL, u"button"));
        EXPECT_FALSE(dlg.SetControlText(9999, u"nothing"));
        EXPECT_TRUE(dlg.SetControlText(IDC_CALL_STATE, u"read-only, yet typed into by code"));
        EXPECT_FALSE(dlg.SetCheck(IDC_SIGNAL, true));
        EXPECT_FALSE(dlg.SetCheck(IDC_INCOMING_CALL, true));
        EXPECT_FALSE(dlg.ClickControl(IDC_USB_NAME));
        EXPECT_FALSE(dlg.ClickControl(IDC_USB_NAME_LABEL));
        EXPECT_FALSE(dlg.ClickControl(IDC_DETAILS_GROUP));  // a group box
        EXPECT_FALSE(dlg.ClickControl(9999));
        EXPECT_EQ(dlg.GetControlText(9999), u"");
        EXPECT_EQ(dlg.GetControlText(IDC_END_CALL), u"End Call");  // the template's text
        EXPECT_TRUE(dlg.ClickControl(IDC_LAST_DIAL));              // a box that raises no request
        EXPECT_FALSE(dlg.IsLastDialEnabled());
        EXPECT_EQ(this->CarryOut(), std::vector<DongleReport>());
    });
}

// The title names the dongle chosen with --device, one found before the window opened, and one
// found while it is open.
TYPED_TEST_P(PanelContract, TheTitleNamesTheDongleWhenTheWindowOpensAndWhenItChanges) {
    auto& dlg = this->m_dlg;
    const WideText title = LoadStringText(IDS_WINDOW_TITLE);
    RunWithWindow(dlg, [&] { EXPECT_EQ(dlg.GetWindowTitle(), title); });
    dlg.m_chosenDevice = "AAA111";
    RunWithWindow(dlg, [&] { EXPECT_EQ(dlg.GetWindowTitle(), title + u" - AAA111"); });
    dlg.SetWindowTitle(title + u" - BBB222");
    RunWithWindow(dlg, [&] {
        EXPECT_EQ(dlg.GetWindowTitle(), title + u" - BBB222");
        dlg.SetWindowTitle(title + u" - CCC333");
        EXPECT_EQ(dlg.GetWindowTitle(), title + u" - CCC333");
    });
    EXPECT_EQ(dlg.GetWindowTitle(), u"");
}

REGISTER_TYPED_TEST_SUITE_P(PanelContract, WithoutAWindowEveryOperationIsHarmless,
                            AfterTheWindowClosesTheWorkerReadsWhatThePanelLastShowed,
                            TheWindowStartsWithItsTextsNumbersAndChecksAndNoRequest,
                            TheWorkersOperationsReachTheControls,
                            EachControlClickedByItsCaptionSendsItsReport,
                            EveryControlClickedBeforeOneCycleIsCarriedOutInRequestOrder,
                            EachControlTakesOnlyWhatItsKindTakes,
                            TheTitleNamesTheDongleWhenTheWindowOpensAndWhenItChanges);

}  // namespace sonvik::test
