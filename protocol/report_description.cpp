/*
 * Turns 19-byte reports into short human-readable text for the trace. DescribeHostReport reads
 * output reports and DescribeDongleReport reads input reports. Both switch on the command in byte
 * 1 and name sub-codes through the shared code-name tables, falling back to "command N" for a
 * command they do not know. A few cases read payload: a call status with a number, the network
 * operator's name, the call list entry and the memory-dial location. FormatReportBytes gives the
 * raw bytes beside these descriptions.
 */
#include "protocol/report_description.h"

#include <cstdio>
#include <span>

#include "common/call_state.h"
#include "protocol/dongle_event.h"

namespace sonvik {

namespace {

std::string Pick(std::span<const CodeName> names, std::uint8_t nValue) {
    return NameOfCode(names, nValue);
}

// Printable ASCII as it stands, anything else as '?'.
std::string Characters(const DongleReport& r, std::size_t nFirst, std::size_t nCount) {
    std::string text;
    // Stops at the report's end as well as at the count, so a count byte larger than the space
    // left reads only up to byte 18.
    for (std::size_t i = nFirst; i < nFirst + nCount && i < r.size(); ++i) {
        // Only 0x20 to 0x7E pass through; control bytes and bytes from 0x7F up become '?', so a
        // trace line cannot be split by report contents.
        text += r[i] >= 0x20 && r[i] < 0x7F ? static_cast<char>(r[i]) : '?';
    }
    return text;
}

// The command's name and a blank, as every description begins.
std::string HostName(HostCommand nCommand) {
    return NameOfCode(kHostCommandNames, nCommand) + " ";
}

std::string EventName(EventCommand nCommand) {
    return NameOfCode(kEventCommandNames, nCommand) + " ";
}

std::string OnOff(std::uint8_t nFlag) {
    return nFlag != 0 ? "on" : "off";
}

std::string DescribeCallStatus(const DongleReport& r) {
    std::string text = HostName(CallStatus) + Pick(kCallStateNames, r[2]);
    // Only call states that carry a number have one in the frame. For those, the count in byte 4
    // says how many characters follow from byte 5, as SendCallStatusWithNumber lays them out.
    if (CallStateCarriesNumber(r[2])) {
        text.append(" ").append(Characters(r, 5, r[4]));  // the number carries its own quotes
    }
    return text;
}

std::string DescribeNetworkStatus(const DongleReport& r) {
    switch (r[2]) {
        case NetworkStatusOperator:
            // The operator's name length is in byte 3 and its characters start at byte 4.
            return HostName(NetworkStatus) + "operator \"" + Characters(r, 4, r[3]) + "\"";
        case NetworkStatusAvailable:
            return HostName(NetworkStatus) + "available " + OnOff(r[3]);
        case NetworkStatusRoaming:
            return HostName(NetworkStatus) + "roaming " + OnOff(r[3]);
        default:
            // An unknown sub-code is shown as its decimal value rather than rejected.
            return HostName(NetworkStatus) + "sub-code " + std::to_string(r[2]);
    }
}

// The event a report decodes to, without the decoder's diagnostics and trace.
DongleEvent EventOf(const DongleReport& r) {
    DongleEvent event;
    event.Command = r[1];
    // The payload is copied from byte 2 onward, and PayloadCount is set to the fixed
    // kEventPayloadCount rather than taken from the report.
    event.PayloadCount = kEventPayloadCount;
    for (std::size_t i = 0; i < event.Payload.size(); ++i) {
        event.Payload[i] = r[2 + i];
    }
    return event;
}

std::string DescribeCallListEntry(const DongleReport& r) {
    // Reads the index from byte 3, treats any nonzero direction in byte 4 as incoming, and prints
    // the status byte 5 as a number. The mode, multiparty and number fields are not described.
    return HostName(CallListEntry) + std::to_string(r[3]) +
           (r[4] != 0 ? " incoming" : " outgoing") + " status " + std::to_string(r[5]);
}

}  // namespace

std::string DescribeHostReport(const DongleReport& r) {
    switch (r[1]) {
        case HostPresence:
            return HostName(HostPresence) + (r[2] != 0 ? "present" : "leaving");
        case DeviceStateChange:
            return HostName(DeviceStateChange) + Pick(kDeviceStateNames, r[2]);
        case CallStatus:
            return DescribeCallStatus(r);
        case SignalStrength:
            return HostName(SignalStrength) + std::to_string(r[3]);
        case BatteryLevel:
            return HostName(BatteryLevel) + std::to_string(r[3]);
        case AudioTransfer:
            // Any sub-code other than AudioTransferSync reads as "transfer".
            return HostName(AudioTransfer) + (r[2] != AudioTransferSync ? "transfer" : "(sync)");
        case NetworkStatus:
            return DescribeNetworkStatus(r);
        case RequestRejected:
            return HostName(RequestRejected) + Pick(kAnsweredRequestNames, r[2]);
        case RequestAccepted:
            return HostName(RequestAccepted) + Pick(kAnsweredRequestNames, r[2]);
        case CallListEntry:
            return DescribeCallListEntry(r);
        case VoiceRecognition:
            return HostName(VoiceRecognition) + OnOff(r[2]);
        default:
            return std::string("command ").append(std::to_string(r[1]));
    }
}

std::string DescribeDongleReport(const DongleReport& r) {
    switch (r[1]) {
        case DongleStateReport:
            return EventName(DongleStateReport) + Pick(kLinkStateNames, r[2]);
        case HandsFreeRequest: {
            std::string text = EventName(HandsFreeRequest) + Pick(kHfRequestNames, r[2]);
            if (r[2] == HfMemoryDial) {
                text += ' ';
                // The memory location is parsed from the event form of the report, the same form
                // the decoder hands ParseMemoryLocation.
                text += std::to_string(ParseMemoryLocation(EventOf(r)));
            }
            return text;
        }
        case AudioStateReport:
            return EventName(AudioStateReport) + Pick(kAudioStateNames, r[2]);
        case VoiceRecognitionReport:
            return EventName(VoiceRecognitionReport) + OnOff(r[2]);
        default:
            return std::string("command ").append(std::to_string(r[1]));
    }
}

std::string FormatReportBytes(const DongleReport& report) {
    std::string text;
    // Holds two hex digits and the terminator snprintf writes.
    char szByte[4];
    for (const std::uint8_t nByte : report) {
        std::snprintf(szByte, sizeof szByte, "%02x", nByte);
        // The separator goes before every byte but the first, so the text has no trailing blank.
        if (!text.empty()) {
            text += ' ';
        }
        text += szByte;
    }
    return text;
}

}  // namespace sonvik
