#include "scenario/session_recorder.h"

#include <algorithm>
#include <utility>

#include "common/file_io.h"
#include "common/utf8_text.h"
#include "console/console_command.h"
#include "panel/panel_fields.h"
#include "panel/panel_layout.h"
#include "panel/state_texts.h"
#include "protocol/dongle_event.h"
#include "protocol/host_commands.h"
#include "scenario/scenario_file.h"

namespace sonvik {

namespace {

constexpr long long kReplyFloorMs = kDefaultExpectWait.count();
// A real unit's action needs a person, or a qualification suite, at the bench.
constexpr long long kUnitFloorMs = 30'000;

constexpr int kSettingTexts[] = {IDC_SIGNAL, IDC_BATTERY, IDC_OPERATOR, IDC_MEMORY_LOCATION};
// The boxes only the operator changes; the voice recognition box follows the dongle too, so
// only its presses are recorded.
constexpr int kSettingBoxes[] = {IDC_AVAILABLE, IDC_ROAM, IDC_LAST_DIAL};
constexpr int kRecordedFields[] = {IDC_DONGLE_STATE, IDC_CALL_STATE, IDC_AUDIO_STATE};

std::string FieldName(int nId) {
    for (const NamedPanelField& field : kNamedPanelFields) {
        if (field.nId == nId) {
            return std::string(field.name);
        }
    }
    return {};
}

// The box whose click raises the request, if it is a box's.
std::optional<int> ToggledBox(PanelRequest nRequest) {
    const int nId = GetRequestControlId(nRequest);
    const ControlItem* pControl = FindPanelControl(nId);
    return pControl != nullptr && pControl->nKind == CHECK_BOX ? std::optional(nId) : std::nullopt;
}

// The host leaving is no step's reply: every run ends with it, once its file is done.
bool IsHostLeaving(const DongleReport& report) {
    DongleReport leaving{};
    leaving[0] = kReportId;
    leaving[1] = static_cast<std::uint8_t>(HostPresence);
    return report == leaving;
}

// Whether a scenario file reads the line back as one command that sets exactly this text; a
// control byte (an escape sequence) is never written into the file raw.
bool ReadsBackAs(const std::string& line, int nId, const WideText& text) {
    if (std::any_of(line.begin(), line.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; })) {
        return false;
    }
    std::vector<ScenarioStep> steps;
    ScenarioError error;
    return ParseScenario(line + "\n", steps, error) && steps.size() == 1 &&
           steps[0].command.kind == ConsoleCommand::Kind::SetText &&
           steps[0].command.nControlId == nId && steps[0].command.text == text;
}

}  // namespace

CSessionRecorder::CSessionRecorder(Clock clock) : m_clock(std::move(clock)) {}

CSessionRecorder::Settings CSessionRecorder::StartSettings() {
    Settings settings;
    settings.texts[IDC_OPERATOR] = {};
    for (const InitialNumber& number : GetInitialNumbers()) {
        const std::string digits = std::to_string(number.nValue);
        settings.texts[number.nId] = WideText(digits.begin(), digits.end());
    }
    for (const int nId : kSettingBoxes) {
        settings.boxes[nId] = false;
    }
    for (const InitialCheck& check : GetInitialChecks()) {
        settings.boxes[check.nId] = check.bChecked;
    }
    return settings;
}

CSessionRecorder::Settings CSessionRecorder::ReadSettings() {
    Settings settings;
    IDialogPanel* pPanel = m_pPanel.load(std::memory_order_acquire);
    if (pPanel == nullptr) {
        return settings;
    }
    IDialogPanel& panel = *pPanel;
    for (const int nId : kSettingTexts) {
        WideText text = panel.GetControlText(nId);
        if (nId != IDC_OPERATOR) {
            // As the phone reads it: an empty or unreadable field sends 0.
            const std::string digits = std::to_string(ParsePanelNumber(text));
            text = WideText(digits.begin(), digits.end());
        }
        settings.texts[nId] = text;
    }
    settings.boxes[IDC_AVAILABLE] = panel.IsNetworkAvailable();
    settings.boxes[IDC_ROAM] = panel.IsRoaming();
    settings.boxes[IDC_LAST_DIAL] = panel.IsLastDialEnabled();
    return settings;
}

