// What the window does with traces: the log saved as the trace of the same events would have
// been written, and a trace recorded from the middle of a run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "panel/traffic_log.h"
#include "programs/window_actions.h"
#include "session/pcapng_trace_writer.h"
#include "session/trace_files.h"
#include "support/pcapng_reading.h"
#include "support/report_builder.h"

namespace sonvik {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// Each line's time taken off.
std::string Untimed(const std::string& text) {
    return std::regex_replace(text, std::regex(R"((^|\n)\d+\.\d{3} )"), "$1");
}

// The file's blocks with each packet's time zeroed.
std::vector<std::string> BlocksWithoutTimes(const std::string& file) {
    std::vector<std::string> blocks = test::PcapngBlocks(file);
    for (std::string& block : blocks) {
        if (test::Little32(block, 0) == 6) {
            block.replace(12, 8, 8, '\0');
        }
    }
    return blocks;
}

class WindowTraces : public ::testing::Test {
  protected:
    void SetUp() override {
        m_folder = std::filesystem::temp_directory_path() /
                   ("sonvik-window-traces-" +
                    std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }

    // The same run heard by the log and by a trace of each format, as the program's traces are.
    void RunEvents(IReportTrace& trace) {
        trace.OnNote("start sonvik 0.1.0 at 2026-12-13T10:00:00.000000Z --simulate");
        trace.OnOutputReport(test::Report({0x02, 0x02, 0x01, 0x81, 0x03, 0x22, 0x31, 0x22}), true);
        trace.OnInputReport(test::Report({0x02, 0x01, 0x00}));
        trace.OnOutputReport(test::Report({0x02, 0x08, 0x00}), false);
        trace.OnNote("scenario a\nb.txt");
    }

    std::filesystem::path m_folder;
};

TEST_F(WindowTraces, TheSavedLogIsTheTraceOfTheSameEventsInEitherFormat) {
    const auto start = ProgramStartTime();
    std::string text;
    std::string pcapng;
    CTraceWriter textWriter(text, start);
    CPcapngTraceWriter pcapngWriter(pcapng, start, "dongle 0a12:1004 (simulated)");
    CTrafficLog log(start);
    CTraceFanOut all;
    all.Add(textWriter);
    all.Add(pcapngWriter);
    all.Add(log);
    RunEvents(all);
    log.TakePending();

    std::string error;
    const auto savedText = m_folder / "saved.trace";
    ASSERT_TRUE(SaveTrafficLog(log.Entries(), savedText.string(), "dongle 0a12:1004 (simulated)",
                               "unused: the log has its start note", error))
        << error;
    EXPECT_EQ(Untimed(ReadAll(savedText)), Untimed(text));

    const auto savedPcapng = m_folder / "saved.PCAPNG";
    ASSERT_TRUE(SaveTrafficLog(log.Entries(), savedPcapng.string(), "dongle 0a12:1004 (simulated)",
                               "unused", error))
        << error;
    EXPECT_EQ(BlocksWithoutTimes(ReadAll(savedPcapng)), BlocksWithoutTimes(pcapng));
}

// Lines gone from the log's start take the start note with them: the saved file is led by the
// program's, so that its times still tell the wall clock.
TEST_F(WindowTraces, ASavedLogWithoutItsStartIsLedByTheProgramsStartNote) {
    CTrafficLog log(ProgramStartTime());
    log.OnInputReport(test::Report({0x02, 0x00, 0x04}));
    log.TakePending();
    std::string error;
    const auto saved = m_folder / "saved.trace";
    ASSERT_TRUE(SaveTrafficLog(log.Entries(), saved.string(), "dongle", "start sonvik x", error));
    const std::string text = ReadAll(saved);
    EXPECT_TRUE(text.starts_with("0.000 note start sonvik x\n")) << text;
    EXPECT_NE(text.find(" in 02 00 04 "), std::string::npos) << text;

    EXPECT_FALSE(SaveTrafficLog(log.Entries(), (m_folder / "no" / "such.trace").string(), "dongle",
                                "start", error));
    EXPECT_FALSE(error.empty());
}

// "Record trace" writes from now on, exactly as --trace would: its own start note with the
// options, the events while it records and none after, and the end.
TEST_F(WindowTraces, ARecordingHoldsItsStartNoteTheEventsWhileItRecordsAndItsEnd) {
    CTraceFiles traces;
    std::string error;
    const auto openFile = [](const std::string& path, bool bBinary, std::string& reason) {
        std::FILE* pFile = std::fopen(path.c_str(), bBinary ? "ab" : "a");
        if (pFile == nullptr) {
            reason = "cannot open " + path;
        }
        return pFile;
    };
    const auto sayFailure = [](const std::string&, std::string_view) {};
    ASSERT_TRUE(traces.Open(CommandLine{}, UsbIds{}, openFile, sayFailure, error));
    CTrafficLog log(ProgramStartTime());
    traces.AddLive(log);
    const std::vector<std::string_view> args{"--simulate"};
    traces.Start(args);
    TraceNote("before");
    const auto path = m_folder / "recorded.trace";
    ASSERT_TRUE(traces.StartRecording(path.string(), openFile, sayFailure, error)) << error;
    EXPECT_EQ(traces.RecordingPath(), path.string());
    EXPECT_FALSE(traces.StartRecording(path.string(), openFile, sayFailure, error));
    TraceInputReport(test::Report({0x02, 0x00, 0x04}));
    EXPECT_TRUE(traces.StopRecording());
    EXPECT_EQ(traces.RecordingPath(), std::nullopt);
    TraceNote("after");

    std::istringstream lines(Untimed(ReadAll(path)));
    std::vector<std::string> recorded;
    for (std::string line; std::getline(lines, line);) {
        if (line.ends_with('\r')) {
            line.pop_back();  // a text file's line end on Windows
        }
        recorded.push_back(line);
    }
    ASSERT_EQ(recorded.size(), 3u) << ReadAll(path);
    EXPECT_TRUE(
        std::regex_match(recorded[0], std::regex(R"(note start sonvik \S+ at \S+Z --simulate)")))
        << recorded[0];
    EXPECT_TRUE(recorded[1].starts_with("in 02 00 04 00")) << recorded[1];
    EXPECT_EQ(recorded[2], "note end");

    log.TakePending();
    EXPECT_EQ(log.LineCount(), 4u);  // the live log heard all: start, before, in, after
    traces.End();
    traces.RemoveLive(log);
    EXPECT_TRUE(traces.Close());
}

}  // namespace
}  // namespace sonvik
