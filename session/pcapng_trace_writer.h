#pragma once

#include <string_view>

#include "session/pcapng_blocks.h"
#include "session/trace_writer.h"

namespace sonvik {

// The trace as pcapng, for Wireshark: a section naming the program, one interface naming the
// dongle, and a packet for every report and every note. Each packet's payload is the report's
// 19 bytes (or the note's text), behind Wireshark's upper-PDU header naming the "sonvik"
// dissector; its time is absolute, its direction is in its flags (inbound: the dongle's input
// reports; outbound: the host's output reports; none: notes), and its comment is the meaning the
// text trace gives, so that a Wireshark without the dissector still shows it.
class CPcapngTraceWriter : public ITraceFileWriter {
  public:
    CPcapngTraceWriter(std::FILE* pFile, ProgramClock::time_point start,
                       std::string_view interfaceName,
                       CTraceFileOutput::FailureHandler onFailure = {});
    CPcapngTraceWriter(std::string& buffer, ProgramClock::time_point start,
                       std::string_view interfaceName);

    void OnOutputReport(const DongleReport& report, bool bSent) override;
    void OnInputReport(const DongleReport& report) override;
    void OnNote(std::string_view text) override;
    bool HasFailed() override { return m_output.HasFailed(); }

  private:
    void WriteHeader(std::string_view interfaceName);
    void WritePacket(std::string_view payload, PacketDirection direction, std::string_view comment);

    CTraceFileOutput m_output;
    ProgramClock::time_point m_start;
    std::uint64_t m_nStartMicroseconds;
};

}  // namespace sonvik
