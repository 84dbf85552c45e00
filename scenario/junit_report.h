#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace sonvik {

// One scenario file's outcome.
struct ScenarioResult {
    std::string path;
    bool bPassed = true;
    std::string failure;  // "FILE:LINE: expected ..., last seen ..."
    std::chrono::duration<double> time{};
};

// JUnit XML, one testcase for each file and a failure element carrying the message, as CI
// servers read it.
std::string FormatJUnitReport(const std::vector<ScenarioResult>& results);

// Text as XML character data or an attribute's value: the five special characters escaped, the
// control characters XML forbids and any byte that is not UTF-8 replaced.
std::string EscapeXml(std::string_view text);

}  // namespace sonvik
