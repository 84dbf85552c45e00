#pragma once

#include <atomic>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "console/console.h"
#include "scenario/report_log.h"
#include "scenario/scenario_clock.h"
#include "scenario/scenario_file.h"

namespace sonvik {

// How a scenario ended: passed, or failed at a line, and why.
struct ScenarioVerdict {
    bool bPassed = true;
    int nLine = 0;
    std::string failure;  // "expected ..., last seen ..."
};

// Carries out a scenario's steps in order against a running program: commands through the
// console, expectations against the report log and the panel, waits on the clock. The first step
// that fails ends the run. Each step's verdict is also a note in the trace.
class CScenarioRunner {
  public:
    struct Parts {
        IScenarioClock& clock;
        CReportLog& log;
        IConsolePanel& panel;
        CConsole& console;
        const std::atomic<bool>& bStop;  // set to end the run at once, as a failure
        // With a real dongle the hands-free unit is real too: the commands that play it (in, hf,
        // link, audio, vr, unplug, plug, namefail) are skipped, and the "expect in" steps after
        // them wait for the unit itself.
        bool bRealUnit = false;
        // How many input reports the program has acted on, counted from the log's start; an
        // "expect in" passes only once its report is acted on, so that the next step sees its
        // effect. Null: as soon as the report is logged.
        const std::atomic<std::uint32_t>* pEventsHandled = nullptr;
    };

    explicit CScenarioRunner(Parts parts) : m_parts(parts) {}

    // The reports logged before this call came before the scenario, and match no expectation.
    ScenarioVerdict Run(const std::vector<ScenarioStep>& steps);

  private:
    // Each answers the failure, empty when the step passed.
    std::string RunStep(const ScenarioStep& step);
    std::string RunCommand(const ScenarioStep& step);
    std::string ExpectReport(const ScenarioStep& step);
    std::string ExpectPanel(const ScenarioStep& step);
    std::string ExpectNoOutput(const ScenarioStep& step);
    std::string Wait(const ScenarioStep& step);
    bool WaitFor(std::chrono::milliseconds wait, const std::function<bool()>& ready);
    bool IsStopped() const { return m_parts.bStop.load(std::memory_order_acquire); }

    bool IsSkipped(const ScenarioStep& step) const;
    // The first output report from nFrom on that no "expect out" has matched, if any.
    std::optional<std::size_t> FindUnexpectedOutput(std::size_t nFrom) const;
    bool IsHandled(std::size_t nInput) const;

    Parts m_parts;
    std::size_t m_nOutputFrom = 0;  // where the next "expect out" starts looking
    std::size_t m_nInputFrom = 0;
    // Where the output reports stood when the last command began (or the file, before any): an
    // "expect no out" counts every report the last command caused that no "expect out" matched,
    // whenever it was sent, so that a reply sent before the check began is seen.
    std::size_t m_nCommandStart = 0;
    std::set<std::size_t> m_matchedOutputs;  // the output reports "expect out" steps matched
};

inline constexpr const char* kStoppedFailure = "the run was stopped";

}  // namespace sonvik
