// Scenario files as text: which lines are steps, what each holds, and which make the file invalid.
#include "scenario/scenario_file.h"

#include <gtest/gtest.h>

#include <fstream>

#include "panel/panel_layout.h"

namespace sonvik {
namespace {

using Kind = ScenarioStep::Kind;
using namespace std::chrono_literals;

// Fails the current test, naming the line and the message, when parsing fails, but still returns
// whatever steps were filled in, so the caller's size assertion reports the fault as well.
std::vector<ScenarioStep> Parse(std::string_view text) {
    std::vector<ScenarioStep> steps;
    ScenarioError error;
    EXPECT_TRUE(ParseScenario(text, steps, error)) << error.nLine << ": " << error.what;
    return steps;
}

// Expectations compare whole reports, so "02 02 01" must equal {2, 2, 1} followed by zeros. The
// copy is unchecked, so the list must not be longer than a report.
DongleReport Leading(std::initializer_list<std::uint8_t> bytes) {
    DongleReport report{};
    std::copy(bytes.begin(), bytes.end(), report.begin());
    return report;
}

TEST(ScenarioFile, StepsKeepTheirLinesAcrossCommentsBlanksAndCrlf) {
    // Line numbers count every physical line from 1, comments and blanks included, whether lines
    // end in CRLF or LF. The last line has no newline and is still a step.
    const auto steps = Parse(
        "# a call\r\n"
        "\r\n"
        "press PlaceIncomingCall\r\n"
        "   # indented comment\n"
        "  expect out 02 02 01 within 500  \n"
        "wait 0");
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(steps[0].nLine, 3);
    EXPECT_EQ(steps[0].kind, Kind::Command);
    EXPECT_EQ(steps[0].command.kind, ConsoleCommand::Kind::Press);
    EXPECT_EQ(steps[1].nLine, 5);
    EXPECT_EQ(steps[1].text, "expect out 02 02 01 within 500");
    EXPECT_EQ(steps[1].report, Leading({2, 2, 1}));
    EXPECT_EQ(steps[1].wait, 500ms);
    EXPECT_EQ(steps[2].kind, Kind::Wait);
    EXPECT_EQ(steps[2].wait, 0ms);
}

TEST(ScenarioFile, ExpectationsReadTheirPartsAndDefaultTheirWait) {
    // A step written without "within" gets kDefaultExpectWait, and "expect no out" may be written
    // with or without it.
    const auto steps = Parse(
        "expect in 02 01 00\n"
        "expect panel call Active Call with Call Waiting\n"
        "expect panel audio\n"
        "expect panel state Page Scan (Connectable) within 7\n"
        "expect panel usb Op\xC3\xA9rateur\n"
        "expect no out within 250\n"
        "expect no out\n"
        "expect out 0A 0b\n");
    ASSERT_EQ(steps.size(), 8u);
    EXPECT_EQ(steps[0].kind, Kind::ExpectIn);
    EXPECT_EQ(steps[0].report, Leading({2, 1, 0}));
    EXPECT_EQ(steps[0].wait, kDefaultExpectWait);
    EXPECT_EQ(steps[1].kind, Kind::ExpectPanel);
    // The panel word picks the field id, and the rest of the line becomes the expected UTF-16
    // text: the UTF-8 bytes C3 A9 on the fifth line become U+00E9.
    EXPECT_EQ(steps[1].nFieldId, IDC_CALL_STATE);
    EXPECT_EQ(steps[1].fieldText, u"Active Call with Call Waiting");
    EXPECT_EQ(steps[2].nFieldId, IDC_AUDIO_STATE);
    // Nothing after the field name means the field is expected to be empty.
    EXPECT_EQ(steps[2].fieldText, u"");
    EXPECT_EQ(steps[3].fieldText, u"Page Scan (Connectable)");
    // "within 7" is read as 7 milliseconds, with no unit written.
    EXPECT_EQ(steps[3].wait, 7ms);
    EXPECT_EQ(steps[4].fieldText, u"Op\u00e9rateur");
    EXPECT_EQ(steps[5].kind, Kind::ExpectNoOut);
    EXPECT_EQ(steps[5].wait, 250ms);
    EXPECT_EQ(steps[6].kind, Kind::ExpectNoOut);
    EXPECT_EQ(steps[6].wait, kDefaultExpectWait);
    EXPECT_EQ(steps[7].report, Leading({10, 11}));  // hex digits in either case
}

TEST(ScenarioFile, AnyLineThatIsNotAStepMakesTheFileInvalidAtThatLine) {
    const struct {
        std::string_view line;
        std::string_view why;  // a part of the message
    } cases[] = {
        {"dance", "unknown command 'dance'"},
        {"panel", "not scenario steps"},
        {"quit", "not scenario steps"},
        {"press", "press takes one request name"},
        {"unplug now", "takes nothing more"},
        {"set signal 3x", "digits only"},
        {"expect", "expect takes out, in, panel or no out"},
        {"expect out", "expect out takes up to 19 bytes"},
        {"expect out 2", "expect out takes up to 19 bytes"},
        {"expect out 02 within", "expect out takes up to 19 bytes"},
        {"expect in 02 01 within 5s", "within takes milliseconds"},
        {"expect out 00 01 02 03 04 05 06 07 08 09 0a 0b 0c 0d 0e 0f 10 11 12 13", "19 bytes"},
        {"expect panel colour red", "usb, state, call or audio"},
        {"expect panel call \xE9", "not valid UTF-8"},
        {"expect no out within", "expect no out takes nothing more, or within MS"},
        {"expect no out within 5 more", "expect no out takes nothing more, or within MS"},
        {"expect no in within 5", "expect no out takes nothing more, or within MS"},
        {"press EndCall within 300", "press takes one request name"},
        {"wait", "wait takes milliseconds"},
        {"wait -1", "wait takes milliseconds"},
        {"wait 3600001", "wait takes milliseconds"},
        {"expect out 02 within 99999999999", "within takes milliseconds"},
    };
    for (const auto& c : cases) {
        std::vector<ScenarioStep> steps;
        ScenarioError error;
        const std::string text = "# first\npress EndCall\n" + std::string(c.line) + "\nwait 1\n";
        EXPECT_FALSE(ParseScenario(text, steps, error)) << c.line;
        EXPECT_EQ(error.nLine, 3) << c.line;
        EXPECT_NE(error.what.find(c.why), std::string::npos) << c.line << " -> " << error.what;
        EXPECT_TRUE(steps.empty()) << c.line;
    }
}

// What Windows editors and people write: a byte order mark, tabs between words, an indented
// comment; and what a terminal must not be sent: the bytes of an unknown command, escaped.
TEST(ScenarioFile, AByteOrderMarkAndTabsAreReadAsPeopleMeanThem) {
    std::vector<ScenarioStep> steps;
    ScenarioError error;
    // The leading byte order mark is dropped, and tabs separate words just as spaces do.
    ASSERT_TRUE(ParseScenario("\xEF\xBB\xBFpress\tEndCall\n  # note\nexpect\tout 02\twithin\t5\n",
                              steps, error))
        << error.what;
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].command.kind, ConsoleCommand::Kind::Press);
    EXPECT_EQ(steps[1].wait, std::chrono::milliseconds(5));