void CSessionRecorder::Start(IDialogPanel& panel, std::vector<std::string> header,
                             bool bSimulatedUnit) {
    std::lock_guard lock(m_mutex);
    m_bSimulatedUnit = bSimulatedUnit;
    m_pPanel.store(&panel, std::memory_order_release);
    m_header = std::move(header);
    m_lines.clear();
    m_dongle.clear();
    m_bStepsBegun = false;
    m_bInSynchronisation = false;
    m_bReplugged = false;
    m_foundAt.reset();
    m_recordedFields.clear();
    m_recordedSettings = StartSettings();
    m_stepStart = m_clock();
    m_bRecording = true;
}

bool CSessionRecorder::IsRecording() {
    return m_bRecording;
}

std::string CSessionRecorder::Stop() {
    std::lock_guard lock(m_mutex);
    if (m_bStepsBegun) {
        WriteFieldChanges();
    }
    m_bRecording = false;
    m_pPanel.store(nullptr, std::memory_order_release);
    std::string text;
    for (const std::string& line : m_header) {
        text.append("# ").append(EscapeUnprintable(line)).append("\n");
    }
    text.append("# dongle: ").append(m_dongle.empty() ? "none found" : m_dongle).append("\n");
    for (const std::string& line : m_lines) {
        text.append(line).append("\n");
    }
    return text;
}

void CSessionRecorder::OnRequestCarriedOut(PanelRequest nRequest) {
    if (!m_bRecording) {
        return;
    }
    const Settings settings = ReadSettings();
    std::lock_guard lock(m_mutex);
    if (!m_bRecording) {
        return;
    }
    BeginStep(nRequest, settings);
    Write(PressLine(nRequest));
}

void CSessionRecorder::OnInputReport(const DongleReport& report) {
    if (!m_bRecording) {
        return;
    }
    const Settings settings = ReadSettings();
    std::lock_guard lock(m_mutex);
    if (!m_bRecording) {
        return;
    }
    const TimePoint now = m_clock();
    if (IsAnswerToTheSynchronisation(report, now)) {
        return;
    }
    const auto seen = now - m_stepStart;  // how long the unit took since the last step
    BeginStep(std::nullopt, settings);
    Write(UnitLine(report));
    Write("expect in " + TrimmedReportBytes(report) + " within " +
          std::to_string(WithinFor(seen, kUnitFloorMs)));
}

void CSessionRecorder::OnOutputReport(const DongleReport& report, bool /*bSent*/) {
    std::lock_guard lock(m_mutex);
    if (!m_bRecording || !m_bStepsBegun || m_bInSynchronisation || IsHostLeaving(report)) {
        return;
    }
    const long long nWithin =
        WithinFor(m_clock() - m_stepStart, m_bReplugged ? kUnitFloorMs : kReplyFloorMs);
    m_bReplugged = false;
    Write("expect out " + TrimmedReportBytes(report) +
          (nWithin != kReplyFloorMs ? " within " + std::to_string(nWithin) : ""));
}

void CSessionRecorder::OnNote(std::string_view text) {
    std::lock_guard lock(m_mutex);
    if (!m_bRecording) {
        return;
    }
    constexpr std::string_view kFound = "dongle found: ";
    if (text.starts_with(kFound)) {
        if (m_dongle.empty()) {
            m_dongle = EscapeUnprintable(text.substr(kFound.size()));
        }
        m_foundAt = m_clock();
        m_bLinkAnswered = false;
        m_bAudioAnswered = false;
        if (!m_bStepsBegun) {
            m_bInSynchronisation = true;  // every run does it before its first step
            return;
        }
        WriteFieldChanges();
        Write("plug");
        m_bReplugged = true;
        m_stepStart = m_clock();
    } else if (text == "dongle given up" && m_bStepsBegun) {
        WriteFieldChanges();
        Write("unplug");
        Write("expect panel usb " + EncodeUtf8(GetSearchingText()) + " within " +
              std::to_string(kUnitFloorMs));
        m_stepStart = m_clock();
    }
}

