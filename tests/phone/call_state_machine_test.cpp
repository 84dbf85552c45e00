/*
 * Checks the phone's call state machine. Its handler functions are driven against the fixture's
 * recording transport, and the global g_nCallState, the global g_pszCallerNumber and the sent
 * reports are inspected. A matrix of every state against eight triggers gives each expected next
 * state or no change at all. Further tests cover an undelivered report, the caller number passing
 * from the waiting call, re-announcement, memory dial and last-number redial. Because the state
 * lives in globals, each case sets the state it starts from.
 */
#include "phone/call_state_machine.h"

#include <gtest/gtest.h>

#include <functional>

#include "common/string_table.h"
#include "phone/phone_fixture.h"

namespace sonvik {
namespace {

using test::CallStatusReport;
using test::PhoneTest;
using test::Report;

// Marks a cell where the trigger must change nothing and send nothing. -1 lies outside the state
// values 0 to kCallStateCount - 1.
constexpr int kIgnored = -1;

// Names a trigger for the trace and points at its handler. All eight handlers take the sender and
// the device.
struct TriggerColumn {
    const char* pszName;
    void (*pHandle)(IReportSender&, DongleDevice);
};

// The order here is the column order of kMatrix; reordering one without the other mislabels every
// cell.
const TriggerColumn kTriggers[] = {
    {"PlaceIncomingCall", HandlePlaceIncomingCall},
    {"PlaceOutgoingCall", HandlePlaceOutgoingCall},
    {"AnswerCall", HandleAnswerCall},
    {"EndCall", HandleEndCall},
    {"HoldCall", HandleHoldCall},
    {"HfAnswer", HandleHfAnswer},
    {"HfHangUp", HandleHfHangUp},
    {"HfDial", HandleHfDial},
};

// The new state for every state (rows) and trigger (columns, in the order above).
constexpr int kMatrix[kCallStateCount][8] = {
    /* NoCall */ {IncomingCall, OutgoingCall, kIgnored, kIgnored, kIgnored, kIgnored, kIgnored,
                  OutgoingCall},
    /* IncomingCall */
    {kIgnored, kIgnored, ActiveCall, NoCall, kIgnored, ActiveCall, NoCall, kIgnored},
    /* OutgoingCall */
    {kIgnored, kIgnored, ActiveCall, NoCall, kIgnored, kIgnored, NoCall, kIgnored},
    /* ActiveCall */
    {ActiveCallWithWaiting, kIgnored, kIgnored, NoCall, HeldCall, kIgnored, NoCall, kIgnored},
    /* ActiveCallWithWaiting */
    {kIgnored, kIgnored, ActiveCallWithHeld, IncomingCall, kIgnored, ActiveCall, IncomingCall,
     kIgnored},
    /* ActiveCallWithHeld */
    {kIgnored, kIgnored, kIgnored, ActiveCall, kIgnored, kIgnored, IncomingCall, kIgnored},
    /* HeldCall */ {kIgnored, kIgnored, kIgnored, NoCall, ActiveCall, kIgnored, NoCall, kIgnored},
};

TEST_F(PhoneTest, EveryStateAgainstEveryTrigger) {
    for (int nFrom = 0; nFrom < kCallStateCount; ++nFrom) {
        for (int nColumn = 0; nColumn < 8; ++nColumn) {
            const TriggerColumn& trigger = kTriggers[nColumn];
            SCOPED_TRACE(testing::Message() << "state " << nFrom << ", " << trigger.pszName);
            // Start with the waiting number current, so that a placed call's number shows.
            g_nCallState = static_cast<CallState>(nFrom);
            g_pszCallerNumber = g_szWaitingNumber;

            trigger.pHandle(m_transport, m_device);

            const int nTo = kMatrix[nFrom][nColumn];
            const auto sent = TakeSent();
            if (nTo == kIgnored) {
                EXPECT_EQ(g_nCallState, nFrom);
                EXPECT_TRUE(sent.empty());
                EXPECT_EQ(g_pszCallerNumber, g_szWaitingNumber);
                continue;
            }
            // Only PlaceIncomingCall from NoCall switches to the incoming number; every other
            // change keeps the waiting number.
            const bool bPlacesIncoming = nColumn == 0 && nFrom == NoCall;
            const char* pszNumber = bPlacesIncoming ? g_szIncomingNumber : g_szWaitingNumber;
            // Only the IncomingCall and ActiveCallWithWaiting reports carry a number. For example,
            // ActiveCall plus PlaceIncomingCall gives ActiveCallWithWaiting with the waiting
            // number.
            const bool bCarriesNumber = nTo == IncomingCall || nTo == ActiveCallWithWaiting;
            EXPECT_EQ(g_nCallState, nTo);
            EXPECT_EQ(g_pszCallerNumber, pszNumber);
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0], CallStatusReport(static_cast<CallState>(nTo),
                                                bCarriesNumber ? pszNumber : nullptr));
        }
    }
}

