/*
 * Typed gtest suite that checks a panel binding's traffic log pane against a real CTrafficLog and
 * the FakeWindowActions below. Each test builds a fresh fixture, which hands the log and the fake
 * to the dialog, then opens the window through RunWithWindow. The script feeds reports and notes
 * into the log from its own thread and polls GetLogLines until the expected lines appear. Log
 * buttons are pressed through DoLogAction, and their effect is read back from the fake's fields
 * and from the dialog's control texts and enabled states.
 */
#pragma once

// The window's log, run against every panel binding: a binding's test instantiates
//   INSTANTIATE_TYPED_TEST_SUITE_P(Qt, LogContract, qt::CSonvikDlg);
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "panel/log_pane.h"
#include "panel/panel_window.h"
#include "session/trace_writer.h"
#include "support/panel_contract.h"
#include "support/report_builder.h"

namespace sonvik::test {

// The program's side of the log's buttons, as a test sees it.
class FakeWindowActions : public IWindowActions {
  public:
    // Keeps the path and a copy of the entries the window hands over, so a test can check what a
    // save would write; the empty return is read as success.
    std::string SaveLog(const std::string& path,
                        const std::vector<TrafficEntry>& entries) override {
        savedPath = path;
        savedEntries = entries;
        return {};
    }
    std::string StartRecording(const std::string& path) override {
        recording = path;
        return {};
    }
    void StopRecording() override { recording.reset(); }
    std::optional<std::string> RecordingPath() override { return recording; }
    std::string StartSessionRecording(const std::string& path) override {
        session = path;
        return {};
    }
    // Clears the session path before returning a failure text, so the session test sees both the
    // stopped state and the error that the window passes back as the action's result.
    std::string StopSessionRecording() override {
        session.reset();
        return "the disk is full";  // shown by the window as the action's failure
    }
    std::optional<std::string> SessionRecordingPath() override { return session; }
    std::string RunScenarios(const std::vector<std::string>& paths) override {
        runPaths = paths;
        bRunning = true;
        return {};
    }
    void StopRun() override { bRunning = false; }
    bool IsRunning() override { return bRunning; }
    std::optional<bool> LoadLogHidden() override { return storedHidden; }
    void SaveLogHidden(bool bHidden) override { storedHidden = bHidden; }

    std::string savedPath;
    std::vector<TrafficEntry> savedEntries;
    std::optional<std::string> recording;
    std::optional<std::string> session;
    std::vector<std::string> runPaths;
    // Atomic because the script thread clears it to end a run while the dialog may read it through
    // IsRunning from another thread.
    std::atomic<bool> bRunning{false};
    // Unset means nothing was kept, which the toggle test expects the window to show as a visible
    // log.
    std::optional<bool> storedHidden;
};

// The lines the log shows once they satisfy done, or what it shows after 10 s.
inline std::vector<std::string> WaitForLog(
    IDialogPanel& dlg, const std::function<bool(const std::vector<std::string>&)>& done) {
    // Polls every 2 ms until done holds or 10 s pass; a timeout returns the last lines read
    // instead of failing, so the caller's assertions show what was on screen.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<std::string> lines = dlg.GetLogLines();
    while (!done(lines) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        lines = dlg.GetLogLines();
    }
    return lines;
}

// More lines than nCount also end the wait, which is why callers assert the exact size afterwards.
inline std::vector<std::string> WaitForLogLines(IDialogPanel& dlg, std::size_t nCount) {
    return WaitForLog(dlg, [nCount](const auto& lines) { return lines.size() >= nCount; });
}

// The trace's lines with their times taken off: "out 02 ...  # meaning".
inline std::vector<std::string> Untimed(const std::vector<std::string>& lines,
                                        std::size_t nMarkLength) {
    // Drops the first nMarkLength characters (the log's two-character direction mark, 0 for trace
    // lines), then a leading time such as "12.345 ", so lines stamped by different clocks compare
    // equal.
    static const std::regex time(R"(^\d+\.\d{3} )");
    std::vector<std::string> untimed;
    for (const std::string& line : lines) {
        untimed.push_back(std::regex_replace(line.substr(nMarkLength), time, ""));
    }
    return untimed;
}

template <typename Dialog>
class LogContract : public ::testing::Test {
  protected:
    // Wires the log and the fake in before any test opens the window; both are declared before
    // m_dlg, so they are built before it and destroyed after it.
    LogContract() {
        m_dlg.m_pTrafficLog = &m_log;
        m_dlg.m_pWindowActions = &m_actions;
    }

