#pragma once

#include <array>
#include <cstdint>

#include "protocol/dongle_report.h"

namespace sonvik {

// Byte 1 of an input report.
#define SONVIK_EVENT_COMMANDS(X)                 \
    X(DongleStateReport, 0, "DongleStateReport") \
    X(HandsFreeRequest, 1, "HandsFreeRequest")   \
    X(AudioStateReport, 2, "AudioStateReport")   \
    X(VoiceRecognitionReport, 3, "VoiceRecognitionReport")
enum EventCommand : std::int32_t { SONVIK_EVENT_COMMANDS(SONVIK_ENUM_MEMBER) };
inline constexpr CodeName kEventCommandNames[] = {SONVIK_EVENT_COMMANDS(SONVIK_CODE_NAME)};

// Payload[0] of a HandsFreeRequest: (name, value, name in traces, the console's word for it).
#define SONVIK_HF_REQUESTS(X)                                \
    X(HfAnswer, 0, "HfAnswer", "answer")                     \
    X(HfHangUp, 1, "HfHangUp", "hangup")                     \
    X(HfDial, 2, "HfDial", "dial")                           \
    X(HfMemoryDial, 3, "HfMemoryDial", "memdial")            \
    X(HfLastNumberRedial, 4, "HfLastNumberRedial", "redial") \
    X(HfListCurrentCalls, 5, "HfListCurrentCalls", "clcc")
enum HfRequestCode : std::int32_t { SONVIK_HF_REQUESTS(SONVIK_ENUM_MEMBER) };
inline constexpr CodeName kHfRequestNames[] = {SONVIK_HF_REQUESTS(SONVIK_CODE_NAME)};

// Payload[0] of a DongleStateReport: the dongle's Bluetooth link state; NotReported is no
// report's value, the program's own before the first report.
#define SONVIK_LINK_STATES(X)        \
    X(Inquiring, 0, "Inquiring")     \
    X(InquiryScan, 1, "InquiryScan") \
    X(Paging, 2, "Paging")           \
    X(PageScan, 3, "PageScan")       \
    X(Connected, 4, "Connected")
enum DongleState : std::int32_t { SONVIK_LINK_STATES(SONVIK_ENUM_MEMBER) NotReported = 5 };
inline constexpr CodeName kLinkStateNames[] = {SONVIK_LINK_STATES(SONVIK_CODE_NAME)};

// Payload[0] of an AudioStateReport: the (e)SCO audio link state. 0 is no state the dongle
// reports; the panel shows it as no text.
#define SONVIK_AUDIO_STATES(X)               \
    X(kAudioNotShown, 0, "state 0")          \
    X(kAudioDisconnected, 1, "disconnected") \
    X(kAudioConnected, 2, "connected")
enum AudioState : std::int32_t { SONVIK_AUDIO_STATES(SONVIK_ENUM_MEMBER) };
inline constexpr CodeName kAudioStateNames[] = {SONVIK_AUDIO_STATES(SONVIK_CODE_NAME)};

inline constexpr int kEventPayloadCount = 17;

// A decoded input report: the command and the 17 bytes after it, each 0..255.
struct DongleEvent {
    std::int32_t Command = 0;
    std::int32_t PayloadCount = 0;
    std::array<std::int32_t, kEventPayloadCount> Payload = {};
};

// The buffer a read starts from, so that bytes a short report does not deliver decode as 0.
DongleReport MakeReadBuffer();

// Decodes one input report and traces it to the diagnostics as one line.
void DecodeDongleEvent(const DongleReport& report, DongleEvent& event);

// The memory location a memory-dial request carries, as a saturated signed decimal.
std::int32_t ParseMemoryLocation(const DongleEvent& event);

}  // namespace sonvik
