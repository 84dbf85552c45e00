/*
 * Maps each panel request to the action that sends its reports to the dongle. CarryOutRequests
 * walks the flags in enum order; for each raised one it takes the flag, tells the request
 * listener, then runs that request's action. The file also keeps the process-wide request and
 * dongle listener pointers, which are set from any thread and read by the worker.
 */
#include "poll/request_actions.h"

#include <atomic>

#include "hid/transport.h"
#include "phone/call_state_machine.h"
#include "poll/panel.h"
#include "protocol/host_commands.h"

namespace sonvik {

namespace {

using RequestAction = void (*)(ITransport&, IPanel&, DongleDevice);

// These template adapters give every action the same signature, so that one function-pointer table
// can hold them all; the panel parameter they do not use is left unnamed.
template <DeviceStateSubCode nSubCode>
void EnterDeviceState(ITransport& transport, IPanel&, DongleDevice device) {
    SendDeviceStateChange(transport, device, nSubCode);
}

template <void (*pHandle)(IReportSender&, DongleDevice)>
void CallRequest(ITransport& transport, IPanel&, DongleDevice device) {
    pHandle(transport, device);
}

// Panel values are read when the action runs, not when the control was clicked.
void SendSignalFromPanel(ITransport& transport, IPanel& panel, DongleDevice device) {
    SendSignalStrength(transport, device, panel.GetSignalStrength());
}

void SendBatteryFromPanel(ITransport& transport, IPanel& panel, DongleDevice device) {
    SendBatteryLevel(transport, device, panel.GetBatteryLevel());
}

void TransferAudioNow(ITransport& transport, IPanel&, DongleDevice device) {
    SendAudioTransfer(transport, device, AudioTransferNow);
}

void SendOperatorFromPanel(ITransport& transport, IPanel& panel, DongleDevice device) {
    SendNetworkOperator(transport, device, panel.GetNetworkOperator());
}

void SendAvailabilityFromPanel(ITransport& transport, IPanel& panel, DongleDevice device) {
    SendNetworkAvailable(transport, device, panel.IsNetworkAvailable());
}

void SendRoamingFromPanel(ITransport& transport, IPanel& panel, DongleDevice device) {
    SendRoam(transport, device, panel.IsRoaming());
}

void SendVoiceRecognitionFromPanel(ITransport& transport, IPanel& panel, DongleDevice device) {
    SendVoiceRecognition(transport, device, panel.IsVoiceRecognitionEnabled());
}

// Generated from panel_requests.def like PanelRequest itself, so entry i is always request i's
// action and the size equals kPanelRequestCount.
constexpr RequestAction kRequestActions[kPanelRequestCount] = {
#define SONVIK_REQUEST(name, action) action,
#include "poll/panel_requests.def"
#undef SONVIK_REQUEST
};

std::atomic<IRequestListener*> g_pRequestListener{nullptr};

}  // namespace

void SetRequestListener(IRequestListener* pListener) {
    g_pRequestListener.store(pListener, std::memory_order_release);
}

namespace {
std::atomic<IDongleListener*> g_pDongleListener{nullptr};
}  // namespace

void SetDongleListener(IDongleListener* pListener) {
    g_pDongleListener.store(pListener, std::memory_order_release);
}

IDongleListener* GetDongleListener() {
    return g_pDongleListener.load(std::memory_order_acquire);
}

void CarryOutRequests(ITransport& transport, IPanel& panel, DongleDevice device) {
    RequestFlags& flags = panel.GetRequestFlags();
    for (int i = 0; i < kPanelRequestCount; ++i) {
        const auto nRequest = static_cast<PanelRequest>(i);
        if (flags.Take(nRequest)) {
            // Loaded afresh for each request, so a listener installed or removed between two
            // requests takes effect at once.
            if (IRequestListener* pListener = g_pRequestListener.load(std::memory_order_acquire)) {
                pListener->OnRequestCarriedOut(nRequest);
            }
            kRequestActions[i](transport, panel, device);
        }
    }
}

}  // namespace sonvik
