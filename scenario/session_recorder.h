#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "panel/panel_window.h"
#include "poll/request_actions.h"
#include "protocol/report_trace.h"

namespace sonvik {

// Records a session as a scenario file that does it again and checks what happened:
//  - each request carried out becomes "press NAME"; the settings it may read (a number, the
//    operator's name, a box) are written before it as "set" and "check" lines when they differ
//    from what the file has set so far, so a value is recorded when it takes effect;
//  - each output report becomes "expect out" with its bytes, trailing zeros left out;
//  - each input report becomes the command that plays the unit and the "expect in" a real run
//    waits for;
//  - a change of the call, link or audio field becomes "expect panel" before the next step;
//  - the dongle given up and found again become "unplug" and "plug", with the re-announcement.
// The synchronisation after the dongle first opens is not recorded: every run does it. Its
// events arrive on the worker (the reports, the requests, the fields) and on other threads (notes).
class CSessionRecorder final : public IReportTrace, public IRequestListener {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit CSessionRecorder(Clock clock = [] { return std::chrono::steady_clock::now(); });

    // From now on, as from the program's start state: the next dongle found is synchronised,
    // not re-announced. panel: whose settings the session changes, read on the worker until
    // Stop; header: the comment lines that open the file; bSimulatedUnit: every input report
    // is a command's (the simulated dongle), rather than a real unit's own.
    void Start(IDialogPanel& panel, std::vector<std::string> header, bool bSimulatedUnit);
    bool IsRecording();
    // The scenario so far, as a file's text; recording stops.
    std::string Stop();

    void OnOutputReport(const DongleReport& report, bool bSent) override;
    void OnInputReport(const DongleReport& report) override;
    void OnNote(std::string_view text) override;
    void OnRequestCarriedOut(PanelRequest nRequest) override;
    // What the panel's fields are given (the panel's m_onFieldShown).
    void OnFieldShown(int nId, const WideText& text);

  private:
    using TimePoint = std::chrono::steady_clock::time_point;

    // The operator's settings as the panel holds them: read on the worker before the lock is
    // taken, since a panel read may wait for the window's thread.
    struct Settings {
        std::map<int, WideText> texts;  // the number fields and the operator's name
        std::map<int, bool> boxes;
    };
    Settings ReadSettings();
    static Settings StartSettings();

    // Before a step: the fields' changes since the last one, then the settings it may read.
    void BeginStep(std::optional<PanelRequest> request, const Settings& now);
    void WriteFieldChanges();
    bool IsAnswerToTheSynchronisation(const DongleReport& report, TimePoint now);
    void WriteSettings(std::optional<PanelRequest> request, const Settings& now);
    void Write(std::string line);
    // The wait an expectation is given: twice what was seen, at least the floor, in whole
    // hundreds of milliseconds.
    static long long WithinFor(std::chrono::steady_clock::duration seen, long long nFloorMs);

    std::atomic<IDialogPanel*> m_pPanel{nullptr};
    Clock m_clock;
    std::mutex m_mutex;
    std::atomic<bool> m_bRecording{false};
    std::vector<std::string> m_lines;
    bool m_bStepsBegun = false;  // a step was recorded: a dongle found now is a replug
    bool m_bInSynchronisation = false;
    bool m_bReplugged = false;  // the first report of a re-announcement waits for the cable
    TimePoint m_stepStart;
    bool m_bSimulatedUnit = true;
    std::optional<TimePoint> m_foundAt;        // when the dongle was last found
    bool m_bLinkAnswered = false;              // the unit's answer to that synchronisation
    bool m_bAudioAnswered = false;             //   has come: its link state, its audio state
    std::map<int, WideText> m_shownFields;     // what the fields show now
    std::map<int, WideText> m_recordedFields;  // what the file expects them to show
    Settings m_recordedSettings;               // the settings as the file has set them
    std::vector<std::string> m_header;
    std::string m_dongle;  // the first dongle found, as the trace names it
};

}  // namespace sonvik
