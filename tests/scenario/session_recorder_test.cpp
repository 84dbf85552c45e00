// A session recorded as a scenario file: every library file played through the console with a
// recorder listening, the recording run again (it passes), and again over a phone that answers
// differently (it fails at that step); and sessions no library file has.
#include "scenario/session_recorder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "phone/call_transitions.h"
#include "poll/poll_fixture.h"
#include "scenario/scenario_run.h"
#include "support/headless_panel.h"
#include "support/report_builder.h"
#include "support/scenario_library.h"

namespace sonvik {
namespace {

using namespace std::chrono_literals;

const std::string kSource = SONVIK_SOURCE_DIR;

std::vector<std::string> LibraryFiles() {
    return test::ScenarioLibraryFiles();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) {
        lines.push_back(line);
    }
    return lines;
}

class SessionRecording : public ::testing::TestWithParam<std::string> {
  protected:
    void TearDown() override {
        UseCallTransitions({});
        SetRequestListener(nullptr);
    }

    // Runs the files in-process over the headless panel; with a recorder, each file's session
    // is recorded as the panel, the worker and the console see it.
    int Run(const std::vector<std::string>& paths, std::string* pRecorded = nullptr) {
        ScenarioProgram program;
        program.bSimulate = true;
        program.ids = {test::kTestVendorId, kDefaultProductId};
        program.pPlatformTransport = &m_absentDongle;
        program.runSession = [this, pRecorded](IScenarioSession& session) {
            test::HeadlessPanel panel;
            if (pRecorded != nullptr) {
                panel.m_onFieldShown = [this](int nId, const WideText& text) {
                    m_recorder.OnFieldShown(nId, text);
                };
                SetRequestListener(&m_recorder);
                m_recorder.Start(panel, {"recorded by the test"}, true);
            }
            panel.m_onWindowOpened = [&] { session.OnWindowShown(); };
            session.Run(panel);
            SetRequestListener(nullptr);
            if (pRecorded != nullptr) {
                *pRecorded = m_recorder.Stop();
            }
        };
        m_results.clear();
        program.writeResult = [this](std::string_view line) { m_results.emplace_back(line); };
        program.writeError = [this](std::string_view line) { m_results.emplace_back(line); };
        program.searchPause = [](std::chrono::milliseconds) { std::this_thread::sleep_for(2ms); };
        program.simulatedReadWait = 5ms;
        program.pTrace = pRecorded != nullptr ? &m_recorder : nullptr;
        CScenarioRun run(std::move(program), m_clock);
        return run.Run(paths, std::nullopt);
    }

