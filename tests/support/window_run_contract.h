/*
 * Runs scenario files and session recordings through the program's real wiring with a given panel
 * type, acting on the window from a second thread as an operator would. WindowRunHost gives the
 * wiring that panel, silent streams, no standard input and no control endpoint. Once the panel
 * reports its window open, the host starts the test's driver on its own thread, and closes the
 * window when the driver returns. RunWindow builds a host and a wiring, runs them with --simulate,
 * and joins the driver before the wiring goes; only then does it end and close the trace files.
 * Each test writes its scenario files into its own temporary folder, drives the dialog through
 * DoLogAction and control calls, and checks the log lines gathered with WaitForLog.
 */
#pragma once

// Scenario files run from the window, through the program's own wiring, against every panel
// binding: a binding's test instantiates
//   INSTANTIATE_TYPED_TEST_SUITE_P(Qt, WindowRunContract, qt::CSonvikDlg);
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hid/simulated/simulated_dongle.h"
#include "programs/program_wiring.h"
#include "support/log_contract.h"

namespace sonvik::test {

// The program's host with the binding's panel and the simulated dongle, its streams kept, and
// a driver started on its own thread once the window is up.
template <typename Dialog>
class WindowRunHost final : public IProgramHost {
  public:
    using Driver = std::function<void(Dialog& dlg)>;
    // The driver is only stored here; it runs once the panel's window has opened.
    explicit WindowRunHost(Driver driver) : m_driver(std::move(driver)) {}
    // Joins the driver thread if Join was not called, since destroying a joinable std::thread
    // calls std::terminate.
    ~WindowRunHost() override {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

    ITransport& PlatformTransport() override { return m_unused; }
    // The wiring takes ownership of the dialog while the driver thread keeps a raw pointer to it,
    // so Join must finish before the wiring destroys the panel.
    std::unique_ptr<CControlPanel> MakePanel() override {
        auto pDlg = std::make_unique<Dialog>();
        Dialog* pRaw = pDlg.get();
        // The thread starts only when the window is up, so the driver never acts on a panel that
        // is not yet shown.
        pDlg->m_onWindowOpened = [this, pRaw] {
            // CloseWindow runs after the driver returns, also when an ASSERT in the driver returns
            // from it early, so the window is closed either way.
            m_thread = std::thread([this, pRaw] {
                m_driver(*pRaw);
                pRaw->CloseWindow();
            });
        };
        return pDlg;
    }
    // Standard input is never read: the reader's Start and Stop do nothing, and the handler is
    // dropped.
    std::unique_ptr<IInputReader> ReadStandardInput(IInputReader::TextHandler) override {
        return std::make_unique<NoInput>();
    }
    // Output lines are discarded; the tests read what the panel's log shows instead.
    LineWriter StandardOutput() override {
        return [](std::string_view) {};
    }
    LineWriter StandardError() override {
        return [](std::string_view) {};
    }
    StopGuard StopOnSignals(std::function<void()>) override { return nullptr; }
    // Trace files are opened for appending in binary mode; on failure the reason names the path
    // and null is returned.
    std::FILE* OpenTraceFile(const std::string& path, bool, std::string& reason) override {
        std::FILE* pFile = std::fopen(path.c_str(), "ab");
        if (pFile == nullptr) {
            reason = "cannot open " + path;
        }
        return pFile;
    }
    // The log-hidden setting is neither loaded nor saved, so no stored value passes from one test
    // to the next.
    std::optional<bool> LoadLogHidden() override { return std::nullopt; }
    void SaveLogHidden(bool) override {}
    // The control server is refused with an error, so the wiring runs without a control endpoint.
    std::unique_ptr<IControlServer> ServeControl(CControlHub&, const std::string&,
                                                 std::string& error) override {
        error = "no control endpoint in this test";
        return nullptr;
    }
    std::vector<ListedInstance> ListControlInstances() override { return {}; }
    // Joined before the wiring's panel goes.
    void Join() {
        if (m_thread.joinable()) {
            m_thread.join();
        }
    }

  private:
    struct NoInput : IInputReader {
        void Start() override {}
        void Stop() override {}
    };
    Driver m_driver;
    // A simulated dongle built with default options, held only so that PlatformTransport has
    // something to return.
    CSimulatedDongle m_unused{CSimulatedDongle::Options{}};
    std::thread m_thread;
};

template <typename Dialog>
class WindowRunContract : public ::testing::Test {
  protected:
    // The folder name joins gtest's random seed and the test's name, so each test in a run writes
    // into a folder of its own.
    void SetUp() override {
        m_folder = std::filesystem::temp_directory_path() /
                   ("sonvik-window-run-" +
                    std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_folder);
    }
    // Removes the folder with every scenario and recording written into it.
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // Written in binary so the "\n" line endings reach the file as given; the full path is
    // returned for DoLogAction.
    std::string WriteFile(const std::string& name, const std::string& text) {
        const auto path = m_folder / name;
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }

