/*
 * Turns one console or scenario line into a ConsoleCommand and, the other way, turns recorded
 * actions back into such lines. ParseConsoleCommand tidies the line, takes its first word and
 * looks it up in kCommands. That row either hands the rest of the line to a word-specific parser
 * or names a kind that takes nothing more. The name tables kNumberFields, kCheckBoxes and
 * kHandsFreeWords serve both directions, so a line built by SettingLine, CheckLine or UnitLine
 * parses back to the same control or report. UnitLine relies on this: it proposes friendly lines
 * and keeps one only if it parses back to the exact report.
 */
#include "console/console_command.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "common/utf8_text.h"
#include "panel/panel_layout.h"
#include "poll/request_table.h"
#include "protocol/dongle_event.h"

namespace sonvik {

namespace {

using Kind = ConsoleCommand::Kind;

// Accepts only text that is wholly one number in nBase and fits a byte. In base 16 "1f" gives 31,
// while "256", "12x", "-1" and "" all answer false and leave nByte untouched.
bool ParseByte(std::string_view text, int nBase, std::uint8_t& nByte) {
    unsigned nValue = 0;
    const auto [pEnd, error] =
        std::from_chars(text.data(), text.data() + text.size(), nValue, nBase);
    if (text.empty() || error != std::errc() || pEnd != text.data() + text.size() || nValue > 255) {
        return false;
    }
    nByte = static_cast<std::uint8_t>(nValue);
    return true;
}

// At least one character, and only 0 to 9: no sign and no blanks.
bool IsDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct NamedControl {
    std::string_view name;
    int nId;
};

constexpr NamedControl kNumberFields[] = {
    {"signal", IDC_SIGNAL}, {"battery", IDC_BATTERY}, {"memory", IDC_MEMORY_LOCATION}};
constexpr NamedControl kCheckBoxes[] = {{"available", IDC_AVAILABLE},
                                        {"roam", IDC_ROAM},
                                        {"lastdial", IDC_LAST_DIAL},
                                        {"vr", IDC_VOICE_RECOGNITION}};

// Linear, exact and case-sensitive search by name over one of the tables above; null when no entry
// matches.
template <std::size_t N>
const NamedControl* FindNamed(const NamedControl (&controls)[N], std::string_view name) {
    const auto* pFound = std::find_if(std::begin(controls), std::end(controls),
                                      [&](const NamedControl& c) { return c.name == name; });
    return pFound != std::end(controls) ? pFound : nullptr;
}

struct HandsFreeWord {
    std::string_view word;
    HfRequestCode nCode;
};

// One entry per request listed by SONVIK_HF_REQUESTS, pairing the console word with its request
// code; ParseHandsFree and UnitLine both search it.
constexpr HandsFreeWord kHandsFreeWords[] = {
#define SONVIK_HF_WORD(name, value, text, word) {word, name},
    SONVIK_HF_REQUESTS(SONVIK_HF_WORD)
#undef SONVIK_HF_WORD
};

// Value-initialised, so every byte past the third is zero; ParseHandsFree fills bytes from index 3
// on, and UnitLine's whole-report comparison depends on those zeros.
DongleReport InputReport(int nCommand, std::uint8_t nFirst) {
    DongleReport report{};
    report[0] = kReportId;
    report[1] = static_cast<std::uint8_t>(nCommand);
    report[2] = nFirst;
    return report;
}

// Each parser answers the error text, empty when the line was understood.
using Parsed = std::string;

// The kind and control are written only after the name is found and no further word follows it.
Parsed ParsePress(std::string_view rest, ConsoleCommand& command) {
    const auto request = FindPanelRequest(NextWord(rest));
    if (!request || !SkipBlanks(rest).empty()) {
        return "press takes one request name, such as PlaceIncomingCall";
    }
    command.kind = Kind::Press;
    command.nControlId = GetRequestControlId(*request);
    return {};
}

Parsed ParseSet(std::string_view rest, ConsoleCommand& command) {
    const std::string_view what = NextWord(rest);
    // Kind is set before validation, so an error below leaves it set here; ParseConsoleCommand
    // resets the whole command on any error.
    command.kind = Kind::SetText;
    if (what == "operator") {
        // The rest of the line, blanks inside it kept, as the panel would hold it typed.
        const std::optional<WideText> name = DecodeUtf8(SkipBlanks(rest));
        if (!name) {
            return "the operator name is not valid UTF-8";
        }
        command.nControlId = IDC_OPERATOR;
        command.text = *name;
        return {};
    }
    const NamedControl* pField = FindNamed(kNumberFields, what);
    const std::string_view value = NextWord(rest);
    if (pField == nullptr || !SkipBlanks(rest).empty()) {
        return "set takes signal, battery or memory and a number, or operator and a name";
    }
    // Also reached with no value at all: "set signal" passes the check above with an empty value
    // and fails here.
    if (!IsDigits(value)) {
        return "the " + std::string(what) + " field takes digits only";
    }
    command.nControlId = pField->nId;
    command.text = WideText(value.begin(), value.end());  // ASCII digits
    return {};
}

Parsed ParseCheck(std::string_view rest, ConsoleCommand& command) {
    const NamedControl* pBox = FindNamed(kCheckBoxes, NextWord(rest));
    const std::string_view state = NextWord(rest);
    // States are exactly "on" or "off", case-sensitive, and a third word is rejected as well.
    if (pBox == nullptr || (state != "on" && state != "off") || !SkipBlanks(rest).empty()) {
        return "check takes available, roam, lastdial or vr, and on or off";
    }
    command.kind = Kind::SetCheck;
    command.nControlId = pBox->nId;
    command.bChecked = state == "on";
    return {};
}

Parsed ParseInput(std::string_view rest, ConsoleCommand& command) {
    // ParseReportBytes leaves command.report alone on failure, so the kind is set only once the
    // bytes are in.
    if (!ParseReportBytes(rest, command.report)) {
        return "in takes up to 19 bytes of two hex digits each";
    }
    command.kind = Kind::Input;
    return {};
}

Parsed ParseHandsFree(std::string_view rest, ConsoleCommand& command) {
    const std::string_view word = NextWord(rest);
    const auto* pWord = std::find_if(std::begin(kHandsFreeWords), std::end(kHandsFreeWords),
                                     [&](const HandsFreeWord& w) { return w.word == word; });
    if (pWord == std::end(kHandsFreeWords)) {
        return "hf takes answer, hangup, dial, redial, clcc or memdial DIGITS";
    }
    const std::string_view location = NextWord(rest);
    // Both sides must agree: memdial needs a location and every other word refuses one. So "hf
    // answer 5" and a bare "hf memdial" both fail here.
    if ((pWord->nCode == HfMemoryDial) != !location.empty() || !SkipBlanks(rest).empty()) {
        return "only memdial takes a location, and it takes one";
    }
    if (location.size() > kEventPayloadCount - 2) {
        return "a memory location has at most 15 characters";
    }
    command.kind = Kind::Input;
    command.report = InputReport(HandsFreeRequest, static_cast<std::uint8_t>(pWord->nCode));
    // The location's length goes in byte 3 and its characters, as typed, from byte 4 on.
    command.report[3] = static_cast<std::uint8_t>(location.size());
    std::copy(location.begin(), location.end(), command.report.begin() + 4);
    return {};
}

// A leading "0x" switches to hex: "0x1f" and "31" both give 31, while "0x" alone, "0X1f" or "300"
// fail.
Parsed ParseStateReport(int nCommand, std::string_view rest, ConsoleCommand& command) {
    std::uint8_t nValue = 0;
    const std::string_view value = NextWord(rest);
    const bool bHex = value.starts_with("0x");
    if (!ParseByte(bHex ? value.substr(2) : value, bHex ? 16 : 10, nValue) ||
        !SkipBlanks(rest).empty()) {
        return "link, audio and vr take one number from 0 to 255";
    }
    command.kind = Kind::Input;
    command.report = InputReport(nCommand, nValue);
    return {};
}

// Bakes the report's command into a function with the plain parser signature, so that a kCommands
// row can point at it.
template <int nCommand>
Parsed ParseStateReport(std::string_view rest, ConsoleCommand& command) {
    return ParseStateReport(nCommand, rest, command);
}

// Every command: its word, how the rest of its line is read (none: a word alone, of that kind),
// whether it plays the hands-free unit and whether a scenario file may hold it.
struct CommandRow {
    std::string_view name;
    Parsed (*parse)(std::string_view rest, ConsoleCommand& command);
    // Used only when parse is null; each parser sets its own kind.
    Kind nBareKind;
    bool bPlaysUnit;
    bool bScenarioStep;
};

// Looked up by exact word, so each word should appear once; panel and quit are the only rows a
// scenario file may not hold.
constexpr CommandRow kCommands[] = {
    {"press", ParsePress, Kind::None, false, true},
    {"set", ParseSet, Kind::None, false, true},
    {"check", ParseCheck, Kind::None, false, true},
    {"panel", nullptr, Kind::ShowPanel, false, false},
    {"quit", nullptr, Kind::Quit, false, false},
    {"in", ParseInput, Kind::None, true, true},
    {"hf", ParseHandsFree, Kind::None, true, true},
    {"link", ParseStateReport<DongleStateReport>, Kind::None, true, true},
    {"audio", ParseStateReport<AudioStateReport>, Kind::None, true, true},
    {"vr", ParseStateReport<VoiceRecognitionReport>, Kind::None, true, true},
    {"unplug", nullptr, Kind::Unplug, true, true},
    {"plug", nullptr, Kind::Plug, true, true},
    {"namefail", nullptr, Kind::NameFail, true, true},
};

Parsed ParseCommand(std::string_view name, std::string_view rest, ConsoleCommand& command) {
    const auto* pRow = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&](const CommandRow& row) { return row.name == name; });
    if (pRow == std::end(kCommands)) {
        return "unknown command '" + std::string(name) + "'";
    }
    // The flags are set before parsing; on failure ParseConsoleCommand discards them along with
    // everything else.
    command.bPlaysUnit = pRow->bPlaysUnit;
    command.bScenarioStep = pRow->bScenarioStep;
    if (pRow->parse != nullptr) {
        return pRow->parse(rest, command);
    }
    command.kind = pRow->nBareKind;
    // Bare commands allow trailing blanks but no further word: "quit " passes, "quit now" fails.
    return SkipBlanks(rest).empty() ? Parsed() : std::string(name) + " takes nothing more";
}

}  // namespace