    std::string Save(const std::string& name, const std::string& text) {
        const std::string path = ::testing::TempDir() + "sonvik_recorded_" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    CSimulatedDongle m_absentDongle{test::InstantDongle(false)};
    CSteadyScenarioClock m_clock;
    std::vector<std::string> m_results;
    CSessionRecorder m_recorder;
};

// The trigger a recorded step pulls, and the line that pulls it.
struct TriggerLine {
    const char* pszLine;
    CallTrigger nTrigger;
};
constexpr TriggerLine kTriggerLines[] = {
    {"press PlaceIncomingCall", TriggerPlaceIncomingCall},
    {"press PlaceOutgoingCall", TriggerPlaceOutgoingCall},
    {"press AnswerCall", TriggerAnswerCall},
    {"press EndCall", TriggerEndCall},
    {"press HoldCall", TriggerHoldCall},
    {"hf answer", TriggerHfAnswer},
    {"hf hangup", TriggerHfHangUp},
    {"hf dial", TriggerHfDial},
    {"hf redial", TriggerHfDial},
    {"hf memdial", TriggerHfDial},
};

TEST_P(SessionRecording, ARecordedLibrarySessionReplaysAndCatchesAPhoneThatAnswersDifferently) {
    std::string recorded;
    ASSERT_EQ(Run({GetParam()}, &recorded), 0) << m_results.front();
    const std::string file = Save(std::filesystem::path(GetParam()).filename().string(), recorded);
    ASSERT_EQ(Run({file}), 0) << m_results.front() << "\n" << recorded;
    EXPECT_EQ(m_results, std::vector<std::string>{"PASS " + file});

    // The first step that moves the call: its transitions now lead elsewhere, and the file
    // fails at the report that follows it (given a short wait, so that the test is quick).
    std::vector<std::string> lines = Lines(recorded);
    const TriggerLine* pTrigger = nullptr;
    std::size_t nFailing = 0;
    for (std::size_t nStep = 0; nStep < lines.size() && pTrigger == nullptr; ++nStep) {
        for (const TriggerLine& trigger : kTriggerLines) {
            if (lines[nStep].starts_with(trigger.pszLine)) {
                pTrigger = &trigger;
                nFailing = nStep + 1;
            }
        }
    }
    while (nFailing < lines.size() && lines[nFailing].starts_with("expect in ")) {
        ++nFailing;
    }
    if (pTrigger == nullptr || nFailing == lines.size() ||
        !lines[nFailing].starts_with("expect out 02 02 ")) {
        return;  // the file moves no call: nothing of the phone's to break
    }
    lines[nFailing] += " within 200";
    std::string shortened;
    for (const std::string& line : lines) {
        shortened.append(line).append("\n");
    }
    const std::string broken_file =
        Save("broken_" + std::filesystem::path(file).filename().string(), shortened);
    std::vector<CallTransition> broken(GetCallTransitions().begin(), GetCallTransitions().end());
    for (CallTransition& transition : broken) {
        if (transition.nTrigger == pTrigger->nTrigger) {
            transition.nTo = transition.nTo == HeldCall ? OutgoingCall : HeldCall;
        }
    }
    UseCallTransitions(broken);
    EXPECT_EQ(Run({broken_file}), 1);
    ASSERT_EQ(m_results.size(), 1u);
    const std::string expected =
        "FAIL " + broken_file + ":" + std::to_string(nFailing + 1) + ": expected out";
    EXPECT_EQ(m_results[0].rfind(expected, 0), 0u) << m_results[0] << "\n" << recorded;
}

INSTANTIATE_TEST_SUITE_P(Library, SessionRecording, ::testing::ValuesIn(LibraryFiles()),
                         [](const auto& param) {
                             return std::filesystem::path(param.param).stem().string();
                         });

// The recorder fed directly, as the worker would, over an open headless window.
class RecorderAlone : public ::testing::Test {
  protected:
    void SetUp() override {
        m_modal = std::thread([this] { m_panel.DoModal(); });
        while (m_panel.GetControlText(IDC_USB_NAME_LABEL).empty()) {
            std::this_thread::sleep_for(1ms);
        }
        m_recorder.Start(m_panel, {"when and which version", "a line\nwith a line end"}, true);
        m_recorder.OnNote("dongle found: (simulated) 0a12:1004 \"X\"");
        m_recorder.OnOutputReport(test::Report({0x02, 0x00, 0x01}), true);  // the synchronisation
    }
    void TearDown() override {
        m_panel.CloseWindow();
        m_modal.join();
    }

    // The recording, which must read back as a scenario file.
    std::vector<ScenarioStep> Steps(std::string& text) {
        text = m_recorder.Stop();
        std::vector<ScenarioStep> steps;
        ScenarioError error;
        EXPECT_TRUE(ParseScenario(text, steps, error)) << error.nLine << ": " << error.what << "\n"
                                                       << text;
        return steps;
    }