    // The program's window run with --simulate, driven by driver; its exit status.
    int RunWindow(typename WindowRunHost<Dialog>::Driver driver) {
        WindowRunHost<Dialog> host(std::move(driver));
        ProgramStart start;
        start.bRun = true;
        start.options.bSimulate = true;
        start.ids = DefaultUsbIds();
        CTraceFiles traces;
        // Matches start.options.bSimulate, so the wiring sees the same choice in its arguments as
        // in its options.
        const std::vector<std::string_view> args{"--simulate"};
        int nExit = 0;
        {
            // The wiring lives in its own scope, so it and the panel it owns are destroyed only
            // after Join has waited for the driver that points at the panel.
            CProgramWiring wiring(host, start);
            nExit = wiring.Run(traces, args);
            host.Join();
        }
        // The trace files are ended and closed only after the wiring that writes to them is gone.
        traces.End();
        traces.Close();
        return nExit;
    }

    std::filesystem::path m_folder;
};

// Matches on the end of a line, so whatever prefix the log puts before the text does not matter.
inline bool HasLineEnding(const std::vector<std::string>& lines, const std::string& ending) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return line.ends_with(ending); });
}

TYPED_TEST_SUITE_P(WindowRunContract);

TYPED_TEST_P(WindowRunContract, APassingAndAFailingFileRunOneAfterTheOtherWithTheirVerdicts) {
    const std::string passing =
        this->WriteFile("passing.txt",
                        "press PlaceIncomingCall\n"
                        "expect out 02 02 01 81 09 22 31 32 33 34 35 36 37 22\n"
                        "expect panel call Incoming Call\n");
    // Begins from the start state, not the call the first file left.
    const std::string failing = this->WriteFile("failing.txt",
                                                "expect panel call No Call\n"
                                                "press PlaceIncomingCall\n"
                                                "expect out 02 02 03 within 50\n");
    // Filled on the driver thread and read only after RunWindow returns, by which time that thread
    // has been joined.
    std::vector<std::string> lines;
    std::u16string callState;
    const int nExit = this->RunWindow([&](TypeParam& dlg) {
        ASSERT_EQ(dlg.DoLogAction(LogAction::RunScenarios, {passing, failing}), "");
        // The file's own verdict, then the run's summary repeats it last.
        lines = WaitForLog(dlg, [&](const auto& shown) {
            return std::count_if(shown.begin(), shown.end(), [&](const std::string& line) {
                       return line.find("note FAIL " + failing) != std::string::npos;
                   }) >= 2;
        });
        callState = dlg.GetControlText(IDC_CALL_STATE);
    });
    // A failing scenario does not change the program's exit status.
    EXPECT_EQ(nExit, 0);
    EXPECT_TRUE(HasLineEnding(lines, "note step 1 passed: press PlaceIncomingCall"));
    EXPECT_TRUE(HasLineEnding(lines, "note run ended: 1 passed, 1 failed"))
        << ::testing::PrintToString(lines);
    EXPECT_TRUE(HasLineEnding(lines, "note PASS " + passing));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
        // ":3:" places the failure at the failing file's third line, its expect out step.
        return line.find("note FAIL " + failing + ":3: ") != std::string::npos;
    })) << ::testing::PrintToString(lines);
    EXPECT_EQ(callState, u"Incoming Call");  // as the last file left it
}

TYPED_TEST_P(WindowRunContract, AStoppedRunFailsItsFileAsStoppedAndGivesThePanelBack) {
    // The expected input never arrives, so the file stays on its first step until the run is
    // stopped.
    const std::string waiting = this->WriteFile("waiting.txt", "expect in 02 01 00 within 30000\n");
    std::vector<std::string> lines;
    bool bLockedDuringRun = false;
    bool bFreeAfterRun = false;
    this->RunWindow([&](TypeParam& dlg) {
        ASSERT_EQ(dlg.DoLogAction(LogAction::RunScenarios, {waiting}), "");
        // Waiting for the fresh start ensures the run is under way before the panel's lock is
        // checked.
        WaitForLog(dlg, [](const auto& shown) {
            return HasLineEnding(shown, "note dongle closed for a fresh start");
        });
        bLockedDuringRun = !dlg.IsControlEnabled(IDC_INCOMING_CALL);
        ASSERT_EQ(dlg.DoLogAction(LogAction::RunScenarios, {}), "");  // Stop run
        // Waits for both the file's own FAIL line, told apart from the summary by lacking "run
        // ended", and the summary itself.
        lines = WaitForLog(dlg, [](const auto& shown) {
            return std::any_of(shown.begin(), shown.end(),
                               [](const std::string& line) {
                                   return line.find(" note FAIL ") != std::string::npos &&
                                          line.find("run ended") == std::string::npos;
                               }) &&
                   HasLineEnding(shown, "note run ended: 0 passed, 1 failed");
        });
        // Re-enabling the panel may trail the summary line, so the state is polled for up to ten
        // seconds.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!dlg.IsControlEnabled(IDC_INCOMING_CALL) &&
               std::chrono::steady_clock::now() < deadline) {
            dlg.GetLogLines();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        bFreeAfterRun = dlg.IsControlEnabled(IDC_INCOMING_CALL);
    });
    EXPECT_TRUE(bLockedDuringRun);
    EXPECT_TRUE(bFreeAfterRun);
    EXPECT_TRUE(HasLineEnding(lines, "note FAIL " + waiting + ":1: the run was stopped"))
        << ::testing::PrintToString(lines);
}

