/*
 * Builds and sends the host's output reports to the dongle, one public function per host command.
 * Every sender starts from ComposeReport's zeroed frame, which holds the report ID in byte 0, the
 * command in byte 1 and a sub-code or flag in byte 2. It then fills any further payload from byte
 * 3 on and hands the frame to Send. Send delivers it through the IReportSender and passes the
 * frame, with the transport's answer, to the report trace. Nothing is kept between calls, and each
 * sender returns whatever the transport answered.
 */
#include "protocol/host_commands.h"

#include <algorithm>

#include "protocol/report_sender.h"
#include "protocol/report_trace.h"

namespace sonvik {

namespace {

// A fresh all-zero frame with the report ID, the command and its sub-code or flag.
DongleReport ComposeReport(HostCommand nCommand, std::uint8_t nSubCode) {
    // Value-initialising zeroes every byte, so a payload shorter than the frame leaves the rest at
    // 0. SendBare frames therefore carry 0 in byte 3 and beyond.
    DongleReport report{};
    report[0] = kReportId;
    report[1] = nCommand;
    report[2] = nSubCode;
    return report;
}

// Keeps only the low 8 bits, so values above 255 wrap rather than saturate; for example, a level
// of 300 is sent as 44.
std::uint8_t LowByte(std::uint32_t nValue) {
    return static_cast<std::uint8_t>(nValue & 0xFFu);
}

std::uint8_t Flag(bool bValue) {
    return bValue ? 1 : 0;
}

// Every sender ends here: the report goes out, and into the trace with what the system said.
bool Send(IReportSender& transport, DongleDevice device, const DongleReport& report) {
    // The trace hears about the report even when delivery failed, with bSent false, so failed
    // sends still appear in it.
    const bool bSent = transport.SendReport(device, report);
    TraceOutputReport(report, bSent);
    return bSent;
}

bool SendWithFlagByte(IReportSender& transport, DongleDevice device, HostCommand nCommand,
                      std::uint8_t nSubCode, std::uint8_t nByte3) {
    // Byte 3 carries the value; bytes 4 onward stay zero.
    DongleReport report = ComposeReport(nCommand, nSubCode);
    report[3] = nByte3;
    return Send(transport, device, report);
}

bool SendBare(IReportSender& transport, DongleDevice device, HostCommand nCommand,
              std::uint8_t nSubCode) {
    return Send(transport, device, ComposeReport(nCommand, nSubCode));
}

}  // namespace

bool SendHostPresence(IReportSender& transport, DongleDevice device, bool bPresent) {
    return SendBare(transport, device, HostPresence, Flag(bPresent));
}

bool SendDeviceStateChange(IReportSender& transport, DongleDevice device, std::uint8_t nSubCode) {
    return SendBare(transport, device, DeviceStateChange, nSubCode);
}

bool SendCallStatus(IReportSender& transport, DongleDevice device, CallState nState) {
    return SendBare(transport, device, CallStatus, static_cast<std::uint8_t>(nState));
}

bool SendCallStatusWithNumber(IReportSender& transport, DongleDevice device, CallState nState,
                              const char* pszNumber) {
    // The number occupies bytes 5 to 13 of the frame. Exactly kCallerNumberLength bytes are read
    // from pszNumber whatever its contents, so a shorter string must be padded by the caller.
    constexpr std::uint8_t kInternationalNumberType = 0x81;
    DongleReport report = ComposeReport(CallStatus, static_cast<std::uint8_t>(nState));
    report[3] = kInternationalNumberType;
    // The length byte is always the full 9, matching the fixed-size copy below.
    report[4] = static_cast<std::uint8_t>(kCallerNumberLength);
    std::copy_n(pszNumber, kCallerNumberLength, report.begin() + 5);
    return Send(transport, device, report);
}

bool SendSignalStrength(IReportSender& transport, DongleDevice device, std::uint32_t nLevel) {
    // The sub-code byte is 0 and the level goes into byte 3 as its low byte.
    return SendWithFlagByte(transport, device, SignalStrength, 0, LowByte(nLevel));
}

bool SendBatteryLevel(IReportSender& transport, DongleDevice device, std::uint32_t nLevel) {
    return SendWithFlagByte(transport, device, BatteryLevel, 0, LowByte(nLevel));
}

bool SendAudioTransfer(IReportSender& transport, DongleDevice device, std::uint8_t nSubCode) {
    return SendBare(transport, device, AudioTransfer, nSubCode);
}

bool SendNetworkOperator(IReportSender& transport, DongleDevice device, const WideText& name) {
    // The frame has room for 15 characters; a longer name is cut rather than overrun the frame.
    const std::size_t nCount = std::min(name.size(), kMaxOperatorNameLength);
    DongleReport report = ComposeReport(NetworkStatus, NetworkStatusOperator);
    report[3] = static_cast<std::uint8_t>(nCount);
    for (std::size_t i = 0; i < nCount; ++i) {
        // Each wide character keeps only its low 8 bits. A 20-character name sends its first 15
        // characters in bytes 4 to 18, with 15 in byte 3.
        report[4 + i] = LowByte(name[i]);
    }
    return Send(transport, device, report);
}

bool SendNetworkAvailable(IReportSender& transport, DongleDevice device, bool bAvailable) {
    // NetworkStatus shares one command byte for three meanings; the sub-code in byte 2 tells the
    // dongle which one byte 3 answers.
    return SendWithFlagByte(transport, device, NetworkStatus, NetworkStatusAvailable,
                            Flag(bAvailable));
}

bool SendRoam(IReportSender& transport, DongleDevice device, bool bRoaming) {
    return SendWithFlagByte(transport, device, NetworkStatus, NetworkStatusRoaming, Flag(bRoaming));
}

bool SendRequestRejected(IReportSender& transport, DongleDevice device, std::uint8_t nSubCode) {
    return SendBare(transport, device, RequestRejected, nSubCode);
}

bool SendRequestAccepted(IReportSender& transport, DongleDevice device, std::uint8_t nSubCode) {
    return SendBare(transport, device, RequestAccepted, nSubCode);
}

bool SendCallListEntry(IReportSender& transport, DongleDevice device, const CallInfo& entry) {
    // At most the 9 number bytes the frame holds, and the count byte says what was sent.
    const auto nLength = std::min<std::size_t>(entry.NumberLength, kCallerNumberLength);
    // The sub-code byte stays 0; the entry's fields start at byte 3 in CallInfo's declared order.
    DongleReport report = ComposeReport(CallListEntry, 0);
    report[3] = entry.Index;
    report[4] = entry.Direction;
    report[5] = entry.Status;
    report[6] = entry.Mode;
    report[7] = entry.Multiparty;
    report[8] = entry.NumberType;
    report[9] = static_cast<std::uint8_t>(nLength);
    std::copy_n(entry.Number, nLength, report.begin() + 10);
    return Send(transport, device, report);
}

bool SendVoiceRecognition(IReportSender& transport, DongleDevice device, bool bEnabled) {
    return SendBare(transport, device, VoiceRecognition, Flag(bEnabled));
}

}  // namespace sonvik
