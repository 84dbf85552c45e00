#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <mutex>
#include <span>
#include <string>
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
    // onFailure is told once, with the system's reason, when a line cannot be written: the
    // trace is then incomplete, and the program's run must not end as if it were whole.
    using FailureHandler = std::function<void(std::string_view reason)>;

    CTraceWriter(std::FILE* pFile, ProgramClock::time_point start, FailureHandler onFailure = {});

    void OnOutputReport(const DongleReport& report, bool bSent) override;
    void OnInputReport(const DongleReport& report) override;
    void OnNote(std::string_view text) override;

    // True once a line could not be written.
    bool HasFailed();

    // The wall-clock time of the trace's 0.000, in UTC to the microsecond:
    // 2026-12-12T21:29:14.123456Z.
    std::string WallClockOfStart() const;

  private:
    void WriteLine(std::string_view kind, std::string_view text);

    std::FILE* m_pFile;
    ProgramClock::time_point m_start;
    FailureHandler m_onFailure;
    std::mutex m_mutex;  // the worker and the panel's thread both send
    bool m_bFailed = false;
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
