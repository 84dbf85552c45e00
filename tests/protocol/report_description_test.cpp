/*
 * Checks DescribeHostReport against a hand-written table of host output reports and the trace text
 * each should produce. The table covers every command byte from 0 to 10 and each of their listed
 * sub-codes, plus values past them. Its expected texts show an unknown sub-code as "sub-code N",
 * an unknown command as "command N", and an unprintable byte inside a number as "?".
 */
#include "protocol/report_description.h"

#include <gtest/gtest.h>

#include "support/report_builder.h"

namespace sonvik {
namespace {

using test::Report;

// Every branch of an output report's meaning in the trace, written out by hand.
TEST(ReportDescription, EveryHostCommandIsDescribedByName) {
    // One case: a report and the whole text it must be described as.
    const struct {
        // Built by Report from its leading bytes: the report ID 2, the command, the sub-code, then
        // any payload.
        DongleReport report;
        const char* pszMeaning;
    } cases[] = {
        {Report({2, 0, 1}), "HostPresence present"},
        {Report({2, 0, 0}), "HostPresence leaving"},
        {Report({2, 1, 0}), "DeviceStateChange (sync)"},
        {Report({2, 1, 1}), "DeviceStateChange DFU"},
        {Report({2, 1, 2}), "DeviceStateChange DUT"},
        {Report({2, 1, 3}), "DeviceStateChange Inquiry"},
        {Report({2, 1, 4}), "DeviceStateChange InquiryScan"},
        {Report({2, 1, 5}), "DeviceStateChange Page"},
        {Report({2, 1, 6}), "DeviceStateChange PageScan"},
        {Report({2, 1, 7}), "DeviceStateChange sub-code 7"},
        {Report({2, 2, 0}), "CallStatus NoCall"},
        {Report({2, 2, 1, 0x81, 3, '"', '1', '"'}), "CallStatus IncomingCall \"1\""},
        {Report({2, 2, 2}), "CallStatus OutgoingCall"},
        {Report({2, 2, 3}), "CallStatus ActiveCall"},
        {Report({2, 2, 4, 0x81, 2, '7', 0x07}), "CallStatus ActiveCallWithWaiting 7?"},
        {Report({2, 2, 5}), "CallStatus ActiveCallWithHeld"},
        {Report({2, 2, 6}), "CallStatus HeldCall"},
        {Report({2, 2, 7}), "CallStatus sub-code 7"},
        {Report({2, 3, 0, 44}), "SignalStrength 44"},
        {Report({2, 4, 0, 5}), "BatteryLevel 5"},
        {Report({2, 5, 1}), "AudioTransfer transfer"},
        {Report({2, 5, 0}), "AudioTransfer (sync)"},
        {Report({2, 6, 0, 3, 'V', 'e', 'x'}), "NetworkStatus operator \"Vex\""},
        {Report({2, 6, 1, 1}), "NetworkStatus available on"},
        {Report({2, 6, 1, 0}), "NetworkStatus available off"},
        {Report({2, 6, 2, 1}), "NetworkStatus roaming on"},
        {Report({2, 6, 3}), "NetworkStatus sub-code 3"},
        {Report({2, 7, 0}), "RequestRejected memory dial"},
        {Report({2, 7, 1}), "RequestRejected last number redial"},
        {Report({2, 8, 2}), "RequestAccepted call list"},
        {Report({2, 8, 3}), "RequestAccepted sub-code 3"},
        {Report({2, 9, 0, 1, 1, 1}), "CallListEntry 1 incoming status 1"},
        {Report({2, 9, 0, 2, 0, 0}), "CallListEntry 2 outgoing status 0"},
        {Report({2, 10, 1}), "VoiceRecognition on"},
        {Report({2, 10, 0}), "VoiceRecognition off"},
        {Report({2, 11}), "command 11"},
        {Report({2, 0xFF, 0xFF}), "command 255"},
    };
    // EXPECT_EQ does not stop the test, so every case is checked and each mismatch is reported on
    // its own, not just the first.
    for (const auto& c : cases) {
        EXPECT_EQ(DescribeHostReport(c.report), c.pszMeaning);
    }
}

}  // namespace
}  // namespace sonvik
