/*
 * Formats the text trace's lines: a kind word, the report's hex bytes, then "  # " and the
 * report's description, or "note " with an escaped note. TimedTraceLine then puts the elapsed
 * seconds in front.
 */
#include "protocol/trace_line.h"

#include <cstdio>

#include "common/file_io.h"
#include "protocol/report_description.h"

namespace sonvik {

namespace {

// Built by appending, which GCC 12 at -O3 does not misread as overlap.
std::string ReportLineText(std::string_view kind, const DongleReport& report,
                           const std::string& meaning) {
    std::string text(kind);
    // Two blanks and '#' separate the raw bytes from their description.
    text.append(" ").append(FormatReportBytes(report)).append("  # ").append(meaning);
    return text;
}

}  // namespace

std::string OutputReportLineText(const DongleReport& report) {
    return ReportLineText("out", report, DescribeHostReport(report));
}

std::string InputReportLineText(const DongleReport& report) {
    return ReportLineText("in", report, DescribeDongleReport(report));
}

std::string NoteLineText(std::string_view note) {
    std::string text = "note ";
    // Escaping keeps any line end or control byte in the note from starting a forged line.
    text.append(EscapeUnprintable(note));
    return text;
}

std::string TimedTraceLine(std::chrono::steady_clock::duration elapsed, std::string_view text) {
    // The conversion to double seconds lets "%.3f" round to the millisecond: an elapsed time of
    // 12345678 microseconds prints as "12.346 ".
    const std::chrono::duration<double> seconds = elapsed;
    char szSeconds[32];
    std::snprintf(szSeconds, sizeof szSeconds, "%.3f ", seconds.count());
    std::string line = szSeconds;
    line.append(text);
    return line;
}

}  // namespace sonvik
