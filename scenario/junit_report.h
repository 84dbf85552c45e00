#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace sonvik {

// One scenario file's outcome.
struct ScenarioResult {
    std::string path;
    bool bPassed = true;
    bool bSkipped = false;  // not started: the run was stopped before it
    std::string failure;    // "FILE:LINE: expected ..., last seen ..."
    std::chrono::duration<double> time{};
    std::vector<std::string> attachments;  // its own traces, with --trace-dir
};

// JUnit XML, one testcase for each file and a failure element carrying the message, as CI
// servers read it. A file's traces are named in its system-out as [[ATTACHMENT|path]], which
// Jenkins' and Azure DevOps' readers attach to the result.
std::string FormatJUnitReport(const std::vector<ScenarioResult>& results);

// Text as XML character data or an attribute's value: the five special characters escaped; tab,
// line feed and carriage return as character references, so that an attribute keeps them; the
// control characters and the two noncharacters (U+FFFE, U+FFFF) that XML forbids, and any byte
// that is not UTF-8, replaced by '?'.
std::string EscapeXml(std::string_view text);

}  // namespace sonvik
