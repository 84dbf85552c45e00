#pragma once

#include "common/call_state.h"
#include "common/dongle_device.h"
#include "protocol/dongle_event.h"

namespace sonvik {

class IDialSettings;
class IReportSender;

// The simulated phone's state, process-wide and touched by the worker thread alone.
extern CallState g_nCallState;
extern const char g_szIncomingNumber[];
extern const char g_szWaitingNumber[];
extern const char* g_pszCallerNumber;

// Back to the state of a fresh process: NoCall, with the incoming number current. The program
// never calls it; tests start each case from here.
void ResetCallState();

// Tells a newly opened dongle the current state, as a transition into it would.
void AnnounceCallState(IReportSender& transport, DongleDevice device);

// The operator's call requests.
void HandlePlaceIncomingCall(IReportSender& transport, DongleDevice device);
void HandlePlaceOutgoingCall(IReportSender& transport, DongleDevice device);
void HandleAnswerCall(IReportSender& transport, DongleDevice device);
void HandleEndCall(IReportSender& transport, DongleDevice device);
void HandleHoldCall(IReportSender& transport, DongleDevice device);

// The hands-free unit's requests.
void HandleHfAnswer(IReportSender& transport, DongleDevice device);
void HandleHfHangUp(IReportSender& transport, DongleDevice device);
void HandleHfDial(IReportSender& transport, DongleDevice device);
void HandleHfMemoryDial(IReportSender& transport, IDialSettings& settings, DongleDevice device,
                        const DongleEvent& event);
void HandleHfLastNumberRedial(IReportSender& transport, IDialSettings& settings,
                              DongleDevice device);

}  // namespace sonvik