// Only spaces separate words here, because ParseConsoleCommand has already turned tabs into
// spaces. Example: "  hf memdial 12" answers "hf" and leaves " memdial 12", with its leading blank
// kept for the next call to skip. At the end of the text it answers an empty word.
std::string_view NextWord(std::string_view& text) {
    text = SkipBlanks(text);
    const auto nEnd = std::min(text.find(' '), text.size());
    const std::string_view word = text.substr(0, nEnd);
    text.remove_prefix(nEnd);
    return word;
}

// Answers an empty view when the text is empty or all spaces.
std::string_view SkipBlanks(std::string_view text) {
    const auto nStart = text.find_first_not_of(' ');
    return nStart == std::string_view::npos ? std::string_view() : text.substr(nStart);
}

bool ParseReportBytes(std::string_view text, DongleReport& report) {
    // Built in a local copy so that report is unchanged whenever the answer is false.
    DongleReport bytes{};
    std::size_t nCount = 0;
    for (std::string_view word = NextWord(text); !word.empty(); word = NextWord(text)) {
        // Each word must be exactly two hex digits, in either case, and a word beyond the report's
        // size fails rather than being dropped; "2 01" fails on its first word.
        if (nCount == bytes.size() || word.size() != 2 || !ParseByte(word, 16, bytes[nCount])) {
            return false;
        }
        ++nCount;
    }
    // A line of only blanks yields no word and is refused, not read as an all-zero report.
    if (nCount == 0) {
        return false;
    }
    report = bytes;
    return true;
}