// Only the lines after the last one that ends so.
inline std::vector<std::string> LinesAfter(const std::vector<std::string>& lines,
                                           const std::string& ending) {
    // Searched from the end so the last match counts; it.base() points just past that line. With
    // {a, m, b, m, c} and ending m the result is {c}; with no match it is empty.
    const auto it = std::find_if(lines.rbegin(), lines.rend(),
                                 [&](const std::string& line) { return line.ends_with(ending); });
    return it == lines.rend() ? std::vector<std::string>() : std::vector(it.base(), lines.end());
}

// The operator's clicks recorded from the window, and the recording run from the same window.
TYPED_TEST_P(WindowRunContract, ASessionRecordedFromTheWindowReplaysThere) {
    // Not written by the test; the recording creates the file.
    const std::string recorded = (this->m_folder / "recorded.txt").string();
    std::vector<std::string> lines;
    this->RunWindow([&](TypeParam& dlg) {
        ASSERT_EQ(dlg.DoLogAction(LogAction::RecordSession, {recorded}), "");
        // Lines after this mark belong to this recording alone, so earlier log lines cannot
        // satisfy the waits below.
        const std::string mark = "note session recorded to " + recorded;
        // The fresh start first: a click before the dongle opens again would be dropped.
        WaitForLog(dlg, [&](const auto& shown) {
            return HasLineEnding(LinesAfter(shown, mark),
                                 "note dongle found: (simulated) 0a12:1004 "
                                 "\"Sonvik Simulated Dongle\" serial "
                                 "SIMULATED location simulated");
        });
        // Waits until some line after the mark contains the given text, that is, until the
        // recording has taken in the last click.
        const auto shownAfter = [&](const std::string& what) {
            return WaitForLog(dlg, [&](const auto& shown) {
                const auto after = LinesAfter(shown, mark);
                return std::any_of(after.begin(), after.end(), [&](const std::string& line) {
                    return line.find(what) != std::string::npos;
                });
            });
        };
        // Typing the battery field and then clicking Send is recorded as a set step, a press step
        // and the report expected from it.
        ASSERT_TRUE(dlg.SetControlText(IDC_BATTERY, u"2"));
        ASSERT_TRUE(dlg.ClickControl(IDC_SEND_BATTERY));
        shownAfter("# BatteryLevel 2");
        ASSERT_TRUE(dlg.ClickControl(IDC_INCOMING_CALL));
        shownAfter("# CallStatus IncomingCall");
        // Empty arguments stop the recording, so the file is complete before it is run.
        EXPECT_EQ(dlg.DoLogAction(LogAction::RecordSession, {}), "");
        ASSERT_EQ(dlg.DoLogAction(LogAction::RunScenarios, {recorded}), "");
        lines = WaitForLog(dlg, [](const auto& shown) {
            return std::any_of(shown.begin(), shown.end(), [](const std::string& line) {
                return line.find("note run ended") != std::string::npos;
            });
        });
    });
    // The file is read only after RunWindow returns, when the window and its wiring are gone.
    std::ifstream file(recorded);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    // The leading "\n" requires the set step to begin its own line, and the whole block requires
    // the steps in the order the clicks were made.
    EXPECT_NE(text.find("\nset battery 2\npress SendBattery\nexpect out 02 04 00 02\n"
                        "press PlaceIncomingCall\n"
                        "expect out 02 02 01 81 09 22 31 32 33 34 35 36 37 22\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(HasLineEnding(lines, "note run ended: 1 passed, 0 failed"))
        << ::testing::PrintToString(lines) << text;
}

REGISTER_TYPED_TEST_SUITE_P(WindowRunContract, ASessionRecordedFromTheWindowReplaysThere,
                            APassingAndAFailingFileRunOneAfterTheOtherWithTheirVerdicts,
                            AStoppedRunFailsItsFileAsStoppedAndGivesThePanelBack);

}  // namespace sonvik::test
