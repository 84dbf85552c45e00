#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace sonvik {

// Every report in both directions is exactly these 19 bytes: report ID, command, sub-code or
// flag, then the command's fields. No multi-byte field, no length, no checksum.
inline constexpr std::size_t kReportSize = 19;
inline constexpr std::uint8_t kReportId = 2;

using DongleReport = std::array<std::uint8_t, kReportSize>;

// Byte 1 of an output report.
enum HostCommand : std::uint8_t {
    HostPresence = 0,
    DeviceStateChange = 1,
    CallStatus = 2,
    SignalStrength = 3,
    BatteryLevel = 4,
    AudioTransfer = 5,
    NetworkStatus = 6,
    RequestRejected = 7,
    RequestAccepted = 8,
    CallListEntry = 9,
    VoiceRecognition = 10,
};

// Byte 2 of DeviceStateChange: the state the dongle is to enter. DFU is 1 and DUT 2, though the
// panel lists DUT first; 0 goes out only in the synchronisation.
enum DeviceStateSubCode : std::uint8_t {
    DeviceStateSync = 0,
    DeviceStateDfu = 1,
    DeviceStateDut = 2,
    DeviceStateInquiry = 3,
    DeviceStateInquiryScan = 4,
    DeviceStatePage = 5,
    DeviceStatePageScan = 6,
};

// Byte 2 of AudioTransfer: 0 goes out only in the synchronisation.
enum AudioTransferSubCode : std::uint8_t {
    AudioTransferSync = 0,
    AudioTransferNow = 1,
};

// Byte 2 of NetworkStatus.
enum NetworkStatusSubCode : std::uint8_t {
    NetworkStatusOperator = 0,
    NetworkStatusAvailable = 1,
    NetworkStatusRoaming = 2,
};

}  // namespace sonvik
