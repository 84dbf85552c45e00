/*
 * Runs the worker's poll cycle. Each cycle first makes any fresh start that was asked for. It then
 * either searches for a dongle, pausing when none is found, or reads the dongle's product name,
 * takes at most one input report and dispatches it, refreshes the panel's fields and carries out
 * the raised panel requests. Opening a dongle brings it up to date with the call state and the
 * panel's values, then tells the listeners; repeated failed name reads close it again. The
 * PollState counters let other threads see how far the worker has got.
 */
#include "poll/poll_loop.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "common/debug_output.h"
#include "common/utf8_text.h"
#include "phone/call_state_machine.h"
#include "phone/current_call_list.h"
#include "poll/poll_state.h"
#include "poll/request_actions.h"
#include "protocol/host_commands.h"
#include "protocol/report_trace.h"

namespace sonvik {

namespace {

// Ends a cycle that found no dongle, so the search does not spin; taken through state.m_sleep.
constexpr std::chrono::milliseconds kSearchPause{250};
// Failed name reads, counted since the last give-up or fresh start, at which the dongle is closed:
// with 2, the second failure closes it.
constexpr std::uint32_t kNameFailuresToGiveUp = 2;

// Precondition: m_pDlg is non-null for as long as the worker runs; it is loaded afresh at each
// call.
IPanel& Panel(PollState& state) {
    return *state.m_pDlg.load(std::memory_order_acquire);
}

// Brings a newly opened dongle up to date with the phone and the panel.
void SendSynchronisation(PollState& state, ITransport& transport) {
    IPanel& panel = Panel(state);
    const DongleDevice device = state.GetDevice();
    SendHostPresence(transport, device, true);
    AnnounceCallState(transport, device);
    SendDeviceStateChange(transport, device, DeviceStateSync);
    SendAudioTransfer(transport, device, AudioTransferSync);
    // The indicator values are read from the panel now, so the dongle gets what the fields show at
    // this moment.
    SendSignalStrength(transport, device, panel.GetSignalStrength());
    SendBatteryLevel(transport, device, panel.GetBatteryLevel());
    SendNetworkOperator(transport, device, panel.GetNetworkOperator());
    SendNetworkAvailable(transport, device, panel.IsNetworkAvailable());
    SendRoam(transport, device, panel.IsRoaming());
}

// The trace's record of which dongle the reports that follow went to; its identity for the
// listener.
DongleListing TraceDongleFound(ITransport& transport, const DongleDevice& device) {
    WideText name;
    transport.ReadProductString(device, name);
    DongleListing found;
    found.path = transport.GetDevicePath(device.m_hDevice);
    found.nVendorId = device.m_nVendorId;
    found.nProductId = device.m_nProductId;
    found.productName = EncodeUtf8(name);
    char szIds[32];
    // Four hex digits each, e.g. ids 0x0a12 and 0x0001 give "0a12:0001"; 32 bytes hold even two
    // full 32-bit ids.
    std::snprintf(szIds, sizeof szIds, "%04x:%04x", static_cast<unsigned>(device.m_nVendorId),
                  static_cast<unsigned>(device.m_nProductId));
    std::string note = "dongle found: ";
    note.append(ShowListedPath(found.path)).append(" ").append(szIds);
    note.append(" \"").append(found.productName).append("\"");
    // Which of several it is: its serial number and where it is plugged in.
    for (const DongleListing& dongle :
         transport.ListDongles(device.m_nVendorId, device.m_nProductId)) {
        // Matched by device path. When no listed dongle matches, the note gets no identity and the
        // serial number and location are left as they were.
        if (dongle.path == found.path) {
            note.append(" ").append(DescribeDongleIdentity(dongle));
            found.serialNumber = dongle.serialNumber;
            found.location = dongle.location;
        }
    }
    TraceNote(note);
    return found;
}

void SearchForDongle(PollState& state, ITransport& transport) {
    Panel(state).ShowSearching();
    Panel(state).ShowDongleState(NotReported);
    Panel(state).ShowAudioState(kAudioNotShown);
    DongleDevice device = state.GetDevice();
    // On failure the handle stays invalid, so RunPollCycle pauses and the next cycle searches
    // again.
    if (!transport.FindDongle(device)) {
        return;
    }
    state.m_hDevice.store(device.m_hDevice, std::memory_order_release);
    IDongleListener* pListener = GetDongleListener();
    std::optional<DongleListing> found;
    // The identity costs extra transport reads, so it is gathered only when a trace or a listener
    // will use it.
    if (IsReportTraceOn() || pListener != nullptr) {
        found = TraceDongleFound(transport, device);
    }
    // Requests raised while no dongle was open are dropped.
    Panel(state).GetRequestFlags().ClearAll();
    SendSynchronisation(state, transport);
    // Counted only once the synchronisation reports are sent, so a waiter that sees the count rise
    // knows the dongle is up to date.
    state.m_nSynchronisations.fetch_add(1, std::memory_order_release);
    if (pListener != nullptr) {
        pListener->OnDongleFound(*found);  // found and brought up to date
    }
    if (state.m_onDongleFound) {
        // GetDevice reads back the handle stored above.
        state.m_onDongleFound(state.GetDevice());
    }
}

// The product name is also the sign that the dongle is still there.
void ReadProductName(PollState& state, ITransport& transport) {
    WideText name;
    if (transport.ReadProductString(state.GetDevice(), name)) {
        Panel(state).SetUsbNameText(name);
        return;
    }
    // Below the limit a failure is only counted; at the limit the counter starts again from 0 and
    // the dongle is closed.
    if (++state.m_nNameFailures < kNameFailuresToGiveUp) {
        return;
    }
    state.m_nNameFailures = 0;
    // Swapping in the invalid handle before closing makes HasDevice false for every thread, so the
    // next cycle searches.
    const DeviceHandle hDevice = state.m_hDevice.exchange(kInvalidDeviceHandle);
    transport.CloseDongle(hDevice);
    TraceNote("dongle given up");
    if (IDongleListener* pListener = GetDongleListener()) {
        pListener->OnDongleGivenUp();
    }
}

void DispatchHandsFreeRequest(PollState& state, ITransport& transport, const DongleEvent& event) {
    const DongleDevice device = state.GetDevice();
    // Payload[0] is the hands-free request code; codes not listed get no reply. Memory dial and
    // redial also get the panel, for its dial settings.
    switch (event.Payload[0]) {
        case HfAnswer:
            return HandleHfAnswer(transport, device);
        case HfHangUp:
            return HandleHfHangUp(transport, device);
        case HfDial:
            return HandleHfDial(transport, device);
        case HfMemoryDial:
            return HandleHfMemoryDial(transport, Panel(state), device, event);
        case HfLastNumberRedial:
            return HandleHfLastNumberRedial(transport, Panel(state), device);
        case HfListCurrentCalls:
            return SendCurrentCallList(transport, device);
        default:
            return;
    }
}

void DispatchEvent(PollState& state, ITransport& transport, const DongleEvent& event) {
    switch (event.Command) {
        case DongleStateReport:
            // Link and audio values are only stored here; ShowLinkStates puts them on the panel
            // later in the same cycle.
            state.m_nDongleState = event.Payload[0];
            return;
        case HandsFreeRequest:
            return DispatchHandsFreeRequest(state, transport, event);
        case AudioStateReport:
            state.m_nAudioState = event.Payload[0];
            return;
        case VoiceRecognitionReport:
            return Panel(state).SetVoiceRecognitionCheck(event.Payload[0] != 0);
        default:
            return;
    }
}

void ReadAndDispatchEvent(PollState& state, ITransport& transport) {
    DongleEvent event;
    if (transport.ReadDongleEvent(state.GetDevice(), event)) {
        DispatchEvent(state, transport, event);
        state.m_nEventsHandled.fetch_add(1, std::memory_order_release);
    } else if (!Panel(state).GetRequestFlags().TakeWake()) {
        DebugWrite("USB report not read\n");  // a read ended by a wake is no failure
    }
}

void ShowLinkStates(PollState& state) {
    Panel(state).ShowDongleState(state.m_nDongleState);
    // Audio is shown only while the link is Connected; otherwise the field gets kAudioNotShown, so
    // a stale audio value never shows.
    Panel(state).ShowAudioState(state.m_nDongleState == Connected ? state.m_nAudioState
                                                                  : kAudioNotShown);
    DebugPrintf("State: %d\n", state.m_nDongleState);
    DebugPrintf("Audio: %d\n", state.m_nAudioState);
}

void Restart(PollState& state, ITransport& transport) {
    // Taking the handle and marking none open in one step means a restart with no dongle open
    // skips the close.
    const DeviceHandle hDevice = state.m_hDevice.exchange(kInvalidDeviceHandle);
    if (hDevice != kInvalidDeviceHandle) {
        // Built from the ids and the taken handle, because GetDevice would now give the invalid
        // handle; the dongle hears the host leave before its handle closes.
        SendHostPresence(transport, {state.m_nVendorId, state.m_nProductId, hDevice}, false);
        transport.CloseDongle(hDevice);
        TraceNote("dongle closed for a fresh start");
    }
    // The call and link states go back to their start values, so the synchronisation that follows
    // announces the reset call state.
    ResetCallState();
    state.m_nNameFailures = 0;
    state.m_nDongleState = NotReported;
    state.m_nAudioState = 0;
    if (state.m_onRestart) {
        state.m_onRestart();
    }
    // Stored before m_nFreshStarts is raised, so a thread that sees the new fresh-start count also
    // reads the matching baseline.
    state.m_nSynchronisationsBeforeFreshStart.store(
        state.m_nSynchronisations.load(std::memory_order_acquire), std::memory_order_release);
    state.m_nFreshStarts.fetch_add(1, std::memory_order_release);
}

}  // namespace

void RunPollCycle(PollState& state) {
    ITransport& transport = *state.m_pTransport;
    // Taking the flag means one ask makes one restart; an ask during the restart waits for the
    // next cycle.
    if (state.m_bRestartAsked.exchange(false, std::memory_order_acq_rel)) {
        Restart(state, transport);
    }
    if (!state.HasDevice()) {
        SearchForDongle(state, transport);
    }
    // Shown in both branches, so the call state stays current while searching.
    Panel(state).ShowCallState(g_nCallState);
    // Checked again because the search may have just opened a dongle; if so the cycle goes
    // straight on to read it, with no pause.
    if (!state.HasDevice()) {
        state.m_sleep(kSearchPause);
        return;
    }
    ReadProductName(state, transport);
    ReadAndDispatchEvent(state, transport);
    ShowLinkStates(state);
    // Marked shown only after ShowLinkStates has refreshed the fields in this cycle.
    state.m_nSynchronisationsShown.store(state.m_nSynchronisations.load(std::memory_order_acquire),
                                         std::memory_order_release);
    CarryOutRequests(transport, Panel(state), state.GetDevice());
}

int PollLoop(PollState& state) {
    // Checked only between cycles, so a stop waits for the current cycle to end.
    while (state.m_bRunning.load(std::memory_order_acquire) != 0) {
        RunPollCycle(state);
    }
    return 0;
}

}  // namespace sonvik