    // The log takes its own start time, separate from any trace writer's, which is why lines are
    // compared without their times.
    CTrafficLog m_log{std::chrono::steady_clock::now()};
    FakeWindowActions m_actions;
    Dialog m_dlg;
};

TYPED_TEST_SUITE_P(LogContract);

// Every line the trace writer produces for these four events must appear in the log in the same
// order and with the same text once times are removed. Outgoing lines are marked "> ", incoming
// lines "< ", and lines without a direction two spaces.
TYPED_TEST_P(LogContract, ReportsAndNotesShowAsTheTraceWritesThemMarkedByDirection) {
    auto& dlg = this->m_dlg;
    std::string trace;
    CTraceWriter writer(trace, std::chrono::steady_clock::now());
    CTraceFanOut both;
    both.Add(writer);
    both.Add(this->m_log);
    RunWithWindow(dlg, [&] {
        both.OnOutputReport(Report({0x02, 0x02, 0x01, 0x81, 0x03, 0x22, 0x31, 0x22}), true);
        both.OnInputReport(Report({0x02, 0x01, 0x00}));
        both.OnNote("dongle given up\n");
        both.OnOutputReport(Report({0x02, 0x08, 0x02}), false);
        const std::vector<std::string> lines = WaitForLogLines(dlg, 5);
        ASSERT_EQ(lines.size(), 5u);
        std::vector<std::string> traced;
        // Cuts the trace at each newline; text after the last newline would be left out.
        for (std::size_t nEnd = 0, nStart = 0; (nEnd = trace.find('\n', nStart)) != trace.npos;
             nStart = nEnd + 1) {
            traced.push_back(trace.substr(nStart, nEnd - nStart));
        }
        EXPECT_EQ(Untimed(lines, 2), Untimed(traced, 0));
        const std::vector<std::string> marks{"> ", "< ", "  ", "> ", "  "};
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].substr(0, 2), marks[i]) << lines[i];
        }
    });
}

