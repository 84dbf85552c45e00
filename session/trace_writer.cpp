/*
 * Writes trace events. CTraceWriter turns reports and notes into timed text lines, and
 * CTraceFileOutput puts those lines into a file or a string under a lock. CTraceFanOut passes each
 * event to every trace added to it. CProgramTrace installs one trace for the run, between a start
 * note carrying the UTC start time and arguments and an end note.
 */
#include "session/trace_writer.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "common/file_io.h"
#include "protocol/trace_line.h"
#include "session/program_start.h"

namespace sonvik {

std::uint64_t WallClockMicroseconds(ProgramClock::time_point moment) {
    // The wall time of a ProgramClock moment is the system clock's now minus the time since that
    // moment on ProgramClock. A moment 2 s ago gives now minus 2 s.
    const auto wallMoment = std::chrono::system_clock::now() -
                            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                ProgramClock::now() - moment);
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(wallMoment.time_since_epoch())
            .count());
}

std::string WallClockText(ProgramClock::time_point moment) {
    const std::uint64_t nMicroseconds = WallClockMicroseconds(moment);
    const std::time_t nSeconds = static_cast<std::time_t>(nMicroseconds / 1'000'000);
    std::tm utc{};
    if (const std::tm* pUtc = std::gmtime(&nSeconds)) {
        utc = *pUtc;
    }
    char szTime[64];
    const std::size_t nLength = std::strftime(szTime, sizeof szTime, "%Y-%m-%dT%H:%M:%S", &utc);
    // strftime gives 19 characters, and this adds a dot, six digits and "Z": the 27 characters
    // ParseUtc takes. A fraction of 123456 microseconds ends ".123456Z", and a failed gmtime
    // leaves every field zero.
    std::snprintf(szTime + nLength, sizeof szTime - nLength, ".%06lluZ",
                  static_cast<unsigned long long>(nMicroseconds % 1'000'000));
    return szTime;
}

CTraceFileOutput::CTraceFileOutput(std::FILE* pFile, FailureHandler onFailure)
    : m_pFile(pFile), m_onFailure(std::move(onFailure)) {}

CTraceFileOutput::CTraceFileOutput(std::string& buffer) : m_pBuffer(&buffer) {}

void CTraceFileOutput::Write(std::string_view bytes) {
    std::lock_guard lock(m_mutex);
    if (m_pBuffer != nullptr) {
        m_pBuffer->append(bytes);
        return;
    }
    // errno is cleared so that no earlier call's reason is reported. Each write is flushed, so the
    // file holds every line as soon as it is written.
    errno = 0;
    const bool bWritten = std::fwrite(bytes.data(), 1, bytes.size(), m_pFile) == bytes.size() &&
                          std::fflush(m_pFile) == 0;
    // Only the first failure is reported, and later ones stay silent; HasFailed goes on answering
    // true.
    if (!bWritten && !m_bFailed) {
        m_bFailed = true;
        if (m_onFailure) {
            m_onFailure(errno != 0 ? std::strerror(errno) : "the write failed");
        }
    }
}

bool CTraceFileOutput::HasFailed() {
    std::lock_guard lock(m_mutex);
    return m_bFailed;
}

CTraceWriter::CTraceWriter(std::FILE* pFile, ProgramClock::time_point start,
                           CTraceFileOutput::FailureHandler onFailure)
    : m_output(pFile, std::move(onFailure)), m_start(start) {}

CTraceWriter::CTraceWriter(std::string& buffer, ProgramClock::time_point start)
    : m_output(buffer), m_start(start) {}

void CTraceWriter::OnOutputReport(const DongleReport& report, bool bSent) {
    WriteLine(OutputReportLineText(report));
    // A failed send becomes its own note line, right after the report.
    if (!bSent) {
        WriteLine(NoteLineText("the send failed"));
    }
}

void CTraceWriter::OnInputReport(const DongleReport& report) {
    WriteLine(InputReportLineText(report));
}

void CTraceWriter::OnNote(std::string_view text) {
    WriteLine(NoteLineText(text));
}

void CTraceWriter::WriteLine(std::string_view text) {
    std::string line = TimedTraceLine(Now() - m_start, text);
    line.append("\n");
    m_output.Write(line);
}

bool IsPcapngTraceName(std::string_view path) {
    constexpr std::string_view kEnding = ".pcapng";
    // The path must be longer than ".pcapng" and end in it, in any letter case: "RUN.PCAPNG"
    // counts, but ".pcapng" alone does not.
    if (path.size() <= kEnding.size()) {
        return false;
    }
    const std::string_view ending = path.substr(path.size() - kEnding.size());
    return std::equal(ending.begin(), ending.end(), kEnding.begin(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

void CTraceFanOut::Add(IReportTrace& trace) {
    std::lock_guard lock(m_mutex);
    m_traces.push_back(&trace);
}

void CTraceFanOut::Remove(IReportTrace& trace) {
    std::lock_guard lock(m_mutex);
    // This removes every copy of the pointer.
    std::erase(m_traces, &trace);
}

void CTraceFanOut::Clear() {
    std::lock_guard lock(m_mutex);
    m_traces.clear();
}

void CTraceFanOut::OnOutputReport(const DongleReport& report, bool bSent) {
    // The lock is held while forwarding, so once Remove returns, no event reaches that trace any
    // more.
    std::lock_guard lock(m_mutex);
    for (IReportTrace* pTrace : m_traces) {
        pTrace->OnOutputReport(report, bSent);
    }
}

void CTraceFanOut::OnInputReport(const DongleReport& report) {
    std::lock_guard lock(m_mutex);
    for (IReportTrace* pTrace : m_traces) {
        pTrace->OnInputReport(report);
    }
}

void CTraceFanOut::OnNote(std::string_view text) {
    std::lock_guard lock(m_mutex);
    for (IReportTrace* pTrace : m_traces) {
        pTrace->OnNote(text);
    }
}

std::string StartNoteText(ProgramClock::time_point start, std::span<const std::string_view> args) {
    std::string note = "start " + VersionText();
    note.pop_back();  // the version text's line end
    // When 0.000 was, in UTC, so that the trace lines up with other captures of the same time.
    note.append(" at ").append(WallClockText(start));
    for (const std::string_view arg : args) {
        note.append(" ").append(arg);
    }
    return note;
}

CProgramTrace::CProgramTrace(IReportTrace& trace, ProgramClock::time_point start,
                             std::span<const std::string_view> args) {
    // The trace is installed before the start note so that the note reaches it. The destructor
    // writes the end note before taking the trace away.
    SetReportTrace(&trace);
    TraceNote(StartNoteText(start, args));
}

CProgramTrace::~CProgramTrace() {
    TraceNote("end");
    SetReportTrace(nullptr);
}

}  // namespace sonvik
