#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "console/console_command.h"

namespace sonvik {

// How long an expectation waits unless its step says "within MS".
inline constexpr std::chrono::milliseconds kDefaultExpectWait{2000};

// One step of a scenario file: a console command, an expectation or a pause.
struct ScenarioStep {
    enum class Kind { Command, ExpectOut, ExpectIn, ExpectPanel, ExpectNoOut, Wait };

    Kind kind = Kind::Command;
    int nLine = 0;
    std::string text;        // the step as written, for the verdicts and the trace
    ConsoleCommand command;  // Command
    DongleReport report{};   // ExpectOut, ExpectIn: the bytes given, the rest zero
    int nFieldId = 0;        // ExpectPanel
    WideText fieldText;      // ExpectPanel
    std::chrono::milliseconds wait{kDefaultExpectWait};  // "within MS", or "wait MS"
};

struct ScenarioError {
    int nLine = 0;
    std::string what;
};

// The steps of a scenario file (UTF-8, LF or CRLF, blank lines and "#" lines skipped), or false
// with the first line that is not a step.
bool ParseScenario(std::string_view text, std::vector<ScenarioStep>& steps, ScenarioError& error);

// A scenario file read from disk and parsed; false with "FILE:LINE: what" when it cannot be read
// or is not a scenario.
struct ScenarioFile {
    std::string path;
    std::vector<ScenarioStep> steps;
};
bool LoadScenarioFile(const std::string& path, ScenarioFile& file, std::string& error);

// The longest scenario file read, so that a wrong path to a huge file fails at once.
inline constexpr std::size_t kMaxScenarioFileSize = 1 << 20;

}  // namespace sonvik
