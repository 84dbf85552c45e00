/*
 * A simulated phone's call state, driven by a table: each operator or hands-free trigger looks up
 * the row for the trigger and the current state, stores that row's target state and reports the
 * state to the dongle. The state and the current caller number are process-wide globals; a row
 * that places a call also makes its number current. Memory dial and last-number redial are
 * accepted or rejected according to the dial settings, and an accepted one then acts as a
 * hands-free dial. Tests can swap in another table.
 */
#include "phone/call_state_machine.h"

#include <iterator>

#include "phone/call_transitions.h"
#include "phone/dial_settings.h"
#include "protocol/host_commands.h"

namespace sonvik {

CallState g_nCallState = NoCall;
// The quotes are part of the number and travel with it: nine characters, no terminator sent.
const char g_szIncomingNumber[] = "\"1234567\"";
const char g_szWaitingNumber[] = "\"7654321\"";
// Starts as the incoming number; only placing an incoming call changes it, and ResetCallState puts
// it back.
const char* g_pszCallerNumber = g_szIncomingNumber;

// sizeof counts the terminator, so each number is exactly kCallerNumberLength characters.
static_assert(sizeof g_szIncomingNumber == kCallerNumberLength + 1);
static_assert(sizeof g_szWaitingNumber == kCallerNumberLength + 1);

namespace {

// A pair of trigger and state with no row is ignored. Hold from IncomingCall, for instance,
// changes nothing and sends nothing. With a call waiting, ending the active call leads to
// IncomingCall, and the waiting number stays current, so the report carries it.
constexpr CallTransition kCallTransitions[] = {
    {TriggerPlaceIncomingCall, NoCall, IncomingCall, g_szIncomingNumber},
    {TriggerPlaceIncomingCall, ActiveCall, ActiveCallWithWaiting, g_szWaitingNumber},
    {TriggerPlaceOutgoingCall, NoCall, OutgoingCall, nullptr},
    {TriggerAnswerCall, IncomingCall, ActiveCall, nullptr},
    {TriggerAnswerCall, OutgoingCall, ActiveCall, nullptr},
    {TriggerAnswerCall, ActiveCallWithWaiting, ActiveCallWithHeld, nullptr},
    {TriggerEndCall, IncomingCall, NoCall, nullptr},
    {TriggerEndCall, OutgoingCall, NoCall, nullptr},
    {TriggerEndCall, ActiveCall, NoCall, nullptr},
    {TriggerEndCall, HeldCall, NoCall, nullptr},
    {TriggerEndCall, ActiveCallWithWaiting, IncomingCall, nullptr},
    {TriggerEndCall, ActiveCallWithHeld, ActiveCall, nullptr},
    {TriggerHoldCall, ActiveCall, HeldCall, nullptr},
    {TriggerHoldCall, HeldCall, ActiveCall, nullptr},
    {TriggerHfAnswer, IncomingCall, ActiveCall, nullptr},
    {TriggerHfAnswer, ActiveCallWithWaiting, ActiveCall, nullptr},
    {TriggerHfHangUp, IncomingCall, NoCall, nullptr},
    {TriggerHfHangUp, OutgoingCall, NoCall, nullptr},
    {TriggerHfHangUp, ActiveCall, NoCall, nullptr},
    {TriggerHfHangUp, HeldCall, NoCall, nullptr},
    {TriggerHfHangUp, ActiveCallWithWaiting, IncomingCall, nullptr},
    {TriggerHfHangUp, ActiveCallWithHeld, IncomingCall, nullptr},
    {TriggerHfDial, NoCall, OutgoingCall, nullptr},
};

// The transitions in force: the table, unless a test has put another in its place.
std::span<const CallTransition> g_transitions = kCallTransitions;

// Every state is announced the way a transition into it announces it; a ringing or waiting call
// carries the current caller number.
void SendStateReport(IReportSender& transport, DongleDevice device) {
    if (g_nCallState == IncomingCall || g_nCallState == ActiveCallWithWaiting) {
        SendCallStatusWithNumber(transport, device, g_nCallState, g_pszCallerNumber);
    } else {
        SendCallStatus(transport, device, g_nCallState);
    }
}

// The state is stored before the report goes out, and stands whether or not it is delivered.
void Trigger(IReportSender& transport, DongleDevice device, CallTrigger nTrigger) {
    // No row means no state change and no report.
    const CallTransition* pTransition = FindCallTransition(nTrigger, g_nCallState);
    if (pTransition == nullptr) {
        return;
    }
    g_nCallState = pTransition->nTo;
    // Rows with no number keep the current one.
    if (pTransition->pszCallerNumber != nullptr) {
        g_pszCallerNumber = pTransition->pszCallerNumber;
    }
    SendStateReport(transport, device);
}

// RequestAccepted and RequestRejected name the answered request by its code less 3.
AnsweredRequest AnswerSubCode(HfRequestCode nRequest) {
    // Any code other than HfMemoryDial is answered as last-number redial.
    return nRequest == HfMemoryDial ? AnsweredMemoryDial : AnsweredLastNumberRedial;
}

void AcceptAndDial(IReportSender& transport, DongleDevice device, HfRequestCode nRequest) {
    SendRequestAccepted(transport, device, AnswerSubCode(nRequest));
    HandleHfDial(transport, device);
}

}  // namespace

std::span<const CallTransition> GetCallTransitions() {
    // Always the built-in table, even while another is in use.
    return kCallTransitions;
}

void UseCallTransitions(std::span<const CallTransition> transitions) {
    // An empty span brings back the built-in table.
    g_transitions =
        transitions.empty() ? std::span<const CallTransition>(kCallTransitions) : transitions;
}

const CallTransition* FindCallTransition(CallTrigger nTrigger, CallState nFrom) {
    // Linear search, and the first matching row wins.
    for (const CallTransition& transition : g_transitions) {
        if (transition.nTrigger == nTrigger && transition.nFrom == nFrom) {
            return &transition;
        }
    }
    return nullptr;
}

void ResetCallState() {
    g_nCallState = NoCall;
    g_pszCallerNumber = g_szIncomingNumber;
}

void AnnounceCallState(IReportSender& transport, DongleDevice device) {
    SendStateReport(transport, device);
}

void HandlePlaceIncomingCall(IReportSender& transport, DongleDevice device) {
    Trigger(transport, device, TriggerPlaceIncomingCall);
}

void HandlePlaceOutgoingCall(IReportSender& transport, DongleDevice device) {
    Trigger(transport, device, TriggerPlaceOutgoingCall);
}

void HandleAnswerCall(IReportSender& transport, DongleDevice device) {
    Trigger(transport, device, TriggerAnswerCall);
}

void HandleEndCall(IReportSender& transport, DongleDevice device) {
    Trigger(transport, device, TriggerEndCall);
}

void HandleHoldCall(IReportSender& transport, DongleDevice device) {
    Trigger(transport, device, TriggerHoldCall);
}

void HandleHfAnswer(IReportSender& transport, DongleDevice device) {
    Trigger(transport, device, TriggerHfAnswer);
}

void HandleHfHangUp(IReportSender& transport, DongleDevice device) {
    Trigger(transport, device, TriggerHfHangUp);
}

void HandleHfDial(IReportSender& transport, DongleDevice device) {
    Trigger(transport, device, TriggerHfDial);
}

void HandleHfMemoryDial(IReportSender& transport, IDialSettings& settings, DongleDevice device,
                        const DongleEvent& event) {
    // Compared as 32-bit patterns: the request is signed, the panel's field unsigned.
    const auto nRequested = static_cast<std::uint32_t>(ParseMemoryLocation(event));
    // On a match the accept goes out first, then a hands-free dial. From NoCall that dial moves to
    // OutgoingCall; from any other state there is no row, so the accept is the only report sent.
    if (nRequested == settings.GetMemoryDialLocation()) {
        AcceptAndDial(transport, device, HfMemoryDial);
    } else {
        SendRequestRejected(transport, device, AnswerSubCode(HfMemoryDial));
    }
}

void HandleHfLastNumberRedial(IReportSender& transport, IDialSettings& settings,
                              DongleDevice device) {
    // Redial is accepted only when the panel allows it, and then it dials the same way as memory
    // dial.
    if (settings.IsLastDialEnabled()) {
        AcceptAndDial(transport, device, HfLastNumberRedial);
    } else {
        SendRequestRejected(transport, device, AnswerSubCode(HfLastNumberRedial));
    }
}

}  // namespace sonvik