    test::HeadlessPanel m_panel;
    std::chrono::steady_clock::time_point m_now = std::chrono::steady_clock::now();
    CSessionRecorder m_recorder{[this] { return m_now; }};
    std::thread m_modal;
};

// Whatever the operator typed, the file is a scenario file: a name a line can hold is set as
// typed, one it cannot is said in a comment.
TEST_F(RecorderAlone, HostileOperatorNamesLeaveAValidFile) {
    const struct {
        std::u16string name;
        bool bSettable;
    } names[] = {
        {u"Op \"quoted\" 'single'", true},
        {u"Оператор", true},
        {u"電信", true},
        {u"emoji \U0001F4DE", true},
        {u"tab\there", false},
        {u"line\nend", false},
        {u" leading", false},
        {u"trailing ", false},
        {u"\x1b[31mred", false},
        {u"# not a comment", true},
    };
    for (const auto& name : names) {
        ASSERT_TRUE(m_panel.SetControlText(IDC_OPERATOR, name.name));
        m_recorder.OnRequestCarriedOut(SendNetwork);
    }
    std::string text;
    const std::vector<ScenarioStep> steps = Steps(text);
    std::vector<std::u16string> set;
    for (const ScenarioStep& step : steps) {
        if (step.command.kind == ConsoleCommand::Kind::SetText) {
            set.push_back(step.command.text);
        }
    }
    std::vector<std::u16string> settable;
    for (const auto& name : names) {
        if (name.bSettable) {
            settable.push_back(name.name);
        }
    }
    EXPECT_EQ(set, settable) << text;
    EXPECT_NE(text.find("# not recorded, no step can set it: set operator line\\x0aend"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("# a line\\x0awith a line end\n"), std::string::npos) << text;
}

// A real unit answers each synchronisation with its link and audio state, before or after the
// first step as the timing falls; a run cannot match that answer, so it is never recorded, even
// when a step came first. What the unit does besides, or later, is.
TEST_F(RecorderAlone, ARealUnitsAnswerToEachSynchronisationIsNotRecorded) {
    const auto at = [this](int nMilliseconds, std::initializer_list<int> report) {
        m_now += std::chrono::milliseconds(nMilliseconds);
        m_recorder.OnInputReport(test::Report(report));
    };
    m_recorder.Start(m_panel, {}, false);
    m_recorder.OnNote("dongle found: /dev/hidraw0 0a12:1004 \"X\"");
    m_recorder.OnOutputReport(test::Report({0x02, 0x00, 0x01}), true);
    m_now += 100ms;
    m_recorder.OnRequestCarriedOut(PlaceIncomingCall);  // before the unit answered
    at(200, {0x02, 0x00, 0x04});                        // its answer: link connected
    at(100, {0x02, 0x02, 0x01});                        // and audio disconnected
    at(100, {0x02, 0x00, 0x04});                        // a second link report is its own
    at(100, {0x02, 0x01, 0x00});                        // hf answer
    at(2'000, {0x02, 0x02, 0x01});                      // past the answer's time
    m_recorder.OnNote("dongle given up");
    m_now += 500ms;
    m_recorder.OnNote("dongle found: /dev/hidraw0 0a12:1004 \"X\"");
    at(100, {0x02, 0x02, 0x01});  // the answer to the synchronisation after the replug
    at(100, {0x02, 0x02, 0x02});  // audio connected: the unit's own
    std::string text;
    std::vector<std::string> units;
    for (const ScenarioStep& step : Steps(text)) {
        if (!step.text.starts_with("expect") && !step.text.starts_with("press")) {
            units.push_back(step.text);
        }
    }
    EXPECT_EQ(units, (std::vector<std::string>{"link 4", "hf answer", "audio 1", "unplug", "plug",
                                               "audio 2"}))
        << text;
}

// A long session, a replug in the middle: every step is there, in order, and the file reads.
TEST_F(RecorderAlone, TenThousandStepsAndAnUnplugInTheMiddleLeaveAValidFile) {
    for (int i = 0; i < 10'000; ++i) {
        if (i == 5'000) {
            m_recorder.OnNote("dongle given up");
            m_recorder.OnNote("dongle found: (simulated) 0a12:1004 \"X\"");
            m_recorder.OnOutputReport(test::Report({0x02, 0x00, 0x01}), true);
        }
        m_recorder.OnRequestCarriedOut(SendSignal);
        m_recorder.OnOutputReport(test::Report({0x02, 0x03, 0x00, 0x05}), true);
    }
    m_recorder.OnOutputReport(test::Report({0x02, 0x00, 0x00}), true);  // the host leaving
    std::string text;
    const std::vector<ScenarioStep> steps = Steps(text);
    ASSERT_EQ(steps.size(), 20'000u + 4u);
    EXPECT_EQ(steps[0].text, "press SendSignal");
    EXPECT_EQ(steps[1].text, "expect out 02 03 00 05");
    EXPECT_EQ(steps[10'000].text, "unplug");
    EXPECT_EQ(steps[10'001].text, "expect panel usb *** Searching for USB Device *** within 30000");
    EXPECT_EQ(steps[10'002].text, "plug");
    EXPECT_EQ(steps[10'003].text, "expect out 02 00 01 within 30000");
    EXPECT_EQ(steps.back().text, "expect out 02 03 00 05");
}

}  // namespace
}  // namespace sonvik
