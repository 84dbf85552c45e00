/*
 * Carries out a scenario's steps in order against the report log, the panel and the console, each
 * step answering an empty string when it passed or the failure text. Every expectation polls its
 * condition through WaitFor on the injected clock until its deadline, and a stop ends any wait and
 * turns the step into the stopped failure. Run sets the cursors into the log from the log's counts
 * when it begins: where the next "expect out" and "expect in" look, and where the last command's
 * output began. Reports logged before Run therefore never match.
 */
#include "scenario/scenario_runner.h"

#include "common/utf8_text.h"
#include "panel/panel_fields.h"
#include "protocol/report_description.h"
#include "protocol/report_trace.h"

namespace sonvik {

namespace {

using Kind = ScenarioStep::Kind;

std::string Within(std::chrono::milliseconds wait) {
    return " within " + std::to_string(wait.count()) + " ms";
}

// Built by appending, which GCC 12 at -O3 does not misread as overlapping copies.
std::string Quoted(const WideText& text) {
    std::string quoted = "\"";
    quoted.append(EncodeUtf8(text)).append("\"");
    return quoted;
}

// Describes the report last seen, for a failure message: "out" is decoded as a host report and any
// other direction as a dongle report, and no report gives "no output report" or "no input report".
std::string SeenReport(std::string_view direction, const std::optional<DongleReport>& report) {
    if (!report) {
        return "no " + std::string(direction == "out" ? "output" : "input") + " report";
    }
    const std::string meaning =
        direction == "out" ? DescribeHostReport(*report) : DescribeDongleReport(*report);
    return std::string(direction) + " " + FormatReportBytes(*report) + "  # " + meaning;
}

}  // namespace

ScenarioVerdict CScenarioRunner::Run(const std::vector<ScenarioStep>& steps) {
    m_nOutputFrom = m_parts.log.OutputCount();
    m_nInputFrom = m_parts.log.InputCount();
    m_nCommandStart = m_nOutputFrom;
    m_matchedOutputs.clear();
    for (const ScenarioStep& step : steps) {
        if (step.kind == Kind::Command) {
            // A command moves the point "expect no out" counts from: with 5 outputs logged when
            // the command begins, only outputs 5 onward can fail that check.
            m_nCommandStart = m_parts.log.OutputCount();
        }
        // Once stopped, each remaining step fails without being run, so the verdict names the step
        // where the stop was first seen.
        std::string failure = IsStopped() ? kStoppedFailure : RunStep(step);
        if (!failure.empty()) {
            TraceNote("step " + std::to_string(step.nLine) + " failed: " + failure);
            return {false, step.nLine, std::move(failure)};
        }
        TraceNote("step " + std::to_string(step.nLine) +
                  (IsSkipped(step) ? " skipped, the unit's own: " : " passed: ") + step.text);
    }
    return {};
}

std::string CScenarioRunner::RunStep(const ScenarioStep& step) {
    switch (step.kind) {
        case Kind::Command:
            return RunCommand(step);
        case Kind::ExpectOut:
        case Kind::ExpectIn:
            return ExpectReport(step);
        case Kind::ExpectPanel:
            return ExpectPanel(step);
        case Kind::ExpectNoOut:
            return ExpectNoOutput(step);
        case Kind::Wait:
            return Wait(step);
    }
    return {};
}

bool CScenarioRunner::IsSkipped(const ScenarioStep& step) const {
    return m_parts.bRealUnit && step.kind == Kind::Command && step.command.bPlaysUnit;
}

std::string CScenarioRunner::RunCommand(const ScenarioStep& step) {
    if (IsSkipped(step)) {
        return {};
    }
    std::string error;
    return m_parts.console.Execute(step.command, error) ? std::string()
                                                        : "'" + step.text + "' failed: " + error;
}

std::string CScenarioRunner::ExpectReport(const ScenarioStep& step) {
    const bool bOutput = step.kind == Kind::ExpectOut;
    // A reference, so a match moves that direction's cursor past the matched report; two identical
    // expectations in a row then need two reports.
    std::size_t& nFrom = bOutput ? m_nOutputFrom : m_nInputFrom;
    CReportLog& log = m_parts.log;
    std::optional<std::size_t> nFound;
    const bool bMatched = WaitFor(step.wait, [&] {
        nFound = bOutput ? log.FindOutput(nFrom, step.report) : log.FindInput(nFrom, step.report);
        // An input counts only once the program has acted on it, so the next step sees its effect;
        // an output counts as soon as it is logged.
        return nFound.has_value() && (bOutput || IsHandled(*nFound));
    });
    if (bMatched) {
        nFrom = *nFound + 1;
        if (bOutput) {
            // Remembered so that a later "expect no out" does not count this report as unexpected.
            m_matchedOutputs.insert(*nFound);
        }
        return {};
    }
    // The wait ended without a match, either on its deadline or on a stop; the stop is reported as
    // such rather than as a mismatch.
    if (IsStopped()) {
        return kStoppedFailure;
    }
    const std::string_view direction = bOutput ? "out" : "in";
    const auto seen = bOutput ? log.LastOutput(nFrom) : log.LastInput(nFrom);
    return "expected " + std::string(direction) + " " + FormatReportBytes(step.report) +
           Within(step.wait) + ", last seen " + SeenReport(direction, seen);
}

std::string CScenarioRunner::ExpectPanel(const ScenarioStep& step) {
    WideText seen;
    const bool bShown = WaitFor(step.wait, [&] {
        seen = m_parts.panel.GetControlText(step.nFieldId);
        return seen == step.fieldText;
    });
    if (bShown || IsStopped()) {
        return bShown ? std::string() : kStoppedFailure;
    }
    return "expected panel " + std::string(PanelFieldName(step.nFieldId)) + " " +
           Quoted(step.fieldText) + Within(step.wait) + ", last seen " + Quoted(seen);
}

std::string CScenarioRunner::ExpectNoOutput(const ScenarioStep& step) {
    std::optional<std::size_t> nUnexpected;
    // Inverted sense: the wait ends early, and the step fails, as soon as an unmatched output
    // appears; running to the deadline passes.
    if (!WaitFor(step.wait, [&] {
            return (nUnexpected = FindUnexpectedOutput(m_nCommandStart)).has_value();
        })) {
        return IsStopped() ? kStoppedFailure : std::string();
    }
    return "expected no out" + Within(step.wait) + ", last seen " +
           SeenReport("out", m_parts.log.OutputAt(*nUnexpected));
}

std::optional<std::size_t> CScenarioRunner::FindUnexpectedOutput(std::size_t nFrom) const {
    for (std::size_t n = nFrom; n < m_parts.log.OutputCount(); ++n) {
        if (!m_matchedOutputs.contains(n)) {
            return n;
        }
    }
    return std::nullopt;
}

std::string CScenarioRunner::Wait(const ScenarioStep& step) {
    // The condition is never ready, so the step lasts its whole wait unless the run is stopped.
    WaitFor(step.wait, [] { return false; });
    return IsStopped() ? kStoppedFailure : std::string();
}

bool CScenarioRunner::IsHandled(std::size_t nInput) const {
    // The count is how many inputs were acted on: with a count of 3, inputs 0 to 2 are handled and
    // input 3 is not yet.
    return m_parts.pEventsHandled == nullptr ||
           m_parts.pEventsHandled->load(std::memory_order_acquire) > nInput;
}

bool CScenarioRunner::WaitFor(std::chrono::milliseconds wait, const std::function<bool()>& ready) {
    const auto deadline = m_parts.clock.Now() + wait;
    bool bReady = false;
    // The assignment inside the predicate records whether ready() held; a stop ends the wait with
    // bReady false, so callers check IsStopped to tell a stop from a timeout.
    m_parts.clock.WaitUntil(deadline, [&] { return IsStopped() || (bReady = ready()); });
    return bReady;
}

}  // namespace sonvik
