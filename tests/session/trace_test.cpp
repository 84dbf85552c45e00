// The trace: its lines exactly, the input reports' descriptions, and the option on both programs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "protocol/dongle_event.h"
#include "protocol/host_commands.h"
#include "protocol/report_description.h"
#include "session/program_start.h"
#include "session/trace_writer.h"
#include "support/recording_transport.h"
#include "support/report_builder.h"

namespace sonvik {
namespace {

// Rewinds first so every line the writer put out is read from the start. fgets keeps each line's
// newline, which the timed pattern below requires; a line of 512 characters or more would come
// back split over two entries.
std::vector<std::string> ReadLines(std::FILE* pFile) {
    std::rewind(pFile);
    std::vector<std::string> lines;
    char szLine[512];
    while (std::fgets(szLine, sizeof szLine, pFile) != nullptr) {
        lines.emplace_back(szLine);
    }
    return lines;
}

// The writer and the program trace live only in the inner scope, so their destruction writes the
// closing "note end" before the file is read back.
TEST(Trace, EveryReportAndNoteIsOneTimedLineInOrder) {
    std::FILE* pFile = std::tmpfile();
    ASSERT_NE(pFile, nullptr);
    {
        const auto start = ProgramClock::now();
        CTraceWriter writer(pFile, start);
        const std::vector<std::string_view> args = {"--simulate", "--trace", "x.trace"};
        CProgramTrace trace(writer, start, args);
        test::RecordingTransport transport;
        // The quoted number goes out as 22 31 … 37 22, after a length byte of 09 that counts both
        // quote marks.
        SendCallStatusWithNumber(transport, DongleDevice{}, IncomingCall, "\"1234567\"");
        // With delivery off, the next send fails, so its out line is followed by "note the send
        // failed".
        transport.m_bDeliver = false;
        // The expected line shows this 260 going out as the byte 04 and described as
        // "SignalStrength 4".
        SendSignalStrength(transport, DongleDevice{}, 260);
        DongleEvent event;
        // Only decoding is called here, yet an "in" line is expected, so decoding an input report
        // is itself traced. Every report line shows 19 bytes, zero-padded.
        DecodeDongleEvent(test::Report({2, 1, 0}), event);
    }
    const std::vector<std::string> lines = ReadLines(pFile);
    std::fclose(pFile);
    const std::string zeros10 = "00 00 00 00 00 00 00 00 00 00";
    // The version is taken from VersionText by dropping its first 7 characters and its last one.
    const std::vector<std::string> expected = {
        "note start sonvik " + VersionText().substr(7, VersionText().size() - 8) + " at " +
            "WALL-CLOCK --simulate --trace x.trace",
        "out 02 02 01 81 09 22 31 32 33 34 35 36 37 22 00 00 00 00 00  # CallStatus "
        "IncomingCall \"1234567\"",
        "out 02 03 00 04 00 00 00 00 00 " + zeros10 + "  # SignalStrength 4",
        "note the send failed",
        "in 02 01 00 00 00 00 00 00 00 " + zeros10 + "  # HandsFreeRequest HfAnswer",
        "note end",
    };
    ASSERT_EQ(lines.size(), expected.size());
    // Whole seconds, exactly three decimals, one space, the text, then the newline; a line cut by
    // fgets has no newline and fails to match.
    const std::regex kTimed(R"(^(\d+)\.(\d{3}) (.*)\n$)");
    double fLast = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[i], match, kTimed)) << lines[i];
        // The start's wall-clock time has a test of its own.
        const std::regex kWallClock(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{6}Z)");
        // The start note's wall-clock time differs on each run, so it is replaced before the line
        // is compared.
        EXPECT_EQ(std::regex_replace(match[3].str(), kWallClock, "WALL-CLOCK"), expected[i]);
        const double fSeconds = std::stod(match[1].str() + "." + match[2].str());
        // Times may repeat at millisecond resolution but never go back.
        EXPECT_GE(fSeconds, fLast);
        fLast = fSeconds;
    }
}

