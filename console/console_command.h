#pragma once

#include <string>
#include <string_view>

#include "common/wide_text.h"
#include "poll/panel_request.h"
#include "protocol/dongle_report.h"

namespace sonvik {

// One console line, understood but not yet carried out: what the console does at once and what
// a scenario file checks before anything runs.
struct ConsoleCommand {
    enum class Kind {
        None,
        Press,
        SetText,
        SetCheck,
        ShowPanel,
        Quit,
        Input,
        Unplug,
        Plug,
        NameFail
    };

    Kind kind = Kind::None;      // None: a blank line
    bool bPlaysUnit = false;     // the hands-free unit's side, through the simulated dongle
    bool bScenarioStep = false;  // a scenario file may hold it
    int nControlId = 0;          // Press, SetText, SetCheck
    WideText text;               // SetText
    bool bChecked = false;       // SetCheck
    DongleReport report{};       // Input: what the hands-free side sends
};

// The command a line holds, or false with why it cannot be understood.
bool ParseConsoleCommand(std::string_view line, ConsoleCommand& command, std::string& error);

// "02 01 00": up to a report's length of bytes, two hex digits each, the rest zero; false for
// anything else, or for no bytes at all.
bool ParseReportBytes(std::string_view text, DongleReport& report);

// The lines that would do again what happened, as a recorded scenario holds them: the operator's
// press, setting and box, and the command that plays the unit sending a report ("hf answer",
// "link 4", "audio 2", "vr 1", or "in ..." for anything else). SettingLine answers empty when the
// control is no setting the console can make.
std::string PressLine(PanelRequest nRequest);
std::string SettingLine(int nControlId, std::u16string_view value);
std::string CheckLine(int nControlId, bool bChecked);
std::string UnitLine(const DongleReport& report);

// "02 02 01 ...": the bytes up to the last that is not zero, and at least two.
std::string TrimmedReportBytes(const DongleReport& report);

// Splits off the first word; the rest keeps its inner blanks.
std::string_view NextWord(std::string_view& text);

// The text without its leading blanks.
std::string_view SkipBlanks(std::string_view text);

}  // namespace sonvik
