#pragma once

#include <chrono>
#include <cstdio>
#include <mutex>
#include <span>
#include <string_view>

#include "protocol/report_trace.h"

namespace sonvik {

using ProgramClock = std::chrono::steady_clock;

// The trace the user asks for with --trace: one line for every report in either direction and
// for every note, each led by the seconds since the program started, written and flushed as it
// happens so that a crash loses nothing already written.
//   12.345 out 02 02 01 81 09 22 31 ...  # CallStatus IncomingCall "1234567"
//   12.871 in 02 01 00 00 ...  # HandsFreeRequest HfAnswer
//   12.900 note dongle given up
class CTraceWriter : public IReportTrace {
  public:
    CTraceWriter(std::FILE* pFile, ProgramClock::time_point start);

    void OnOutputReport(const DongleReport& report, bool bSent) override;
    void OnInputReport(const DongleReport& report) override;
    void OnNote(std::string_view text) override;

  private:
    void WriteLine(std::string_view kind, std::string_view text);

    std::FILE* m_pFile;
    ProgramClock::time_point m_start;
    std::mutex m_mutex;  // the worker and the panel's thread both send
};

// The trace installed for the program's run: a note of the start, with the version and the
// options, when it is made, and a note of the end when it goes.
class CProgramTrace {
  public:
    CProgramTrace(CTraceWriter& writer, std::span<const std::string_view> args);
    ~CProgramTrace();
    CProgramTrace(const CProgramTrace&) = delete;
    CProgramTrace& operator=(const CProgramTrace&) = delete;
};

}  // namespace sonvik
