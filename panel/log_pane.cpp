/*
 * Holds the log pane's logic that every binding shares: finding buttons, marking and colouring log
 * lines, adding file endings, and carrying out button presses on IWindowActions through
 * CLogPaneState. CLogPaneState asks the actions for the recording and run state on each call and
 * keeps only the hidden-log choice and the last run lock it reported. A binding asks NeedsFiles,
 * shows its file dialog if the answer is yes, then hands the chosen paths to CarryOut. The
 * window-settings helpers read and write the one-line file that keeps the hidden-log choice.
 */
#include "panel/log_pane.h"

#include <algorithm>

#include "common/file_io.h"

namespace sonvik {

const LogPaneButton* FindLogPaneButton(int nId) {
    const auto it = std::find_if(kLogPaneButtons.begin(), kLogPaneButtons.end(),
                                 [nId](const LogPaneButton& b) { return b.nId == nId; });
    // Null for an ID that no log button has.
    return it != kLogPaneButtons.end() ? &*it : nullptr;
}

LogLineStyle GetLogLineStyle(TrafficKind kind) {
    switch (kind) {
        case TrafficKind::Out:
            return {"> ", 0x1f4e9c};  // the host's reports: blue
        case TrafficKind::In:
            return {"< ", 0x2e7d32};  // the dongle's: green
        case TrafficKind::Note:
            return {"  ", 0x5f5f5f};
        case TrafficKind::Dropped:
            break;
    }
    // Dropped lines leave the switch and get this style; so would any value outside the enum.
    return {"  ", 0xa0522d};
}

std::string ShownLogLine(const CTrafficLog& log, std::size_t nLine) {
    std::string line = GetLogLineStyle(log.LineKind(nLine)).pszMark;
    line.append(log.LineText(nLine));
    return line;
}

std::string WithTypeEnding(const std::string& path, const TraceFileType& type) {
    const auto nSlash = path.find_last_of("/\\");
    const auto nDot = path.find_last_of('.');
    // The dot only counts as an ending if it lies after the last slash or backslash:
    // "/tmp/a.b/log" becomes "/tmp/a.b/log.trace", while "log.txt" and ".hidden" are returned as
    // they are.
    if (nDot != std::string::npos && (nSlash == std::string::npos || nDot > nSlash)) {
        return path;
    }
    return path + type.pszEnding;
}

CLogPaneState::CLogPaneState(CTrafficLog& log, IWindowActions& actions)
    : m_log(log), m_actions(actions), m_bLogHidden(actions.LoadLogHidden().value_or(false)) {}

// Only starting something asks for files; stopping a recording or a run, clearing and toggling
// need none.
bool CLogPaneState::NeedsFiles(LogAction action) {
    switch (action) {
        case LogAction::SaveLog:
            return true;
        case LogAction::RecordTrace:
            return !m_actions.RecordingPath();
        case LogAction::RecordSession:
            return !m_actions.SessionRecordingPath();
        case LogAction::RunScenarios:
            return !m_actions.IsRunning();
        default:
            return false;
    }
}

std::string CLogPaneState::CarryOut(LogAction action, const std::vector<std::string>& paths) {
    // This guard keeps paths.front() below from being called on an empty vector.
    if (NeedsFiles(action) && paths.empty()) {
        return "no file was chosen";
    }
    switch (action) {
        case LogAction::SaveLog:
            return m_actions.SaveLog(paths.front(), m_log.Entries());
        case LogAction::RecordTrace:
            // Each recording button toggles. StopRecording reports nothing, so stopping a trace
            // always succeeds, while StopSessionRecording returns its own error text because the
            // file is written only when the recording stops.
            if (m_actions.RecordingPath()) {
                m_actions.StopRecording();
                return {};
            }
            return m_actions.StartRecording(paths.front());
        case LogAction::RecordSession:
            if (m_actions.SessionRecordingPath()) {
                return m_actions.StopSessionRecording();
            }
            return m_actions.StartSessionRecording(paths.front());
        case LogAction::RunScenarios:
            if (m_actions.IsRunning()) {
                m_actions.StopRun();
                return {};
            }
            // Every chosen path is passed on, not just the first.
            return m_actions.RunScenarios(paths);
        case LogAction::ClearLog:
            m_log.Clear();
            return {};
        case LogAction::ToggleLog:
            // The new choice is saved at once on every toggle, not only when the window closes.
            m_bLogHidden = !m_bLogHidden;
            m_actions.SaveLogHidden(m_bLogHidden);
            return {};
    }
    // Reached only for a value outside the enum.
    return {};
}

// Save log and Clear log have the same text in both states, so the default case leaves them
// unchanged.
const char16_t* CLogPaneState::ButtonText(const LogPaneButton& button) {
    bool bActive = false;
    switch (button.action) {
        case LogAction::RecordTrace:
            bActive = m_actions.RecordingPath().has_value();
            break;
        case LogAction::RecordSession:
            bActive = m_actions.SessionRecordingPath().has_value();
            break;
        case LogAction::RunScenarios:
            bActive = m_actions.IsRunning();
            break;
        case LogAction::ToggleLog:
            bActive = m_bLogHidden;
            break;
        default:
            break;
    }
    return bActive ? button.pszActiveText : button.pszText;
}

// Parts come in a fixed order: run, then session, then trace, joined by "; ". For example, a run
// together with a trace to a.trace gives "Running scenario files; Recording the trace to a.trace",
// and nothing going on gives an empty text.
std::string CLogPaneState::StatusText() {
    std::string text;
    if (m_actions.IsRunning()) {
        text = "Running scenario files";
    }
    if (const auto path = m_actions.SessionRecordingPath()) {
        text.append(text.empty() ? "" : "; ").append("Recording the session to ").append(*path);
    }
    if (const auto path = m_actions.RecordingPath()) {
        text.append(text.empty() ? "" : "; ").append("Recording the trace to ").append(*path);
    }
    return text;
}

// Reports only changes. m_bRunLocked starts false, so a first call with no run answers nothing,
// and a first call during a run answers true once.
std::optional<bool> CLogPaneState::TakeRunLockChange() {
    const bool bLocked = m_actions.IsRunning();
    if (bLocked == m_bRunLocked) {
        return std::nullopt;
    }
    m_bRunLocked = bLocked;
    return bLocked;
}

// Scans the whole control table on every call.
std::vector<int> RunLockedControls() {
    std::vector<int> ids;
    for (const ControlItem& item : GetPanelControls()) {
        if (item.nKind == PUSH_BUTTON || item.nKind == CHECK_BOX) {
            ids.push_back(item.nId);
        }
    }
    return ids;
}

std::optional<bool> ParseWindowSettings(std::string_view text) {
    // Only trailing CR and LF are stripped, so "log = hidden\r\n" parses. Other spacing, a second
    // line or different case gives no choice.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    if (text == "log = hidden") {
        return true;
    }
    if (text == "log = shown") {
        return false;
    }
    return std::nullopt;
}

std::optional<bool> ReadWindowSettingsFile(const std::string& path) {
    constexpr std::size_t kMaxSettingsSize = 4096;
    std::string text;
    std::string error;
    // The file's size is capped at 4096 bytes. Any result other than Read gives no choice, and the
    // error text is dropped.
    if (ReadRegularFile(path, kMaxSettingsSize, text, error) != ReadResult::Read) {
        return std::nullopt;
    }
    return ParseWindowSettings(text);
}

std::string WindowSettingsText(bool bLogHidden) {
    // The trailing newline is the one that ParseWindowSettings strips again, so the text written
    // parses back to the same choice.
    return bLogHidden ? "log = hidden\n" : "log = shown\n";
}

}  // namespace sonvik
