/*
 * Parses scenario text into steps. ParseScenario splits the text into lines, turns tabs into
 * spaces, trims each line, skips blank and '#' lines and hands the rest to ParseStep. ParseStep
 * sends expect and wait lines to their own parsers and everything else to the console command
 * parser. Before reading what is expected, the report and panel parsers use TakeWithin to take an
 * optional trailing "within MS" off the line. LoadScenarioFile reads a size-bounded regular file
 * and puts the path and line in front of any error; at the first bad line, every step parsed so
 * far is dropped.
 */
#include "scenario/scenario_file.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "common/file_io.h"
#include "common/utf8_text.h"
#include "panel/panel_fields.h"

namespace sonvik {

namespace {

using Kind = ScenarioStep::Kind;

// Longer waits than an hour are typing mistakes.
constexpr std::uint32_t kMaxMilliseconds = 3'600'000;

std::string_view TrimEnd(std::string_view text) {
    // Only the end is trimmed, of spaces, tabs and the CR of a CRLF line; a line of blanks alone
    // becomes empty.
    const auto nLast = text.find_last_not_of(" \t\r");
    return nLast == std::string_view::npos ? std::string_view() : text.substr(0, nLast + 1);
}

std::optional<std::chrono::milliseconds> ParseMilliseconds(std::string_view text) {
    std::uint32_t nValue = 0;
    const auto [pEnd, error] = std::from_chars(text.data(), text.data() + text.size(), nValue);
    // The whole text must be a plain decimal number: empty text, a sign, trailing characters, a
    // value past uint32 or past an hour give nullopt. "1500" gives 1500 ms, "1500ms" nothing.
    if (text.empty() || error != std::errc() || pEnd != text.data() + text.size() ||
        nValue > kMaxMilliseconds) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(nValue);
}

// Takes a trailing "within MS" off the text into the step; false when it is there but wrong.
bool TakeWithin(std::string_view& text, ScenarioStep& step, std::string& error) {
    // Looks at the last two words: in "01 02 within 500" the last space splits off "500", and the
    // word before it is "within", so wait becomes 500 ms and text becomes "01 02". When the
    // second-to-last word is not "within", the text is left alone and the step keeps its default
    // wait.
    const auto nLastSpace = text.rfind(' ');
    if (nLastSpace == std::string_view::npos) {
        return true;
    }
    std::string_view head = TrimEnd(text.substr(0, nLastSpace));
    const auto nWordStart = head.rfind(' ');
    const std::string_view word =
        nWordStart == std::string_view::npos ? head : head.substr(nWordStart + 1);
    if (word != "within") {
        return true;
    }
    const auto wait = ParseMilliseconds(text.substr(nLastSpace + 1));
    if (!wait) {
        error = "within takes milliseconds, 0 to 3600000";
        return false;
    }
    step.wait = *wait;
    // With nothing before "within", the text becomes empty.
    text = nWordStart == std::string_view::npos ? std::string_view()
                                                : TrimEnd(head.substr(0, nWordStart));
    return true;
}

bool ParseExpectReport(std::string_view rest, ScenarioStep& step, std::string& error) {
    const std::string_view direction = NextWord(rest);
    // Any word other than "out" reads as in; ParseExpect calls here only for out or in.
    step.kind = direction == "out" ? Kind::ExpectOut : Kind::ExpectIn;
    if (!TakeWithin(rest, step, error)) {
        return false;
    }
    if (!ParseReportBytes(rest, step.report)) {
        error = "expect " + std::string(direction) +
                " takes up to 19 bytes of two hex digits each, then within MS if wanted";
        return false;
    }
    return true;
}

bool ParseExpectPanel(std::string_view rest, ScenarioStep& step, std::string& error) {
    step.kind = Kind::ExpectPanel;
    const std::string_view field = NextWord(rest);
    const NamedPanelField* pField = FindPanelField(field);
    if (pField == nullptr) {
        error = "expect panel takes usb, state, call or audio, then the text";
        return false;
    }
    if (!TakeWithin(rest, step, error)) {
        return false;
    }
    // The rest after the field name, with its leading blanks dropped, is the expected text; it may
    // hold spaces or be empty.
    const std::optional<WideText> text = DecodeUtf8(SkipBlanks(rest));
    if (!text) {
        error = "the expected text is not valid UTF-8";
        return false;
    }
    step.nFieldId = pField->nId;
    step.fieldText = *text;
    return true;
}

// "expect no out", or "expect no out within MS": like every expectation, it waits 2000 ms unless
// told otherwise.
bool ParseExpectNoOut(std::string_view rest, ScenarioStep& step, std::string& error) {
    step.kind = Kind::ExpectNoOut;
    const bool bOut = NextWord(rest) == "out";
    const std::string_view within = NextWord(rest);
    // With no word after out, the 2000 ms default is kept; "within" must be followed by
    // milliseconds, and any other word fails. "expect no out within 300" sets 300 ms, and "expect
    // no in" fails because bOut is false.
    const auto wait = within.empty()       ? std::optional(kDefaultExpectWait)
                      : within == "within" ? ParseMilliseconds(NextWord(rest))
                                           : std::nullopt;
    if (!bOut || !wait || !SkipBlanks(rest).empty()) {
        error = "expect no out takes nothing more, or within MS, 0 to 3600000";
        return false;
    }
    step.wait = *wait;
    return true;
}

bool ParseExpect(std::string_view rest, ScenarioStep& step, std::string& error) {
    // The first word is read from a copy, so out and in receive the whole rest with their
    // direction word, while panel and no receive only what follows their word.
    std::string_view words = rest;
    const std::string_view what = NextWord(words);
    if (what == "out" || what == "in") {
        return ParseExpectReport(rest, step, error);
    }
    if (what == "panel") {
        return ParseExpectPanel(words, step, error);
    }
    if (what == "no") {
        return ParseExpectNoOut(words, step, error);
    }
    error = "expect takes out, in, panel or no out";
    return false;
}

bool ParseWait(std::string_view rest, ScenarioStep& step, std::string& error) {
    step.kind = Kind::Wait;
    const auto wait = ParseMilliseconds(NextWord(rest));
    if (!wait || !SkipBlanks(rest).empty()) {
        error = "wait takes milliseconds, 0 to 3600000";
        return false;
    }
    step.wait = *wait;
    return true;
}

bool ParseCommandStep(std::string_view line, ScenarioStep& step, std::string& error) {
    step.kind = Kind::Command;
    if (!ParseConsoleCommand(line, step.command, error)) {
        return false;
    }
    // A command of kind None passes as it is; any other kind must be marked as a scenario step.
    if (step.command.kind != ConsoleCommand::Kind::None && !step.command.bScenarioStep) {
        error = "panel and quit are not scenario steps; use expect panel, and the end of the file";
        return false;
    }
    return true;
}

bool ParseStep(std::string_view line, ScenarioStep& step, std::string& error) {
    std::string_view rest = line;
    const std::string_view word = NextWord(rest);
    if (word == "expect") {
        return ParseExpect(rest, step, error);
    }
    if (word == "wait") {
        return ParseWait(rest, step, error);
    }
    // Any line not starting with expect or wait, unknown words included, goes to the console
    // command parser, and that parser's error is passed back.
    return ParseCommandStep(line, step, error);
}

}  // namespace

bool ParseScenario(std::string_view text, std::vector<ScenarioStep>& steps, ScenarioError& error) {
    steps.clear();
    // A leading byte order mark is dropped so the first line parses as written.
    text = SkipByteOrderMark(text);
    int nLine = 0;
    while (!text.empty()) {
        // Lines are counted before blank and comment lines are skipped, so nLine is the line in
        // the file, counted from 1.
        ++nLine;
        const auto nEnd = text.find('\n');
        // A tab is a blank between words, as people expect.
        std::string whole(text.substr(0, nEnd));
        std::replace(whole.begin(), whole.end(), '\t', ' ');
        const std::string_view line = TrimEnd(SkipBlanks(whole));
        // A last line without a newline is still read, and a final newline adds no empty line.
        text = nEnd == std::string_view::npos ? std::string_view() : text.substr(nEnd + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        ScenarioStep step;
        step.nLine = nLine;
        step.text = std::string(line);
        if (!ParseStep(line, step, error.what)) {
            error.nLine = nLine;
            steps.clear();
            return false;
        }
        steps.push_back(std::move(step));
    }
    return true;
}

bool LoadScenarioFile(const std::string& path, ScenarioFile& file, std::string& error) {
    file.path = path;
    // Only a regular file: a FIFO or a terminal would block the run, a directory is no scenario.
    std::string text;
    std::string reason;
    // Missing gets its own reason and then shares the failure message; since no line was reached,
    // the error reads like "a.txt:0: cannot be read: no such file".
    switch (ReadRegularFile(path, kMaxScenarioFileSize, text, reason)) {
        case ReadResult::Missing:
            reason = "no such file";
            [[fallthrough]];
        case ReadResult::Failed:
            error = EscapeUnprintable(path) + ":0: cannot be read: " + reason;
            return false;
        case ReadResult::Read:
            break;
    }
    ScenarioError parseError;
    if (!ParseScenario(text, file.steps, parseError)) {
        error = EscapeUnprintable(path) + ":" + std::to_string(parseError.nLine) + ": " +
                EscapeUnprintable(parseError.what);
        return false;
    }
    return true;
}

}  // namespace sonvik