// The wall-clock time of 0.000, in UTC to the microsecond, so that a trace lines up with other
// captures: it lies between the clock read before the writer was made and after.
TEST(Trace, TheStartNamesTheWallClockTimeOfItsZero) {
    const auto before = std::chrono::system_clock::now();
    const std::string wallClock = WallClockText(ProgramClock::now());
    const auto after = std::chrono::system_clock::now();
    std::smatch match;
    ASSERT_TRUE(std::regex_match(
        wallClock, match, std::regex(R"((\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})\.\d{6}Z)")))
        << wallClock;
    const auto part = [&](int n) { return std::stoi(match[n].str()); };
    using namespace std::chrono;
    const sys_seconds shown = sys_days(year(part(1)) / part(2) / part(3)) + hours(part(4)) +
                              minutes(part(5)) + seconds(part(6));
    // The parsed time has its microseconds dropped, so both bounds are compared in whole seconds;
    // the lower bound is one second early, the upper bound is exact.
    EXPECT_GE(shown, floor<seconds>(before) - seconds(1));
    EXPECT_LE(shown, floor<seconds>(after));
}

// After the trace object is destroyed, the send below must add nothing. With no options given, the
// file holds just the start note and the end note.
TEST(Trace, NothingIsHeardOnceTheTraceIsGone) {
    std::FILE* pFile = std::tmpfile();
    ASSERT_NE(pFile, nullptr);
    {
        CTraceWriter writer(pFile, ProgramClock::now());
        CProgramTrace trace(writer, ProgramClock::now(), {});
    }
    EXPECT_FALSE(IsReportTraceOn());
    test::RecordingTransport transport;
    SendHostPresence(transport, DongleDevice{}, true);
    EXPECT_EQ(ReadLines(pFile).size(), 2u);  // start and end only
    std::fclose(pFile);
}

// Unknown sub-codes and commands fall back to their numbers ("sub-code 9", "command 7"). Memory
// dial's byte 2 is a digit count, so '4' '2' reads as "42".
TEST(Trace, InputReportsAreDescribedByName) {
    const struct {
        DongleReport report;
        const char* pszMeaning;
    } cases[] = {
        {test::Report({2, 0, 4}), "DongleStateReport Connected"},
        {test::Report({2, 0, 9}), "DongleStateReport sub-code 9"},
        {test::Report({2, 1, 3, 2, '4', '2'}), "HandsFreeRequest HfMemoryDial 42"},
        {test::Report({2, 1, 5}), "HandsFreeRequest HfListCurrentCalls"},
        {test::Report({2, 2, 2}), "AudioStateReport connected"},
        {test::Report({2, 2, 1}), "AudioStateReport disconnected"},
        {test::Report({2, 3, 1}), "VoiceRecognitionReport on"},
        {test::Report({2, 7}), "command 7"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DescribeDongleReport(c.report), c.pszMeaning);
    }
}

// "-" names standard output, which only a platform whose second field is true accepts; the other
// is refused with kUsageError, though both help texts list the option.
TEST(Trace, StandardOutputIsATraceOnlyWhereThereIsOne) {
    const std::vector<std::string_view> args = {"--trace", "-"};
    ProgramPlatform withConsole{"sonvik", true, ""};  // standard error and output
    ProgramPlatform withoutConsole{"sonvik.exe", false, ""};
    EXPECT_TRUE(ReadProgramStart(args, withConsole, {}).bRun);
    const ProgramStart refused = ReadProgramStart(args, withoutConsole, {});
    EXPECT_FALSE(refused.bRun);
    EXPECT_EQ(refused.nExitCode, kUsageError);
    for (const ProgramPlatform& platform : {withConsole, withoutConsole}) {
        EXPECT_NE(HelpText(platform).find("--trace FILE"), std::string::npos);
    }
}

}  // namespace
}  // namespace sonvik
