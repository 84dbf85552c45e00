// The steps' meaning, on a clock that moves only while a step waits: reports and panel texts are
// made to appear at set moments, and no case sleeps.
#include "scenario/scenario_runner.h"

#include <gtest/gtest.h>

#include <map>

#include "panel/panel_layout.h"
#include "support/recording_console_panel.h"

namespace sonvik {
namespace {

using namespace std::chrono_literals;
using Milliseconds = std::chrono::milliseconds;

// Moves in steps of the poll interval, and only inside WaitUntil; what is due at each moment
// happens as the clock reaches it.
class ManualClock : public IScenarioClock {
  public:
    time_point Now() override { return m_now; }
    bool WaitUntil(time_point deadline, const std::function<bool()>& ready) override {
        for (;;) {
            if (ready()) {
                return true;
            }
            if (m_now >= deadline) {
                return false;
            }
            m_now += std::min<std::chrono::nanoseconds>(kScenarioPollInterval, deadline - m_now);
            RunDue();
        }
    }
    void Notify() override {}

    void At(Milliseconds when, std::function<void()> event) {
        m_events.emplace(when, std::move(event));
    }
    Milliseconds Elapsed() const {
        return std::chrono::duration_cast<Milliseconds>(m_now - time_point());
    }

  private:
    void RunDue() {
        while (!m_events.empty() && m_events.begin()->first <= Elapsed()) {
            auto event = std::move(m_events.begin()->second);
            m_events.erase(m_events.begin());
            event();
        }
    }

    time_point m_now{};
    std::multimap<Milliseconds, std::function<void()>> m_events;
};

// The trace's notes, to see each step's verdict recorded.
class NoteRecorder : public IReportTrace {
  public:
    void OnOutputReport(const DongleReport&, bool) override {}
    void OnInputReport(const DongleReport&) override {}
    void OnNote(std::string_view text) override { m_notes.emplace_back(text); }
    std::vector<std::string> m_notes;
};

DongleReport Leading(std::initializer_list<std::uint8_t> bytes) {
    DongleReport report{};
    std::copy(bytes.begin(), bytes.end(), report.begin());
    return report;
}

class ScenarioRunnerTest : public ::testing::Test {
  protected:
    ScenarioVerdict Run(std::string_view text, bool bRealUnit = false) {
        std::vector<ScenarioStep> steps;
        ScenarioError error;
        EXPECT_TRUE(ParseScenario(text, steps, error)) << error.what;
        CScenarioRunner runner({m_clock, m_log, m_panel, m_console, m_bStop, bRealUnit});
        return runner.Run(steps);
    }

    // An output report at 5 ms, before the scenario's command at 10 ms: no reply to it. At 20 ms
    // the unit's request and the host's reply to it, together.
    void ReplyComesWithTheRequest() {
        OutAt(5ms, {2, 2, 1});
        m_clock.At(20ms, [this] {
            m_log.OnOutputReport(Leading({2, 8, 2}), true);
            m_log.OnInputReport(Leading({2, 1, 5}));
        });
    }

    void OutAt(Milliseconds when, std::initializer_list<std::uint8_t> bytes) {
        m_clock.At(when, [this, report = Leading(bytes)] { m_log.OnOutputReport(report, true); });
    }

