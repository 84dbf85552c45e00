#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>

#include "common/dongle_device.h"
#include "hid/dongle_recognition.h"
#include "hid/transport.h"
#include "poll/dongle_state.h"
#include "poll/panel.h"

namespace sonvik {

using SleepFunction = std::function<void(std::chrono::milliseconds)>;

// What the poll loop works on, owned by the application. The panel's thread and the worker
// share m_pDlg, m_hDevice and m_bRunning, so those are atomic; the rest belongs to the worker
// while it runs.
struct PollState {
    // Read afresh at every use; set before the worker starts and kept until it has ended.
    std::atomic<IPanel*> m_pDlg{nullptr};
    std::uint32_t m_nVendorId = 0;
    std::uint32_t m_nProductId = kDefaultProductId;
    std::atomic<DeviceHandle> m_hDevice{kInvalidDeviceHandle};
    std::atomic<std::int32_t> m_bRunning{0};
    // How many times a dongle was opened and brought up to date, for whoever waits for that.
    std::atomic<std::uint32_t> m_nSynchronisations{0};
    // The synchronisations whose cycle has ended, the panel's four fields showing the dongle.
    std::atomic<std::uint32_t> m_nSynchronisationsShown{0};
    // How many input reports the loop has read and acted on.
    std::atomic<std::uint32_t> m_nEventsHandled{0};
    // Told, on the worker, of each dongle opened and synchronised (set before the worker runs).
    std::function<void(const DongleDevice&)> m_onDongleFound;
    // Asked from any thread: at its next cycle the worker closes the dongle, forgets the call
    // and the link states, calls m_onRestart (set before the worker runs) and opens the dongle
    // afresh, as at the program's start. A scenario run from the window starts each file so.
    std::atomic<bool> m_bRestartAsked{false};
    std::function<void()> m_onRestart;
    // How many fresh starts the worker has made, and the synchronisation count before the
    // last one: the fresh start's own synchronisation is the first one past it.
    std::atomic<std::uint32_t> m_nFreshStarts{0};
    std::atomic<std::uint32_t> m_nSynchronisationsBeforeFreshStart{0};
    std::uint32_t m_nNameFailures = 0;
    std::int32_t m_nDongleState = NotReported;
    std::int32_t m_nAudioState = 0;

    // The transport binding chosen at start-up, and the pause between searches (replaceable, so
    // that tests never sleep through it).
    ITransport* m_pTransport = nullptr;
    SleepFunction m_sleep;

    // The device record with the handle of this moment.
    DongleDevice GetDevice() const {
        return {m_nVendorId, m_nProductId, m_hDevice.load(std::memory_order_acquire)};
    }

    bool HasDevice() const {
        return m_hDevice.load(std::memory_order_acquire) != kInvalidDeviceHandle;
    }
};

}  // namespace sonvik
