#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "panel/panel_layout.h"
#include "panel/traffic_log.h"

namespace sonvik {

// The strip below the dialog template: the log's buttons and a status line, then the log, which
// takes the rest of the window. The template's controls keep their places above it. The same
// table for every binding; places in dialog units.
enum class LogAction { SaveLog, RecordTrace, RecordSession, RunScenarios, ClearLog, ToggleLog };

struct LogPaneButton {
    LogAction action;
    int nId;
    const char16_t* pszText;
    const char16_t* pszActiveText;  // while recording, running or hidden
    int x;
};

inline constexpr int kLogButtonWidth = 50;
inline constexpr int kLogButtonHeight = 14;
inline constexpr int kLogStripTop = kDialogHeight + 2;
inline constexpr int kLogStatusTop = kLogStripTop + kLogButtonHeight + 3;
inline constexpr int kLogStatusHeight = 10;
inline constexpr int kLogTop = kLogStatusTop + kLogStatusHeight + 2;
inline constexpr int kLogMargin = 7;
// The log's height when the window opens, and the least it may be given.
inline constexpr int kLogStartHeight = 96;
inline constexpr int kLogLeastHeight = 36;
// The window's client height without the log and with it, as it opens.
inline constexpr int kHiddenLogClientHeight = kLogStatusTop + kLogStatusHeight + 4;
inline constexpr int kShownLogClientHeight = kLogTop + kLogStartHeight + kLogMargin;
// With the log shown the window opens wide enough for a report's line and its meaning, in
// characters of the log's font, where the screen has room; hidden, it is the template's width.
inline constexpr int kLogLineCharacters = 112;

inline constexpr int IDC_LOG_STATUS = 1045;
inline constexpr int IDC_LOG = 1046;

inline constexpr std::array<LogPaneButton, 6> kLogPaneButtons{{
    {LogAction::SaveLog, 1040, u"Save log\u2026", u"Save log\u2026", 7},
    {LogAction::RecordTrace, 1041, u"Record trace\u2026", u"Stop trace", 58},
    {LogAction::RecordSession, 1047, u"Record\u2026", u"Stop recording", 109},
    {LogAction::RunScenarios, 1042, u"Run scenarios\u2026", u"Stop run", 160},
    {LogAction::ClearLog, 1043, u"Clear log", u"Clear log", 211},
    {LogAction::ToggleLog, 1044, u"Hide log", u"Show log", 262},
}};

const LogPaneButton* FindLogPaneButton(int nId);

// The log's colours (0xRRGGBB) and marks: the host's reports, the dongle's, notes.
struct LogLineStyle {
    const char* pszMark;
    unsigned nColour;
};
LogLineStyle GetLogLineStyle(TrafficKind kind);
// The line as the log shows it: its mark, then the trace's line.
std::string ShownLogLine(const CTrafficLog& log, std::size_t nLine);

// The file dialogs' types: the text trace and pcapng; a chosen name without an ending gets the
// chosen type's.
struct TraceFileType {
    const char16_t* pszName;
    const char16_t* pszPattern;  // "*.trace"
    const char* pszEnding;       // ".trace"
};
inline constexpr std::array<TraceFileType, 2> kTraceFileTypes{{
    {u"Text trace (*.trace *.txt *.log)", u"*.trace;*.txt;*.log", ".trace"},
    {u"pcapng for Wireshark (*.pcapng)", u"*.pcapng", ".pcapng"},
}};
inline constexpr TraceFileType kScenarioFileType{u"Scenario files (*.txt *.scenario)",
                                                 u"*.txt;*.scenario", ".txt"};
// The name with the type's ending added unless it has an ending already.
std::string WithTypeEnding(const std::string& path, const TraceFileType& type);

// The window's choices as the Linux program keeps them beside its configuration file: one line,
// "log = hidden" or "log = shown". Anything else is no choice.
std::optional<bool> ParseWindowSettings(std::string_view text);
std::string WindowSettingsText(bool bLogHidden);
// The file's choice; nothing when it is missing, unreadable, not a regular file or too long.
std::optional<bool> ReadWindowSettingsFile(const std::string& path);

// What the window's log buttons do, lent by the program. Each action answers an empty text, or
// why it failed, for the window to show. Called on the window's thread.
class IWindowActions {
  public:
    virtual ~IWindowActions() = default;
    // The held lines written as a text trace, or as pcapng when the name ends in .pcapng.
    virtual std::string SaveLog(const std::string& path, const std::vector<TrafficEntry>&) = 0;
    // A trace file from now on, as --trace writes one, until stopped or the program ends.
    virtual std::string StartRecording(const std::string& path) = 0;
    virtual void StopRecording() = 0;
    virtual std::optional<std::string> RecordingPath() = 0;
    // The session as a scenario file, from a fresh start (as a run's file starts) until stopped
    // or the program ends; the file is written then.
    virtual std::string StartSessionRecording(const std::string& path) = 0;
    virtual std::string StopSessionRecording() = 0;
    virtual std::optional<std::string> SessionRecordingPath() = 0;
    // The files run one after the other, as --run runs them, their verdicts in the log.
    virtual std::string RunScenarios(const std::vector<std::string>& paths) = 0;
    virtual void StopRun() = 0;
    virtual bool IsRunning() = 0;
    // Whether the log was hidden when the window last closed; nothing where the program keeps
    // no settings.
    virtual std::optional<bool> LoadLogHidden() = 0;
    virtual void SaveLogHidden(bool bHidden) = 0;
};

// The log pane's state and what its buttons do, the same for every binding; on the window's
// thread. A binding shows the file dialog, then hands the chosen files to CarryOut.
class CLogPaneState {
  public:
    CLogPaneState(CTrafficLog& log, IWindowActions& actions);

    // The log's choice at the last close, or shown.
    bool IsLogHidden() const { return m_bLogHidden; }
    // The action's files are asked for first: none to stop a recording or a run, or to clear.
    bool NeedsFiles(LogAction action);
    // The reason it failed, or empty. A run or a recording going on is stopped instead.
    std::string CarryOut(LogAction action, const std::vector<std::string>& paths);
    // A button's text now: "Stop trace" while recording, and so on.
    const char16_t* ButtonText(const LogPaneButton& button);
    // "Recording the trace to PATH", "Running scenario files", both or none, as UTF-8.
    std::string StatusText();
    bool IsRunning() { return m_actions.IsRunning(); }
    // Whether the panel's buttons and boxes are to be locked against the operator now, when that
    // changed since the last ask: while a run goes on, nothing may change its course.
    std::optional<bool> TakeRunLockChange();

  private:
    CTrafficLog& m_log;
    IWindowActions& m_actions;
    bool m_bLogHidden;
    bool m_bRunLocked = false;
};

// The template's controls a run locks: its push buttons and check boxes.
std::vector<int> RunLockedControls();

}  // namespace sonvik