    ManualClock m_clock;
    CReportLog m_log{nullptr, [] {}};
    test::RecordingConsolePanel m_panel;
    CConsole m_console{m_panel, nullptr, [](std::string_view) {}};
    std::atomic<bool> m_bStop{false};
};

TEST_F(ScenarioRunnerTest, ExpectOutLooksOnlyAfterThePreviousMatchAndSkipsWhatIsBetween) {
    m_log.OnOutputReport(Leading({2, 2, 3}), true);  // before the scenario: matches nothing
    OutAt(20ms, {2, 2, 1});
    OutAt(30ms, {2, 2, 2});
    OutAt(40ms, {2, 2, 3});
    const ScenarioVerdict verdict =
        Run("expect out 02 02 01\n"
            "expect out 02 02 03\n"               // skips 02 02 02
            "expect out 02 02 02 within 100\n");  // already passed by
    EXPECT_FALSE(verdict.bPassed);
    EXPECT_EQ(verdict.nLine, 3);
    EXPECT_EQ(verdict.failure,
              "expected out 02 02 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 within 100 "
              "ms, last seen no output report");
    EXPECT_EQ(m_clock.Elapsed(), 140ms);
}

TEST_F(ScenarioRunnerTest, AFailedExpectationWaitsItsTimeAndNamesTheLastReportSeen) {
    OutAt(10ms, {2, 2, 1});
    OutAt(20ms, {2, 2, 0});
    const ScenarioVerdict verdict = Run("expect out 02 02 03\n");
    EXPECT_FALSE(verdict.bPassed);
    EXPECT_EQ(verdict.nLine, 1);
    EXPECT_NE(verdict.failure.find("within 2000 ms, last seen out 02 02 00 "), std::string::npos);
    EXPECT_NE(verdict.failure.find("# CallStatus NoCall"), std::string::npos) << verdict.failure;
    EXPECT_EQ(m_clock.Elapsed(), 2000ms);
}

TEST_F(ScenarioRunnerTest, ExpectInFollowsTheReportsFromTheDongle) {
    m_clock.At(50ms, [this] { m_log.OnInputReport(Leading({2, 1, 0})); });
    m_clock.At(60ms, [this] { m_log.OnInputReport(Leading({2, 1, 5})); });
    const ScenarioVerdict verdict = Run("expect in 02 01 00\nexpect in 02 01 01 within 100\n");
    EXPECT_EQ(verdict.nLine, 2);
    EXPECT_NE(verdict.failure.find("last seen in 02 01 05 "), std::string::npos) << verdict.failure;
    EXPECT_NE(verdict.failure.find("# HandsFreeRequest HfListCurrentCalls"), std::string::npos);
}

// The step after an "expect in" must see what the report did (a box the unit set, say), so the
// expectation holds only once the program has acted on the report, not when it was read.
TEST_F(ScenarioRunnerTest, ExpectInPassesOnceTheReportIsActedOn) {
    std::atomic<std::uint32_t> nHandled{0};
    m_clock.At(50ms, [this] { m_log.OnInputReport(Leading({2, 3, 1})); });
    m_clock.At(80ms, [&] { nHandled = 1; });
    std::vector<ScenarioStep> steps;
    ScenarioError error;
    ASSERT_TRUE(ParseScenario("expect in 02 03 01\n", steps, error));
    CScenarioRunner runner({m_clock, m_log, m_panel, m_console, m_bStop, false, &nHandled});
    EXPECT_TRUE(runner.Run(steps).bPassed);
    EXPECT_EQ(m_clock.Elapsed(), 80ms);
}

TEST_F(ScenarioRunnerTest, ExpectNoOutPassesOnSilenceAndFailsOnAnyReport) {
    OutAt(300ms, {2, 3, 0, 5});
    EXPECT_TRUE(Run("expect no out within 250\n").bPassed);
    EXPECT_EQ(m_clock.Elapsed(), 250ms);
    const ScenarioVerdict verdict = Run("expect no out within 250\n");
    EXPECT_FALSE(verdict.bPassed);
    EXPECT_NE(verdict.failure.find("expected no out within 250 ms, last seen out 02 03 00 05"),
              std::string::npos)
        << verdict.failure;
    EXPECT_EQ(m_clock.Elapsed(), 300ms);  // failed as the report came, not at the end
}

// A reply to the last command that came before the check began counts against it: here the
// unit's request and the host's reply arrive together, while "expect in" waits.
TEST_F(ScenarioRunnerTest, ExpectNoOutCountsAReplySentBeforeItBegan) {
    ReplyComesWithTheRequest();
    const ScenarioVerdict verdict =
        Run("wait 10\n"
            "set signal 4\n"
            "expect in 02 01 05\n"
            "expect no out within 300\n");
    EXPECT_FALSE(verdict.bPassed);
    EXPECT_EQ(verdict.nLine, 4);
    EXPECT_NE(verdict.failure.find("expected no out within 300 ms, last seen out 02 08 02 "),
              std::string::npos)
        << verdict.failure;
    EXPECT_EQ(m_clock.Elapsed(), 20ms);  // at once: the reply was there before the check
}

// What an "expect out" matched is expected, and what came before the last command is not its
// reply: neither counts.
TEST_F(ScenarioRunnerTest, ExpectNoOutPassesWhenEveryReplyWasExpected) {
    ReplyComesWithTheRequest();
    const ScenarioVerdict verdict =
        Run("wait 10\n"
            "set signal 4\n"
            "expect in 02 01 05\n"
            "expect out 02 08 02\n"
            "expect no out within 300\n");
    EXPECT_TRUE(verdict.bPassed) << verdict.failure;
    EXPECT_EQ(m_clock.Elapsed(), 320ms);
}

TEST_F(ScenarioRunnerTest, ExpectPanelWaitsForTheExactText) {
    m_panel.m_texts[IDC_CALL_STATE] = u"No Call";
    m_clock.At(60ms, [this] { m_panel.m_texts[IDC_CALL_STATE] = u"Incoming Call"; });
    EXPECT_TRUE(Run("expect panel call Incoming Call\n").bPassed);
    EXPECT_EQ(m_clock.Elapsed(), 60ms);
    const ScenarioVerdict verdict = Run("expect panel call Incoming call within 30\n");
    EXPECT_EQ(verdict.failure,
              "expected panel call \"Incoming call\" within 30 ms, last seen \"Incoming Call\"");
}

TEST_F(ScenarioRunnerTest, CommandsActOnThePanelAndAFailedOneEndsTheRun) {
    const ScenarioVerdict verdict =
        Run("set signal 4\n"
            "hf answer\n"
            "set battery 2\n");
    EXPECT_EQ(m_panel.m_texts[IDC_SIGNAL], u"4");
    EXPECT_FALSE(verdict.bPassed);
    EXPECT_EQ(verdict.nLine, 2);
    EXPECT_EQ(verdict.failure, "'hf answer' failed: the hands-free side needs --simulate");
    EXPECT_FALSE(m_panel.m_texts.contains(IDC_BATTERY));
}

TEST_F(ScenarioRunnerTest, WithARealUnitItsOwnStepsAreSkippedAndItsReportsAwaited) {
    NoteRecorder notes;
    CReportLog log(&notes, [] {});
    SetReportTrace(&log);
    m_clock.At(500ms, [&] { log.OnInputReport(Leading({2, 1, 0})); });
    std::vector<ScenarioStep> steps;
    ScenarioError error;
    ASSERT_TRUE(ParseScenario("hf answer\nunplug\nexpect in 02 01 00 within 1000\n", steps, error));
    CScenarioRunner runner({m_clock, log, m_panel, m_console, m_bStop, true});
    const ScenarioVerdict verdict = runner.Run(steps);
    SetReportTrace(nullptr);
    EXPECT_TRUE(verdict.bPassed) << verdict.failure;
    EXPECT_EQ(notes.m_notes, (std::vector<std::string>{
                                 "step 1 skipped, the unit's own: hf answer",
                                 "step 2 skipped, the unit's own: unplug",
                                 "step 3 passed: expect in 02 01 00 within 1000",
                             }));
}

TEST_F(ScenarioRunnerTest, StoppingEndsAWaitAtOnceAsAFailure) {
    m_clock.At(100ms, [this] { m_bStop = true; });
    const ScenarioVerdict verdict = Run("wait 1000\nset signal 1\n");
    EXPECT_FALSE(verdict.bPassed);
    EXPECT_EQ(verdict.nLine, 1);
    EXPECT_EQ(verdict.failure, kStoppedFailure);
    EXPECT_EQ(m_clock.Elapsed(), 100ms);
    EXPECT_FALSE(m_panel.m_texts.contains(IDC_SIGNAL));
}

TEST_F(ScenarioRunnerTest, EachStepsVerdictIsANoteInTheTrace) {
    NoteRecorder notes;
    SetReportTrace(&notes);
    Run("set signal 4\nexpect no out within 10\nexpect panel call Active Call within 10\n");
    SetReportTrace(nullptr);
    EXPECT_EQ(notes.m_notes,
              (std::vector<std::string>{
                  "step 1 passed: set signal 4",
                  "step 2 passed: expect no out within 10",
                  "step 3 failed: expected panel call \"Active Call\" within 10 ms, last seen \"\"",
              }));
}

}  // namespace
}  // namespace sonvik