TEST_F(PhoneTest, StateStandsWhenTheReportIsNotDelivered) {
    // The state still moves to IncomingCall even though delivery is refused, so the state change
    // does not depend on the send result.
    m_transport.m_bDeliver = false;
    HandlePlaceIncomingCall(m_transport, m_device);
    EXPECT_EQ(g_nCallState, IncomingCall);
}

TEST_F(PhoneTest, CallerNumberFollowsTheWaitingCall) {
    HandlePlaceIncomingCall(m_transport, m_device);
    HandleAnswerCall(m_transport, m_device);
    HandlePlaceIncomingCall(m_transport, m_device);
    HandleEndCall(m_transport, m_device);
    // Traced: the first placed call rings with the incoming number, and answering makes it active.
    // A second placed call waits with the waiting number. Ending the active call leaves the
    // waiting one ringing as IncomingCall.
    EXPECT_EQ(TakeSent(), (std::vector{CallStatusReport(IncomingCall, g_szIncomingNumber),
                                       CallStatusReport(ActiveCall),
                                       CallStatusReport(ActiveCallWithWaiting, g_szWaitingNumber),
                                       CallStatusReport(IncomingCall, g_szWaitingNumber)}));

    // A dongle opened now hears the waiting number too, until a call is placed from NoCall.
    AnnounceCallState(m_transport, m_device);
    EXPECT_EQ(TakeSent(), std::vector{CallStatusReport(IncomingCall, g_szWaitingNumber)});
    // Hanging up from IncomingCall returns to NoCall, after which a placed call uses the incoming
    // number again.
    HandleHfHangUp(m_transport, m_device);
    HandlePlaceIncomingCall(m_transport, m_device);
    EXPECT_EQ(TakeSent().back(), CallStatusReport(IncomingCall, g_szIncomingNumber));
}

TEST_F(PhoneTest, ReannouncementInEveryStateChangesNothing) {
    for (int nState = 0; nState < kCallStateCount; ++nState) {
        g_nCallState = static_cast<CallState>(nState);
        g_pszCallerNumber = g_szWaitingNumber;
        AnnounceCallState(m_transport, m_device);
        const bool bCarriesNumber = nState == IncomingCall || nState == ActiveCallWithWaiting;
        EXPECT_EQ(TakeSent(),
                  std::vector{CallStatusReport(static_cast<CallState>(nState),
                                               bCarriesNumber ? g_szWaitingNumber : nullptr)})
            << nState;
        EXPECT_EQ(g_nCallState, nState);
        EXPECT_EQ(g_pszCallerNumber, g_szWaitingNumber);
    }
}