    ScenarioFile file;
    std::string message;
    // An unknown command is quoted back with its control bytes written as \x escapes, under the
    // form path:line: message.
    const std::string path = ::testing::TempDir() + "escape.txt";
    std::ofstream(path) << "\x1b[31mRED\x1b[0m\x07\n";
    EXPECT_FALSE(LoadScenarioFile(path, file, message));
    EXPECT_EQ(message, path + ":1: unknown command '\\x1b[31mRED\\x1b[0m\\x07'");
}

TEST(ScenarioFile, LoadingNamesTheFileAndLineOrSaysItCannotBeRead) {
    ScenarioFile file;
    std::string error;
    EXPECT_FALSE(LoadScenarioFile("no/such/file.txt", file, error));
    EXPECT_EQ(error, "no/such/file.txt:0: cannot be read: no such file");
    EXPECT_FALSE(LoadScenarioFile(SONVIK_SOURCE_DIR "/tests", file, error));
    EXPECT_EQ(error, SONVIK_SOURCE_DIR "/tests:0: cannot be read: is a directory");
    const std::string invalid = SONVIK_SOURCE_DIR "/tests/scenario/invalid.txt";
    EXPECT_FALSE(LoadScenarioFile(invalid, file, error));
    // Only the prefix is checked: the invalid fixture's fault is on its fourth line.
    EXPECT_EQ(error.rfind(invalid + ":4: ", 0), 0u) << error;
}

}  // namespace
}  // namespace sonvik
