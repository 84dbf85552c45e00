/*
 * CConsole turns typed text into panel actions and simulated-dongle input reports. HandleInputText
 * cuts the incoming pieces into lines, and HandleLine dispatches each line on its first word.
 * Panel commands call the IConsolePanel operations. Hands-free commands build a DongleReport and
 * queue it on the simulated dongle, and without one they only report that --simulate is needed.
 * Every outcome is written as a line through m_write: errors as "error ..." and, once
 * EchoOutputReports is called, each output report the dongle receives as "out ...". The destructor
 * removes that listener again.
 */
#include "app/console/console.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "app/panel_layout.h"
#include "common/utf8_text.h"
#include "hid/simulated/simulated_dongle.h"
#include "poll/request_table.h"
#include "protocol/dongle_event.h"
#include "protocol/report_description.h"

namespace sonvik {

namespace {

// Splits off the first word; the rest keeps its inner blanks.
std::string_view NextWord(std::string_view& text) {
    // When the text holds only blanks, it is emptied so that a loop over NextWord ends. For
    // example, "  set signal 5" returns "set" and leaves " signal 5".
    const auto nStart = text.find_first_not_of(' ');
    if (nStart == std::string_view::npos) {
        text = {};
        return {};
    }
    text.remove_prefix(nStart);
    // find gives npos for the last word, so min clamps the end to the text's size.
    const auto nEnd = std::min(text.find(' '), text.size());
    const std::string_view word = text.substr(0, nEnd);
    text.remove_prefix(nEnd);
    return word;
}

// Callers check that this is empty to reject trailing words after the arguments they expect.
std::string_view Rest(std::string_view text) {
    const auto nStart = text.find_first_not_of(' ');
    return nStart == std::string_view::npos ? std::string_view() : text.substr(nStart);
}

// Digits, as typed: ASCII only, checked by the caller.
WideText Widen(std::string_view text) {
    // This widens byte by byte, which is right only for ASCII. Callers pass it digits that
    // IsDigits has already checked.
    return WideText(text.begin(), text.end());
}

// This rejects empty text, any trailing non-digit and values above 255. nByte is left untouched on
// failure. The base is given by the caller, and a "0x" prefix is not accepted here.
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

bool IsDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct NamedControl {
    std::string_view name;
    int nId;
};

// These map the words typed after set, check and panel to the panel's control IDs.
constexpr NamedControl kNumberFields[] = {
    {"signal", IDC_SIGNAL}, {"battery", IDC_BATTERY}, {"memory", IDC_MEMORY_LOCATION}};
constexpr NamedControl kCheckBoxes[] = {{"available", IDC_AVAILABLE},
                                        {"roam", IDC_ROAM},
                                        {"lastdial", IDC_LAST_DIAL},
                                        {"vr", IDC_VOICE_RECOGNITION}};
constexpr NamedControl kFields[] = {{"usb", IDC_USB_NAME},
                                    {"state", IDC_DONGLE_STATE},
                                    {"call", IDC_CALL_STATE},
                                    {"audio", IDC_AUDIO_STATE}};

// This is a linear search by exact name; it returns nullptr when nothing matches, including for an
// empty name.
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

constexpr HandsFreeWord kHandsFreeWords[] = {
    {"answer", HfAnswer},      {"hangup", HfHangUp},           {"dial", HfDial},
    {"memdial", HfMemoryDial}, {"redial", HfLastNumberRedial}, {"clcc", HfListCurrentCalls},
};

// Byte 0 is the report ID, byte 1 the command and byte 2 its first argument; value-initialisation
// leaves every other byte zero.
DongleReport InputReport(int nCommand, std::uint8_t nFirst) {
    DongleReport report{};
    report[0] = kReportId;
    report[1] = static_cast<std::uint8_t>(nCommand);
    report[2] = nFirst;
    return report;
}

}  // namespace

CConsole::CConsole(IConsolePanel& panel, CSimulatedDongle* pDongle, LineWriter write)
    : m_panel(panel), m_pDongle(pDongle), m_write(std::move(write)) {}

// The listener captures this, so it is cleared before the console goes.
CConsole::~CConsole() {
    if (m_pDongle != nullptr) {
        m_pDongle->SetReportListener({});
    }
}

// Until this is called, output reports are not echoed; without a simulated dongle it does nothing.
void CConsole::EchoOutputReports() {
    if (m_pDongle != nullptr) {
        m_pDongle->SetReportListener(
            [this](const DongleReport& report) { m_write(FormatOutputLine(report)); });
    }
}

std::string CConsole::FormatOutputLine(const DongleReport& report) {
    return "out " + FormatReportBytes(report) + "  # " + DescribeHostReport(report);
}

// An empty piece marks the end of the stream, so Finish hands on a last line that had no line end.
// An over-long line is dropped and reported through Fail.
void CConsole::HandleInputText(std::string_view piece) {
    const auto handle = [this](std::string_view line) { HandleLine(line); };
    if (piece.empty()) {
        m_lines.Finish(handle);
        return;
    }
    m_lines.Feed(piece, handle, [this] {
        Fail("a line is longer than " + std::to_string(CLineSplitter::kMaxLineLength) +
             " bytes; it was dropped");
    });
}

void CConsole::HandleLine(std::string_view line) {
    // This strips a trailing carriage return so CRLF input parses like LF input.
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    std::string_view rest = line;
    const std::string_view command = NextWord(rest);
    // Blank lines are ignored without an error.
    if (command.empty()) {
        return;
    }
    if (command == "press") {
        HandlePress(rest);
    } else if (command == "set") {
        HandleSet(rest);
    } else if (command == "check") {
        HandleCheck(rest);
    } else if (command == "panel") {
        HandlePanel();
    } else if (command == "quit") {
        m_panel.CloseWindow();
    } else if (command == "in") {
        HandleInput(rest);
    } else if (command == "hf") {
        HandleHandsFree(rest);
    } else if (command == "link" || command == "audio" || command == "vr") {
        // The words link, audio and vr each select the report command their one-byte value is sent
        // with.
        const int nCommand = command == "link"    ? DongleStateReport
                             : command == "audio" ? AudioStateReport
                                                  : VoiceRecognitionReport;
        HandleStateReport(nCommand, rest);
    } else if (command == "unplug" || command == "plug" || command == "namefail") {
        HandleCable(command);
    } else {
        Fail("unknown command '" + std::string(command) + "'");
    }
}

// This takes exactly one request name. ClickControl answers false while the panel is not open.
bool CConsole::HandlePress(std::string_view rest) {
    const std::string_view name = NextWord(rest);
    const auto request = FindPanelRequest(name);
    if (!request || !Rest(rest).empty()) {
        return Fail("press takes one request name, such as PlaceIncomingCall");
    }
    // Fail always returns false, so this line's result is the click's success.
    return m_panel.ClickControl(GetRequestControlId(*request)) || Fail("the panel is not open");
}

bool CConsole::HandleSet(std::string_view rest) {
    const std::string_view what = NextWord(rest);
    // The operator name is the only value that may contain blanks.
    if (what == "operator") {
        // The rest of the line, blanks inside it kept, as the panel would hold it typed.
        const std::optional<WideText> name = DecodeUtf8(Rest(rest));
        if (!name) {
            return Fail("the operator name is not valid UTF-8");
        }
        return m_panel.SetControlText(IDC_OPERATOR, *name) || Fail("the panel is not open");
    }
    const NamedControl* pField = FindNamed(kNumberFields, what);
    const std::string_view value = NextWord(rest);
    // Both an unknown field name and extra words end here. A missing value passes this check and
    // fails the digits test, so "set battery" reports that battery takes digits only.
    if (pField == nullptr || !Rest(rest).empty()) {
        return Fail("set takes signal, battery or memory and a number, or operator and a name");
    }
    if (!IsDigits(value)) {
        return Fail("the " + std::string(what) + " field takes digits only");
    }
    // No range check is made here; the digits go to the field as typed.
    return m_panel.SetControlText(pField->nId, Widen(value)) || Fail("the panel is not open");
}

bool CConsole::HandleCheck(std::string_view rest) {
    const NamedControl* pBox = FindNamed(kCheckBoxes, NextWord(rest));
    const std::string_view state = NextWord(rest);
    // The state must be exactly "on" or "off".
    if (pBox == nullptr || (state != "on" && state != "off") || !Rest(rest).empty()) {
        return Fail("check takes available, roam, lastdial or vr, and on or off");
    }
    return m_panel.SetCheck(pBox->nId, state == "on") || Fail("the panel is not open");
}

// This always writes four lines, one per entry of kFields, with each control's text UTF-8 encoded.
bool CConsole::HandlePanel() {
    for (const NamedControl& field : kFields) {
        m_write("panel " + std::string(field.name) + " " +
                EncodeUtf8(m_panel.GetControlText(field.nId)));
    }
    return true;
}

bool CConsole::HandleInput(std::string_view rest) {
    DongleReport report{};
    std::size_t nCount = 0;
    for (std::string_view word = NextWord(rest); !word.empty(); word = NextWord(rest)) {
        // The count is checked before parsing, so a word beyond report.size() never writes past
        // the array. Each word must be exactly two hex digits, so "0x1" or "f" is rejected. Bytes
        // not given stay zero.
        if (nCount == report.size() || word.size() != 2 || !ParseByte(word, 16, report[nCount])) {
            return Fail("in takes up to 19 bytes of two hex digits each");
        }
        ++nCount;
    }
    if (nCount == 0) {
        return Fail("in takes up to 19 bytes of two hex digits each");
    }
    return QueueReport(report);
}

bool CConsole::HandleHandsFree(std::string_view rest) {
    const std::string_view word = NextWord(rest);
    const auto* pWord = std::find_if(std::begin(kHandsFreeWords), std::end(kHandsFreeWords),
                                     [&](const HandsFreeWord& w) { return w.word == word; });
    if (pWord == std::end(kHandsFreeWords)) {
        return Fail("hf takes answer, hangup, dial, redial, clcc or memdial DIGITS");
    }
    DongleReport report = InputReport(HandsFreeRequest, static_cast<std::uint8_t>(pWord->nCode));
    const std::string_view location = NextWord(rest);
    // This is true when memdial lacks a location or another word has one, or when anything trails.
    if ((pWord->nCode == HfMemoryDial) != !location.empty() || !Rest(rest).empty()) {
        return Fail("only memdial takes a location, and it takes one");
    }
    if (location.size() > kEventPayloadCount - 2) {
        return Fail("a memory location has at most 15 characters");
    }
    // Byte 3 holds the location's length and its characters follow from byte 4. Non-memdial words
    // leave the length at 0.
    report[3] = static_cast<std::uint8_t>(location.size());
    std::copy(location.begin(), location.end(), report.begin() + 4);
    return QueueReport(report);
}

bool CConsole::HandleStateReport(int nCommand, std::string_view rest) {
    std::uint8_t nValue = 0;
    const std::string_view value = NextWord(rest);
    // "0x1f" is parsed as hex 1f, giving 31, while "31" is decimal. "0x" alone leaves empty text,
    // which ParseByte rejects.
    const bool bHex = value.starts_with("0x");
    if (!ParseByte(bHex ? value.substr(2) : value, bHex ? 16 : 10, nValue) || !Rest(rest).empty()) {
        return Fail("link, audio and vr take one number from 0 to 255");
    }
    return QueueReport(InputReport(nCommand, nValue));
}

bool CConsole::HandleCable(std::string_view command) {
    // Dongle() has already written the error, so a missing dongle returns false without a second
    // message.
    CSimulatedDongle* pDongle = Dongle();
    if (pDongle == nullptr) {
        return false;
    }
    if (command == "unplug") {
        pDongle->Unplug();
    } else if (command == "plug") {
        pDongle->Plug();
    } else {
        pDongle->FailNextNameRead();
    }
    return true;
}

bool CConsole::QueueReport(const DongleReport& report) {
    CSimulatedDongle* pDongle = Dongle();
    if (pDongle == nullptr) {
        return false;
    }
    // QueueInputReport answering false is reported as a closed dongle.
    return pDongle->QueueInputReport(report) || Fail("the simulated dongle is not open");
}

// The error is written here, but the null pointer is still returned, so every caller must check
// it.
CSimulatedDongle* CConsole::Dongle() {
    if (m_pDongle == nullptr) {
        Fail("the hands-free side needs --simulate");
    }
    return m_pDongle;
}

// Fail returns false so that handlers can end with "return Fail(...)" or "ok || Fail(...)".
bool CConsole::Fail(const std::string& why) {
    m_write("error " + why);
    return false;
}

}  // namespace sonvik
