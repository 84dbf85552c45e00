/*
 * Writes a trace as pcapng through CTraceFileOutput, either into a file or into a string buffer.
 * Both constructors write the section header and interface blocks at once, so they lead whatever
 * follows; each report or note then becomes one packet block through WritePacket. Times are the
 * wall-clock time of the start, read once, plus the time elapsed on ProgramClock since then.
 */
#include "session/pcapng_trace_writer.h"

#include <string>

#include "common/file_io.h"
#include "protocol/report_description.h"
#include "session/pcapng_blocks.h"
#include "session/program_start.h"

namespace sonvik {

namespace {

std::string_view ReportBytes(const DongleReport& report) {
    return {reinterpret_cast<const char*>(report.data()), report.size()};
}

std::string ApplicationName() {
    std::string name = VersionText();
    // VersionText ends in a newline, which would otherwise end up inside the section header's
    // application option.
    while (!name.empty() && name.back() == '\n') {
        name.pop_back();
    }
    return name;
}

}  // namespace

CPcapngTraceWriter::CPcapngTraceWriter(std::FILE* pFile, ProgramClock::time_point start,
                                       std::string_view interfaceName,
                                       CTraceFileOutput::FailureHandler onFailure)
    : m_output(pFile, std::move(onFailure)),
      m_start(start),
      m_nStartMicroseconds(WallClockMicroseconds(start)) {
    WriteHeader(interfaceName);
}

CPcapngTraceWriter::CPcapngTraceWriter(std::string& buffer, ProgramClock::time_point start,
                                       std::string_view interfaceName)
    : m_output(buffer), m_start(start), m_nStartMicroseconds(WallClockMicroseconds(start)) {
    WriteHeader(interfaceName);
}

void CPcapngTraceWriter::WriteHeader(std::string_view interfaceName) {
    std::string header = SectionHeaderBlock(ApplicationName());
    header.append(
        InterfaceBlock(interfaceName, "the host's output reports and the dongle's input reports"));
    m_output.Write(header);
}

void CPcapngTraceWriter::OnOutputReport(const DongleReport& report, bool bSent) {
    WritePacket(ReportBytes(report), PacketDirection::kOutbound, DescribeHostReport(report));
    // A failed send is still written as an outbound packet, followed by a separate note packet
    // saying it failed.
    if (!bSent) {
        OnNote("the send failed");
    }
}

void CPcapngTraceWriter::OnInputReport(const DongleReport& report) {
    WritePacket(ReportBytes(report), PacketDirection::kInbound, DescribeDongleReport(report));
}

void CPcapngTraceWriter::OnNote(std::string_view text) {
    // The escaped text serves as both payload and comment, so a note carries no raw unprintable
    // bytes.
    const std::string escaped = EscapeUnprintable(text);
    WritePacket(escaped, PacketDirection::kNone, escaped);
}

void CPcapngTraceWriter::WritePacket(std::string_view payload, PacketDirection direction,
                                     std::string_view comment) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Now() - m_start);
    m_output.Write(PacketBlock(m_nStartMicroseconds + static_cast<std::uint64_t>(elapsed.count()),
                               payload, direction, comment));
}

}  // namespace sonvik