std::string PressLine(PanelRequest nRequest) {
    return "press " + std::string(PanelRequestName(nRequest));
}

// The reverse of ParseSet: the operator's text as UTF-8, a number field by its table name, and an
// empty string for any other control.
std::string SettingLine(int nControlId, std::u16string_view value) {
    if (nControlId == IDC_OPERATOR) {
        return "set operator " + EncodeUtf8(value);
    }
    const auto* pField = std::find_if(std::begin(kNumberFields), std::end(kNumberFields),
                                      [&](const NamedControl& c) { return c.nId == nControlId; });
    return pField != std::end(kNumberFields)
               ? "set " + std::string(pField->name) + " " + EncodeUtf8(value)
               : std::string();
}

// Empty for a control that is not one of the console's check boxes.
std::string CheckLine(int nControlId, bool bChecked) {
    const auto* pBox = std::find_if(std::begin(kCheckBoxes), std::end(kCheckBoxes),
                                    [&](const NamedControl& c) { return c.nId == nControlId; });
    if (pBox == std::end(kCheckBoxes)) {
        return {};
    }
    return "check " + std::string(pBox->name) + (bChecked ? " on" : " off");
}

std::string TrimmedReportBytes(const DongleReport& report) {
    std::size_t nCount = report.size();
    // Always keeps the first two bytes: a report starting 02 05 followed by zeros gives "02 05",
    // and one starting 02 00 followed by zeros gives "02 00".
    while (nCount > 2 && report[nCount - 1] == 0) {
        --nCount;
    }
    std::string text;
    // Two lowercase hex digits plus the terminator always fit, since a byte prints as at most ff.
    char szByte[4];
    for (std::size_t i = 0; i < nCount; ++i) {
        std::snprintf(szByte, sizeof szByte, "%02x", report[i]);
        text.append(i == 0 ? "" : " ").append(szByte);
    }
    return text;
}