// A real unit answers each synchronisation at once with its link state and its audio state.
// Every run gets that answer, before or after its first step as the timing falls, so a run
// cannot match it: it is not recorded. Within 2 s of the dongle being found, that is whatever
// comes before the first step, and the first link and audio state reports even after one. A
// unit's own first action comes later, once someone acts.
bool CSessionRecorder::IsAnswerToTheSynchronisation(const DongleReport& report, TimePoint now) {
    constexpr std::chrono::milliseconds kAnswerTime{2000};
    if (m_bSimulatedUnit || !m_foundAt || now - *m_foundAt >= kAnswerTime) {
        return false;
    }
    bool* pAnswered = report[1] == DongleStateReport  ? &m_bLinkAnswered
                      : report[1] == AudioStateReport ? &m_bAudioAnswered
                                                      : nullptr;
    const bool bFirstOfItsKind = pAnswered != nullptr && !std::exchange(*pAnswered, true);
    return (!m_bStepsBegun && m_bInSynchronisation) || bFirstOfItsKind;
}

void CSessionRecorder::OnFieldShown(int nId, const WideText& text) {
    std::lock_guard lock(m_mutex);
    m_shownFields[nId] = text;
}

void CSessionRecorder::BeginStep(std::optional<PanelRequest> request, const Settings& now) {
    if (!m_bStepsBegun) {
        // The fields as the start state shows them once synchronised: no step made them.
        for (const int nId : kRecordedFields) {
            m_recordedFields[nId] = m_shownFields[nId];
        }
        m_bStepsBegun = true;
    }
    m_bInSynchronisation = false;
    m_bReplugged = false;
    WriteFieldChanges();
    WriteSettings(request, now);
    m_stepStart = m_clock();
}

void CSessionRecorder::WriteFieldChanges() {
    for (const int nId : kRecordedFields) {
        const WideText& shown = m_shownFields[nId];
        if (m_recordedFields[nId] != shown) {
            m_recordedFields[nId] = shown;
            // Built by appending, which GCC 12 at -O3 does not misread as overlap.
            std::string line = "expect panel ";
            line.append(FieldName(nId));
            if (!shown.empty()) {
                line.append(" ").append(EncodeUtf8(shown));
            }
            Write(std::move(line));
        }
    }
}

void CSessionRecorder::WriteSettings(std::optional<PanelRequest> request, const Settings& now) {
    if (request) {
        // The click toggled its box before the request came: a replay's press toggles it too.
        if (const auto box = ToggledBox(*request); box && now.boxes.contains(*box)) {
            m_recordedSettings.boxes[*box] = now.boxes.at(*box);
        }
    }
    for (const auto& [nId, text] : now.texts) {
        if (m_recordedSettings.texts[nId] == text) {
            continue;
        }
        m_recordedSettings.texts[nId] = text;
        const std::string line = SettingLine(nId, text);
        if (ReadsBackAs(line, nId, text)) {
            Write(line);
        } else {
            // A name no scenario line can hold (a line end, a blank at either end): said, and
            // the file stays valid.
            Write("# not recorded, no step can set it: " + EscapeUnprintable(line));
        }
    }
    for (const auto& [nId, bChecked] : now.boxes) {
        if (m_recordedSettings.boxes[nId] != bChecked) {
            m_recordedSettings.boxes[nId] = bChecked;
            Write(CheckLine(nId, bChecked));
        }
    }
}

void CSessionRecorder::Write(std::string line) {
    m_lines.push_back(std::move(line));
}

long long CSessionRecorder::WithinFor(std::chrono::steady_clock::duration seen,
                                      long long nFloorMs) {
    const auto nTwiceMs = 2 * std::chrono::ceil<std::chrono::milliseconds>(seen).count();
    const long long nRounded = (nTwiceMs + 99) / 100 * 100;
    return std::max(nFloorMs, nRounded);
}

}  // namespace sonvik
