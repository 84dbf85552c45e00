#include "session/trace_writer.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include "common/file_io.h"
#include "protocol/report_description.h"
#include "session/program_start.h"

namespace sonvik {

CTraceWriter::CTraceWriter(std::FILE* pFile, ProgramClock::time_point start,
                           FailureHandler onFailure)
    : m_pFile(pFile), m_start(start), m_onFailure(std::move(onFailure)) {}

bool CTraceWriter::HasFailed() {
    std::lock_guard lock(m_mutex);
    return m_bFailed;
}

namespace {

// "02 00 ...  # meaning"; built by appending, which GCC 12 at -O3 does not misread as overlap.
std::string BytesAndMeaning(const DongleReport& report, const std::string& meaning) {
    std::string text = FormatReportBytes(report);
    text.append("  # ").append(meaning);
    return text;
}

}  // namespace

void CTraceWriter::OnOutputReport(const DongleReport& report, bool bSent) {
    WriteLine("out", BytesAndMeaning(report, DescribeHostReport(report)));
    if (!bSent) {
        WriteLine("note", "the send failed");
    }
}

void CTraceWriter::OnInputReport(const DongleReport& report) {
    WriteLine("in", BytesAndMeaning(report, DescribeDongleReport(report)));
}

void CTraceWriter::OnNote(std::string_view text) {
    // A note may carry what the user typed (a file name): no line end or control byte in it may
    // forge a line of the trace.
    WriteLine("note", EscapeUnprintable(text));
}

std::string CTraceWriter::WallClockOfStart() const {
    const auto wallNow = std::chrono::system_clock::now();
    const auto wallStart =
        wallNow - std::chrono::duration_cast<std::chrono::system_clock::duration>(
                      ProgramClock::now() - m_start);
    const auto nMicroseconds =
        std::chrono::duration_cast<std::chrono::microseconds>(wallStart.time_since_epoch()).count();
    const std::time_t nSeconds = static_cast<std::time_t>(nMicroseconds / 1'000'000);
    std::tm utc{};
    if (const std::tm* pUtc = std::gmtime(&nSeconds)) {
        utc = *pUtc;
    }
    char szTime[64];
    const std::size_t nLength = std::strftime(szTime, sizeof szTime, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(szTime + nLength, sizeof szTime - nLength, ".%06lldZ",
                  static_cast<long long>(nMicroseconds % 1'000'000));
    return szTime;
}

void CTraceWriter::WriteLine(std::string_view kind, std::string_view text) {
    const std::chrono::duration<double> elapsed = ProgramClock::now() - m_start;
    char szSeconds[32];
    std::snprintf(szSeconds, sizeof szSeconds, "%.3f ", elapsed.count());
    std::string line = szSeconds;
    line.append(kind).append(" ").append(text).append("\n");
    std::lock_guard lock(m_mutex);
    errno = 0;
    const bool bWritten = std::fwrite(line.data(), 1, line.size(), m_pFile) == line.size() &&
                          std::fflush(m_pFile) == 0;
    if (!bWritten && !m_bFailed) {
        m_bFailed = true;
        if (m_onFailure) {
            m_onFailure(errno != 0 ? std::strerror(errno) : "the write failed");
        }
    }
}

CProgramTrace::CProgramTrace(CTraceWriter& writer, std::span<const std::string_view> args) {
    SetReportTrace(&writer);
    std::string note = "start " + VersionText();
    note.pop_back();  // the version text's line end
    // When 0.000 was, in UTC, so that the trace lines up with other captures of the same time.
    note.append(" at ").append(writer.WallClockOfStart());
    for (const std::string_view arg : args) {
        note.append(" ").append(arg);
    }
    TraceNote(note);
}

CProgramTrace::~CProgramTrace() {
    TraceNote("end");
    SetReportTrace(nullptr);
}

}  // namespace sonvik