// The friendliest command that makes exactly this report: each is tried and read back.
std::string UnitLine(const DongleReport& report) {
    std::vector<std::string> candidates;
    // Every word whose code matches the request byte becomes a candidate, in table order.
    if (report[1] == HandsFreeRequest) {
        for (const HandsFreeWord& word : kHandsFreeWords) {
            if (word.nCode == report[2]) {
                std::string line = "hf " + std::string(word.word);
                if (word.nCode == HfMemoryDial) {
                    // The location is read back from byte 4 with byte 3 as its length, clamped to
                    // the same limit ParseHandsFree enforces.
                    line.append(" ").append(
                        reinterpret_cast<const char*>(&report[4]),
                        std::min<std::size_t>(report[3], kEventPayloadCount - 2));
                }
                candidates.push_back(line);
            }
        }
    }
    // A state report's value byte is written back in decimal: a link report with value 4 proposes
    // "link 4".
    const std::pair<int, const char*> kStateWords[] = {
        {DongleStateReport, "link"}, {AudioStateReport, "audio"}, {VoiceRecognitionReport, "vr"}};
    for (const auto& [nCommand, pszWord] : kStateWords) {
        if (report[1] == nCommand) {
            candidates.push_back(std::string(pszWord) + " " + std::to_string(report[2]));
        }
    }
    // A candidate is kept only if parsing it gives exactly this report. A link report with a
    // nonzero byte 3, or a memdial location holding a space, parses differently and falls through
    // to "in" with the raw bytes.
    for (const std::string& line : candidates) {
        ConsoleCommand command;
        std::string error;
        if (ParseConsoleCommand(line, command, error) && command.kind == Kind::Input &&
            command.report == report) {
            return line;
        }
    }
    return "in " + TrimmedReportBytes(report);
}

bool ParseConsoleCommand(std::string_view text, ConsoleCommand& command, std::string& error) {
    // One trailing carriage return is dropped, so lines ending in CR LF read the same as those
    // ending in LF.
    if (!text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
    }
    // A tab is a blank between words, as people expect.
    std::string line(text);
    std::replace(line.begin(), line.end(), '\t', ' ');
    // Cleared first so that no field from an earlier command leaks into this one. A blank line
    // then answers true with kind None and leaves error as it was.
    command = ConsoleCommand{};
    std::string_view rest = line;
    const std::string_view name = NextWord(rest);
    if (name.empty()) {
        return true;
    }
    error = ParseCommand(name, rest, command);
    if (!error.empty()) {
        // A failing parser may already have set the kind or flags, so the command is cleared and
        // the caller never sees half a command.
        command = ConsoleCommand{};
        return false;
    }
    return true;
}

}  // namespace sonvik