// 10,001 notes overflow a 10,000-line store by one, so the first shown line is the dropped count
// and the notes start at "n 2". Two more notes raise the count to 3 and the first note shown
// becomes "n 4", while the shown total stays 10,001.
TYPED_TEST_P(LogContract, ItHoldsTheNewestTenThousandLinesAndSaysHowManyWent) {
    auto& dlg = this->m_dlg;
    RunWithWindow(dlg, [&] {
        for (int i = 1; i <= 10'001; ++i) {
            this->m_log.OnNote("n " + std::to_string(i));
        }
        std::vector<std::string> lines = WaitForLogLines(dlg, 10'001);
        ASSERT_EQ(lines.size(), 10'001u);
        EXPECT_EQ(lines.front(), "  ... 1 earlier line dropped");
        EXPECT_TRUE(lines[1].ends_with(" note n 2")) << lines[1];
        EXPECT_TRUE(lines.back().ends_with(" note n 10001")) << lines.back();
        this->m_log.OnNote("n 10002");
        this->m_log.OnNote("n 10003");
        // Waits on the last line instead of the count, since the count is already 10,001 before
        // the two new notes show.
        lines = WaitForLog(dlg, [](const auto& shown) {
            return !shown.empty() && shown.back().ends_with(" note n 10003");
        });
        ASSERT_EQ(lines.size(), 10'001u);
        EXPECT_EQ(lines.front(), "  ... 3 earlier lines dropped");
        EXPECT_TRUE(lines[1].ends_with(" note n 4")) << lines[1];

        // Clearing empties the view at once and resets the dropped count: the next note is then
        // the only line, with no count line before it.
        EXPECT_EQ(dlg.DoLogAction(LogAction::ClearLog, {}), "");
        EXPECT_EQ(dlg.GetLogLines(), std::vector<std::string>());
        this->m_log.OnNote("after");
        lines = WaitForLogLines(dlg, 1);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].ends_with(" note after"));
    });
}

TYPED_TEST_P(LogContract, SaveAndBothRecordingsHandTheProgramTheirFiles) {
    auto& dlg = this->m_dlg;
    auto& actions = this->m_actions;
    RunWithWindow(dlg, [&] {
        this->m_log.OnOutputReport(Report({0x02, 0x03, 0x00, 0x05}), true);
        this->m_log.OnInputReport(Report({0x02, 0x00, 0x04}));
        WaitForLogLines(dlg, 2);
        // A save without a path reports that no file was chosen.
        EXPECT_EQ(dlg.DoLogAction(LogAction::SaveLog, {}), "no file was chosen");
        EXPECT_EQ(dlg.DoLogAction(LogAction::SaveLog, {"log.pcapng"}), "");
        EXPECT_EQ(actions.savedPath, "log.pcapng");
        ASSERT_EQ(actions.savedEntries.size(), 2u);
        EXPECT_EQ(actions.savedEntries[0].kind, TrafficKind::Out);
        EXPECT_EQ(actions.savedEntries[1].report, Report({0x02, 0x00, 0x04}));

        // Buttons are found by position in kLogPaneButtons: 1 is the trace button, 2 the session
        // button, 3 the run button and 5 the hide/show toggle, as the captions checked in these
        // tests show.
        const int nRecord = kLogPaneButtons[1].nId;
        EXPECT_EQ(dlg.GetControlText(nRecord), u"Record trace\u2026");
        EXPECT_EQ(dlg.DoLogAction(LogAction::RecordTrace, {"run.trace"}), "");
        EXPECT_EQ(actions.recording, "run.trace");
        EXPECT_EQ(dlg.GetControlText(nRecord), u"Stop trace");
        EXPECT_EQ(dlg.GetControlText(IDC_LOG_STATUS), u"Recording the trace to run.trace");
        // RecordTrace toggles: while a recording runs, pressing it without a path stops it, and
        // the caption and status line go back to their start.
        EXPECT_EQ(dlg.DoLogAction(LogAction::RecordTrace, {}), "");
        EXPECT_EQ(actions.recording, std::nullopt);
        EXPECT_EQ(dlg.GetControlText(nRecord), u"Record trace\u2026");
        EXPECT_EQ(dlg.GetControlText(IDC_LOG_STATUS), u"");

        const int nSession = kLogPaneButtons[2].nId;
        EXPECT_EQ(dlg.GetControlText(nSession), u"Record\u2026");
        EXPECT_EQ(dlg.DoLogAction(LogAction::RecordSession, {}), "no file was chosen");
        EXPECT_EQ(dlg.DoLogAction(LogAction::RecordSession, {"call.txt"}), "");
        EXPECT_EQ(actions.session, "call.txt");
        EXPECT_EQ(dlg.GetControlText(nSession), u"Stop recording");
        EXPECT_EQ(dlg.GetControlText(IDC_LOG_STATUS), u"Recording the session to call.txt");
        // Stopping the session returns the fake's failure text, yet the button still goes back to
        // its start caption.
        EXPECT_EQ(dlg.DoLogAction(LogAction::RecordSession, {}), "the disk is full");
        EXPECT_EQ(actions.session, std::nullopt);
        EXPECT_EQ(dlg.GetControlText(nSession), u"Record\u2026");
    });
}

// The hidden state is checked in the fake only after the first window closes; the second opening
// of the same dialog must start hidden from that kept value.
TYPED_TEST_P(LogContract, HiddenOrShownIsKeptThroughTheProgramForTheNextStart) {
    auto& dlg = this->m_dlg;
    auto& actions = this->m_actions;
    const int nToggle = kLogPaneButtons[5].nId;
    RunWithWindow(dlg, [&] {
        EXPECT_EQ(dlg.GetControlText(nToggle), u"Hide log");  // nothing kept: shown
        EXPECT_EQ(dlg.DoLogAction(LogAction::ToggleLog, {}), "");
        EXPECT_EQ(dlg.GetControlText(nToggle), u"Show log");
    });
    EXPECT_EQ(actions.storedHidden, true);
    RunWithWindow(dlg, [&] { EXPECT_EQ(dlg.GetControlText(nToggle), u"Show log"); });
}

// While a run goes on the operator cannot press what would change its course; the run's own
// steps still can.
TYPED_TEST_P(LogContract, DuringARunTheTemplatesButtonsAreLockedButTheRunsStepsStillClick) {
    // Control IDs such as IDC_INCOMING_CALL are template buttons; IDC_SIGNAL is an edit field and
    // is expected to stay enabled.
    auto& dlg = this->m_dlg;
    RunWithWindow(dlg, [&] {
        EXPECT_TRUE(dlg.IsControlEnabled(IDC_INCOMING_CALL));
        EXPECT_EQ(dlg.DoLogAction(LogAction::RunScenarios, {"a.txt", "b.txt"}), "");
        EXPECT_EQ(this->m_actions.runPaths, (std::vector<std::string>{"a.txt", "b.txt"}));
        EXPECT_FALSE(dlg.IsControlEnabled(IDC_INCOMING_CALL));
        EXPECT_FALSE(dlg.IsControlEnabled(IDC_ROAM));
        EXPECT_TRUE(dlg.IsControlEnabled(IDC_SIGNAL));  // a field: the run sets it too
        EXPECT_EQ(dlg.GetControlText(kLogPaneButtons[3].nId), u"Stop run");
        // A click from code still works on a locked button and raises its request, which is how
        // the run's own steps press it; the button stays disabled.
        EXPECT_TRUE(dlg.ClickControl(IDC_INCOMING_CALL));
        EXPECT_TRUE(dlg.GetRequestFlags().IsRaised(PlaceIncomingCall));
        EXPECT_FALSE(dlg.IsControlEnabled(IDC_INCOMING_CALL));
        // The run ends on its own: the next lines give the operator the panel back.
        this->m_actions.bRunning = false;
        this->m_log.OnNote("run ended");
        WaitForLogLines(dlg, 1);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!dlg.IsControlEnabled(IDC_INCOMING_CALL) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            // The result is not used; reading the lines again gives the window the chance to see
            // that the run has ended.
            dlg.GetLogLines();
        }
        EXPECT_TRUE(dlg.IsControlEnabled(IDC_INCOMING_CALL));
    });
}

// gtest accepts an instantiation of the suite only when each TYPED_TEST_P in it is named here.
REGISTER_TYPED_TEST_SUITE_P(LogContract, ReportsAndNotesShowAsTheTraceWritesThemMarkedByDirection,
                            ItHoldsTheNewestTenThousandLinesAndSaysHowManyWent,
                            SaveAndBothRecordingsHandTheProgramTheirFiles,
                            HiddenOrShownIsKeptThroughTheProgramForTheNextStart,
                            DuringARunTheTemplatesButtonsAreLockedButTheRunsStepsStillClick);

}  // namespace sonvik::test
