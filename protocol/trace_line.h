#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "protocol/dongle_report.h"

namespace sonvik {

// The text trace's lines, shared by the trace file and the window's log:
//   12.345 out 02 02 01 81 09 22 31 ...  # CallStatus IncomingCall "1234567"
//   12.871 in 02 01 00 00 ...  # HandsFreeRequest HfAnswer
//   12.900 note dongle given up
// Each text below is a line without its time.
std::string OutputReportLineText(const DongleReport& report);
std::string InputReportLineText(const DongleReport& report);
// A note may carry what the user typed (a file name): no line end or control byte in it may
// forge a line.
std::string NoteLineText(std::string_view note);

// The line with its time, the seconds since the program started, to the millisecond.
std::string TimedTraceLine(std::chrono::steady_clock::duration elapsed, std::string_view text);

}  // namespace sonvik
