#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "common/code_name.h"

namespace sonvik {

// Every report in both directions is exactly these 19 bytes: report ID, command, sub-code or
// flag, then the command's fields. No multi-byte field, no length, no checksum.
inline constexpr std::size_t kReportSize = 19;
inline constexpr std::uint8_t kReportId = 2;

using DongleReport = std::array<std::uint8_t, kReportSize>;

// Byte 1 of an output report.
#define SONVIK_HOST_COMMANDS(X)                  \
    X(HostPresence, 0, "HostPresence")           \
    X(DeviceStateChange, 1, "DeviceStateChange") \
    X(CallStatus, 2, "CallStatus")               \
    X(SignalStrength, 3, "SignalStrength")       \
    X(BatteryLevel, 4, "BatteryLevel")           \
    X(AudioTransfer, 5, "AudioTransfer")         \
    X(NetworkStatus, 6, "NetworkStatus")         \
    X(RequestRejected, 7, "RequestRejected")     \
    X(RequestAccepted, 8, "RequestAccepted")     \
    X(CallListEntry, 9, "CallListEntry")         \
    X(VoiceRecognition, 10, "VoiceRecognition")
enum HostCommand : std::uint8_t { SONVIK_HOST_COMMANDS(SONVIK_ENUM_MEMBER) };
inline constexpr CodeName kHostCommandNames[] = {SONVIK_HOST_COMMANDS(SONVIK_CODE_NAME)};

// Byte 2 of DeviceStateChange: the state the dongle is to enter. DFU is 1 and DUT 2, though the
// panel lists DUT first; 0 goes out only in the synchronisation.
#define SONVIK_DEVICE_STATE_SUB_CODES(X)        \
    X(DeviceStateSync, 0, "(sync)")             \
    X(DeviceStateDfu, 1, "DFU")                 \
    X(DeviceStateDut, 2, "DUT")                 \
    X(DeviceStateInquiry, 3, "Inquiry")         \
    X(DeviceStateInquiryScan, 4, "InquiryScan") \
    X(DeviceStatePage, 5, "Page")               \
    X(DeviceStatePageScan, 6, "PageScan")
enum DeviceStateSubCode : std::uint8_t { SONVIK_DEVICE_STATE_SUB_CODES(SONVIK_ENUM_MEMBER) };
inline constexpr CodeName kDeviceStateNames[] = {SONVIK_DEVICE_STATE_SUB_CODES(SONVIK_CODE_NAME)};

// Byte 2 of RequestAccepted and RequestRejected: which request is answered.
#define SONVIK_ANSWERED_REQUESTS(X)                      \
    X(AnsweredMemoryDial, 0, "memory dial")              \
    X(AnsweredLastNumberRedial, 1, "last number redial") \
    X(AnsweredCallList, 2, "call list")
enum AnsweredRequest : std::uint8_t { SONVIK_ANSWERED_REQUESTS(SONVIK_ENUM_MEMBER) };
inline constexpr CodeName kAnsweredRequestNames[] = {SONVIK_ANSWERED_REQUESTS(SONVIK_CODE_NAME)};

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