// Builds a hands-free memory-dial event: Payload[0] is HfMemoryDial, Payload[1] is the digit
// count, and each digit follows from Payload[2] as an unsigned byte.
DongleEvent MemoryDial(const char* pszDigits) {
    DongleEvent event;
    event.Command = HandsFreeRequest;
    event.PayloadCount = kEventPayloadCount;
    event.Payload[0] = HfMemoryDial;
    const std::size_t nLength = std::strlen(pszDigits);
    event.Payload[1] = static_cast<int>(nLength);
    for (std::size_t i = 0; i < nLength; ++i) {
        event.Payload[2 + i] = static_cast<unsigned char>(pszDigits[i]);
    }
    return event;
}

TEST_F(PhoneTest, MemoryDialIsAcceptedOnlyForThePanelsLocation) {
    // The accept and reject reports differ in their second byte. The redial test uses 1 where
    // these use 0 in the third byte.
    const DongleReport kAccepted = Report({2, 8, 0});
    const DongleReport kRejected = Report({2, 7, 0});
    const DongleReport kDialling = CallStatusReport(OutgoingCall);
    const struct {
        const char* pszName;
        CallState nFrom;
        const char* pszDigits;
        std::uint32_t nPanel;
        std::vector<DongleReport> expected;
        CallState nAfter;
    } kCases[] = {
        {"match places the call", NoCall, "007", 7, {kAccepted, kDialling}, OutgoingCall},
        {"empty field and no digits", NoCall, "", 0, {kAccepted, kDialling}, OutgoingCall},
        {"empty field and zero", NoCall, "0", 0, {kAccepted, kDialling}, OutgoingCall},
        {"mismatch", NoCall, "8", 7, {kRejected}, NoCall},
        {"accepted during a call", ActiveCall, "7", 7, {kAccepted}, ActiveCall},
        {"rejected during a call", HeldCall, "1", 2, {kRejected}, HeldCall},
        {"compared as 32-bit patterns",
         NoCall,
         "-1",
         0xFFFFFFFFu,
         {kAccepted, kDialling},
         OutgoingCall},
    };
    // A match places an outgoing call only from NoCall; during a call only the acceptance is sent.
    // No digits counts as 0, and "-1" matches 0xFFFFFFFF because both are compared as 32-bit
    // patterns.
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pszName);
        g_nCallState = c.nFrom;
        m_panel.m_nMemoryLocation = c.nPanel;
        HandleHfMemoryDial(m_transport, m_panel, m_device, MemoryDial(c.pszDigits));
        EXPECT_EQ(TakeSent(), c.expected);
        EXPECT_EQ(g_nCallState, c.nAfter);
    }
}

TEST_F(PhoneTest, LastNumberRedialFollowsTheBox) {
    // With the box cleared, the rejection is sent and no call starts. With it set, the acceptance
    // and an OutgoingCall report are sent.
    m_panel.m_bLastDial = false;
    HandleHfLastNumberRedial(m_transport, m_panel, m_device);
    EXPECT_EQ(TakeSent(), std::vector{Report({2, 7, 1})});
    EXPECT_EQ(g_nCallState, NoCall);

    m_panel.m_bLastDial = true;
    HandleHfLastNumberRedial(m_transport, m_panel, m_device);
    EXPECT_EQ(TakeSent(), (std::vector{Report({2, 8, 1}), CallStatusReport(OutgoingCall)}));

    HandleHfLastNumberRedial(m_transport, m_panel, m_device);  // during a call: acceptance only
    EXPECT_EQ(TakeSent(), std::vector{Report({2, 8, 1})});
    EXPECT_EQ(g_nCallState, OutgoingCall);
}

TEST_F(PhoneTest, HandlersSendOnTheDeviceTheyAreGiven) {
    // The report must go out on exactly the device handed to the handler.
    HandlePlaceIncomingCall(m_transport, m_device);
    ASSERT_EQ(m_transport.m_devices.size(), 1u);
    EXPECT_EQ(m_transport.m_devices[0].m_hDevice, m_device.m_hDevice);
}

}  // namespace
}  // namespace sonvik
