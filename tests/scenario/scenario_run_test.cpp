// Whole runs in-process: the scenario library and the verdicts of failing, invalid and stopped
// files, over the simulated dongle and a panel with no window.
#include "scenario/scenario_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "poll/poll_fixture.h"
#include "support/headless_panel.h"
#include "support/scenario_library.h"

namespace sonvik {
namespace {

using namespace std::chrono_literals;

const std::string kSource = SONVIK_SOURCE_DIR;
const std::string kFixtures = kSource + "/tests/scenario/";

std::vector<std::string> LibraryFiles() {
    return test::ScenarioLibraryFiles();
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

class ScenarioRunTest : public ::testing::Test {
  protected:
    ScenarioProgram Program() {
        ScenarioProgram program;
        program.bSimulate = true;
        program.ids = {test::kTestVendorId, kDefaultProductId};
        program.pPlatformTransport = &m_absentDongle;
        program.runSession = [](IScenarioSession& session) {
            test::HeadlessPanel panel;
            panel.m_onWindowOpened = [&] { session.OnWindowShown(); };
            session.Run(panel);
        };
        program.writeResult = [this](std::string_view line) { m_results.emplace_back(line); };
        program.writeError = [this](std::string_view line) { m_errors.emplace_back(line); };
        // No real 250 ms pause or 400 ms read: the loop turns every few milliseconds.
        program.searchPause = [](std::chrono::milliseconds) { std::this_thread::sleep_for(2ms); };
        program.simulatedReadWait = 5ms;
        return program;
    }

    int Run(const std::vector<std::string>& paths, const std::optional<std::string>& junit = {}) {
        CScenarioRun run(Program(), m_clock);
        return run.Run(paths, junit);
    }

    CSimulatedDongle m_absentDongle{test::InstantDongle(false)};
    CSteadyScenarioClock m_clock;
    std::vector<std::string> m_results;
    std::vector<std::string> m_errors;
};

class ScenarioLibrary : public ScenarioRunTest,
                        public ::testing::WithParamInterface<std::string> {};

TEST_P(ScenarioLibrary, PassesOverTheSimulatedDongle) {
    EXPECT_EQ(Run({GetParam()}), 0);
    EXPECT_EQ(m_results, std::vector<std::string>{"PASS " + GetParam()});
    EXPECT_TRUE(m_errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Files, ScenarioLibrary, ::testing::ValuesIn(LibraryFiles()),
                         [](const auto& param) {
                             return std::filesystem::path(param.param).stem().string();
                         });

// Each library file's first quiet check can fail: a report the host sends in reply to the last
// command before it, however soon, counts against it. The reply here is the signal strength,
// sent by a press put in after that command.
class ScenarioQuietCheck : public ScenarioLibrary {};

TEST_P(ScenarioQuietCheck, FailsOnAReplyToTheCommandBeforeIt) {
    std::vector<std::string> lines;
    std::istringstream text(ReadFile(GetParam()));
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    const auto quiet = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("expect no out");
    });
    ASSERT_NE(quiet, lines.end());
    const auto command =
        std::find_if(std::make_reverse_iterator(quiet), lines.rend(), [](const std::string& line) {
            return !line.empty() && !line.starts_with("#") && !line.starts_with("expect ") &&
                   !line.starts_with("wait ");
        });
    ASSERT_NE(command, lines.rend());
    const auto nQuietLine = (quiet - lines.begin()) + 2;  // counted from 1, after the insertion
    lines.insert(command.base(), "press SendSignal");
    const std::string variant = ::testing::TempDir() + "sonvik_quiet_" +
                                std::filesystem::path(GetParam()).filename().string();
    std::ofstream out(variant);
    for (const std::string& line : lines) {
        out << line << "\n";
    }
    out.close();
    EXPECT_EQ(Run({variant}), 1);
    ASSERT_EQ(m_results.size(), 1u);
    EXPECT_EQ(m_results[0].rfind("FAIL " + variant + ":" + std::to_string(nQuietLine) +
                                     ": expected no out within 300 ms, last seen out 02 03 00 ",
                                 0),
              0u)
        << m_results[0];
}

// The library's files that have a quiet check.
std::vector<std::string> FilesWithQuietChecks() {
    std::vector<std::string> paths = LibraryFiles();
    std::erase_if(paths, [](const std::string& path) {
        return ReadFile(path).find("\nexpect no out") == std::string::npos;
    });
    return paths;
}

INSTANTIATE_TEST_SUITE_P(Files, ScenarioQuietCheck, ::testing::ValuesIn(FilesWithQuietChecks()),
                         [](const auto& param) {
                             return std::filesystem::path(param.param).stem().string();
                         });

// A file starts once the dongle is synchronised and the panel shows it: a first step that looks
// at the fields at once sees them as the dongle left them, every time.
TEST_F(ScenarioRunTest, TheFirstStepSeesThePanelShowingTheSynchronisedDongle) {
    const std::string shown = ::testing::TempDir() + "sonvik_first_shown.txt";
    const std::string empty = ::testing::TempDir() + "sonvik_first_empty.txt";
    std::ofstream(shown) << "expect panel call No Call within 0\n"
                            "expect panel usb Sonvik Simulated Dongle within 0\n";
    std::ofstream(empty) << "expect panel call within 0\n";
    for (int nRun = 0; nRun < 10; ++nRun) {
        EXPECT_EQ(Run({shown}), 0) << m_results.back();
        EXPECT_EQ(Run({empty}), 1) << m_results.back();
    }
}

TEST_F(ScenarioRunTest, AnInvalidFileIsNamedWithItsLineAndNoFileRuns) {
    EXPECT_EQ(Run({kFixtures + "fail.txt", kFixtures + "invalid.txt"}), kUsageError);
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_EQ(m_errors[0].rfind(kFixtures + "invalid.txt:4: within takes milliseconds", 0), 0u)
        << m_errors[0];
    EXPECT_TRUE(m_results.empty());
}

// Each file starts from no call with a fresh dongle; a failure names its line and the report
// last seen; the JUnit file counts both.
TEST_F(ScenarioRunTest, AMixedRunGivesEachFileItsVerdictAndWritesJUnit) {
    const std::string junit = ::testing::TempDir() + "sonvik_mixed.xml";
    const std::string active = kFixtures + "leaves_a_call_active.txt";
    const std::string incoming = kSource + "/scenarios/incoming_answered_on_unit.txt";
    const std::string fail = kFixtures + "fail.txt";
    EXPECT_EQ(Run({active, incoming, fail}, junit), 1);
    ASSERT_EQ(m_results.size(), 3u);
    EXPECT_EQ(m_results[0], "PASS " + active);
    EXPECT_EQ(m_results[1], "PASS " + incoming);
    EXPECT_EQ(m_results[2].rfind("FAIL " + fail + ":5: expected out 02 02 02 00", 0), 0u);
    EXPECT_NE(m_results[2].find(" within 300 ms, last seen out 02 02 01 81 09 22 31"),
              std::string::npos)
        << m_results[2];
    const std::string xml = ReadFile(junit);
    EXPECT_NE(xml.find("<testsuites tests=\"3\" failures=\"1\" errors=\"0\""), std::string::npos);
    EXPECT_NE(xml.find("<failure message=\"" + m_results[2].substr(5, 40)), std::string::npos);
}

TEST_F(ScenarioRunTest, StoppingFailsTheFileRunningAndStartsNoOther) {
    ScenarioProgram program = Program();
    CScenarioRun run(std::move(program), m_clock);
    std::thread stopper([&] {
        std::this_thread::sleep_for(50ms);
        run.Stop();
    });
    const std::string waits = kFixtures + "waits_long.txt";
    const std::string junit = ::testing::TempDir() + "stopped.xml";
    EXPECT_EQ(run.Run({waits, kFixtures + "leaves_a_call_active.txt"}, junit), 1);
    stopper.join();
    EXPECT_EQ(m_results, std::vector<std::string>{"FAIL " + waits + ":2: the run was stopped"});
    // The file never started is in the report too, as skipped.
    const std::string xml = ReadFile(junit);
    EXPECT_NE(xml.find("tests=\"2\" failures=\"1\" errors=\"0\" skipped=\"1\""), std::string::npos)
        << xml;
    EXPECT_NE(xml.find("leaves_a_call_active.txt\" time=\"0.000\">\n      <skipped message=\"the "
                       "run was stopped\"/>"),
              std::string::npos)
        << xml;
}

TEST_F(ScenarioRunTest, WithNoDongleEachFileFailsAfterItsWait) {
    ScenarioProgram program = Program();
    program.bSimulate = false;  // the platform's transport: a dongle that is not plugged in
    program.dongleWait = 50ms;
    CScenarioRun run(std::move(program), m_clock);
    const std::string active = kFixtures + "leaves_a_call_active.txt";
    EXPECT_EQ(run.Run({active}, std::nullopt), 1);
    EXPECT_EQ(m_results, std::vector<std::string>{"FAIL " + active +
                                                  ":2: expected a dongle within 50 ms, "
                                                  "last seen none"});
}

TEST_F(ScenarioRunTest, AJUnitFileThatCannotBeWrittenStopsTheRunBeforeItStarts) {
    EXPECT_EQ(Run({kFixtures + "fail.txt"}, "no/such/folder/junit.xml"), kUsageError);
    EXPECT_EQ(m_errors, std::vector<std::string>{"no/such/folder/junit.xml: the JUnit file cannot "
                                                 "be written: No such file or directory"});
    EXPECT_TRUE(m_results.empty());
}

}  // namespace
}  // namespace sonvik
