// Arbitrary bytes as a scenario file: the parser must answer steps or one error line, never
// crash or hang; what it answers must hold together. The JUnit escaper gets the same bytes, and
// must leave nothing that XML forbids.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scenario/junit_report.h"
#include "scenario/scenario_file.h"

using namespace sonvik;

namespace {

void Require(bool bHolds) {
    if (!bHolds) {
        std::abort();
    }
}

void CheckSteps(const std::vector<ScenarioStep>& steps) {
    int nPreviousLine = 0;
    for (const ScenarioStep& step : steps) {
        Require(step.nLine > nPreviousLine);
        Require(!step.text.empty() && step.text.find('\n') == std::string::npos);
        Require(step.wait.count() >= 0 && step.wait.count() <= 3'600'000);
        nPreviousLine = step.nLine;
    }
}

void CheckEscaped(std::string_view escaped) {
    for (const char c : escaped) {
        const auto nByte = static_cast<unsigned char>(c);
        Require(c != '<' && c != '>' && c != '"' && c != '\'');
        Require(nByte >= 0x20 || c == '\t' || c == '\n' || c == '\r');
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const std::string_view text(reinterpret_cast<const char*>(pData), nSize);
    std::vector<ScenarioStep> steps;
    ScenarioError error;
    if (ParseScenario(text, steps, error)) {
        CheckSteps(steps);
    } else {
        Require(error.nLine >= 1 && !error.what.empty() && steps.empty());
        Require(error.what.find('\n') == std::string::npos);
    }
    CheckEscaped(EscapeXml(text));
    return 0;
}
