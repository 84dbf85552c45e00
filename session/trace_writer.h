#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/report_trace.h"

namespace sonvik {

using ProgramClock = std::chrono::steady_clock;

// The wall-clock time of a moment of the program's clock, in microseconds since 1970 (UTC), and
// as text to the microsecond: 2026-12-12T21:29:14.123456Z.
std::uint64_t WallClockMicroseconds(ProgramClock::time_point moment);
std::string WallClockText(ProgramClock::time_point moment);

// A trace file's bytes: every write checked and flushed as it happens, so that a crash loses
// nothing already written. The first failure is told once, with the system's reason: the trace
// is then incomplete, and the program's run must not end as if it were whole.
class CTraceFileOutput {
  public:
    using FailureHandler = std::function<void(std::string_view reason)>;

    CTraceFileOutput(std::FILE* pFile, FailureHandler onFailure);
    // Into memory, for a file written whole afterwards.
    explicit CTraceFileOutput(std::string& buffer);
    void Write(std::string_view bytes);
    bool HasFailed();

  private:
    std::FILE* m_pFile = nullptr;
    std::string* m_pBuffer = nullptr;
    FailureHandler m_onFailure;
    std::mutex m_mutex;  // the worker and the panel's thread both send
    bool m_bFailed = false;
};

// A trace the user asked for with --trace, in one of its formats.
class ITraceFileWriter : public IReportTrace {
  public:
    using Clock = std::function<ProgramClock::time_point()>;

    // True once a write failed.
    virtual bool HasFailed() = 0;
    // Where each event's time comes from: now, unless a log is written out afterwards with the
    // times its events happened.
    void SetClock(Clock clock) { m_clock = std::move(clock); }

  protected:
    ProgramClock::time_point Now() const { return m_clock ? m_clock() : ProgramClock::now(); }

  private:
    Clock m_clock;
};

// The text trace: one line for every report in either direction and for every note, each led
// by the seconds since the program started.
//   12.345 out 02 02 01 81 09 22 31 ...  # CallStatus IncomingCall "1234567"
//   12.871 in 02 01 00 00 ...  # HandsFreeRequest HfAnswer
//   12.900 note dongle given up
class CTraceWriter : public ITraceFileWriter {
  public:
    CTraceWriter(std::FILE* pFile, ProgramClock::time_point start,
                 CTraceFileOutput::FailureHandler onFailure = {});
    CTraceWriter(std::string& buffer, ProgramClock::time_point start);

    void OnOutputReport(const DongleReport& report, bool bSent) override;
    void OnInputReport(const DongleReport& report) override;
    void OnNote(std::string_view text) override;
    bool HasFailed() override { return m_output.HasFailed(); }

  private:
    void WriteLine(std::string_view text);

    CTraceFileOutput m_output;
    ProgramClock::time_point m_start;
};

// True for a trace file name that asks for pcapng (it ends in .pcapng, in any case).
bool IsPcapngTraceName(std::string_view path);

// Every installed trace at once: the text trace and the pcapng trace side by side, each event
// to all of them before the next, so that both files hold the same order whichever thread sends.
class CTraceFanOut : public IReportTrace {
  public:
    CTraceFanOut() = default;
    CTraceFanOut(const CTraceFanOut&) = delete;
    CTraceFanOut& operator=(const CTraceFanOut&) = delete;

    // From any thread, between two events: a trace started or stopped while the program runs.
    void Add(IReportTrace& trace);
    void Remove(IReportTrace& trace);
    void Clear();

    void OnOutputReport(const DongleReport& report, bool bSent) override;
    void OnInputReport(const DongleReport& report) override;
    void OnNote(std::string_view text) override;

  private:
    std::mutex m_mutex;
    std::vector<IReportTrace*> m_traces;
};

// The start note's text: the version, the wall-clock time of the trace's 0.000 and the options.
std::string StartNoteText(ProgramClock::time_point start, std::span<const std::string_view> args);

// The trace installed for the program's run: a note of the start, with the version, the
// wall-clock time of 0.000 and the options, when it is made, and a note of the end when it goes.
class CProgramTrace {
  public:
    CProgramTrace(IReportTrace& trace, ProgramClock::time_point start,
                  std::span<const std::string_view> args);
    ~CProgramTrace();
    CProgramTrace(const CProgramTrace&) = delete;
    CProgramTrace& operator=(const CProgramTrace&) = delete;
};

}  // namespace sonvik
