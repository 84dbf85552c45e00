/*
 * Simulates one dongle behind the transport interface and keeps all its state under m_mutex.
 * FindDongle hands out a fresh handle only while the dongle is plugged, not already open, and
 * matches both the IDs and the --device choice; every later call checks its handle against
 * m_hOpen. QueueInputReport and ReadDongleEvent share a bounded queue. m_inputArrived wakes the
 * reader on input or WakeRead, and m_roomForInput wakes a blocked queuer when a read frees room or
 * the dongle is closed or unplugged.
 */
#include "hid/simulated/simulated_dongle.h"

#include <utility>

#include "common/utf8_text.h"
#include "hid/dongle_recognition.h"
#include "protocol/dongle_event.h"

namespace sonvik {

CSimulatedDongle::CSimulatedDongle(Options options)
    : m_options(std::move(options)), m_bPlugged(m_options.bPlugged) {}

bool CSimulatedDongle::FindDongle(DongleDevice& device) {
    std::lock_guard lock(m_mutex);
    // Only one open is allowed at a time: a second search while the dongle is open fails, just as
    // a claimed real node is passed over.
    if (!m_bPlugged || m_hOpen != kInvalidDeviceHandle) {
        return false;
    }
    if (device.m_nVendorId != m_options.nVendorId || device.m_nProductId != m_options.nProductId) {
        return false;
    }
    if (!m_wantedDevice.empty() && !NamesDongle(m_wantedDevice, Listing())) {
        return false;
    }
    // The first opening gets 1 and leaves m_hNext at 2.
    m_hOpen = m_hNext++;
    device.m_hDevice = m_hOpen;
    return true;
}

DongleListing CSimulatedDongle::Listing() const {
    return {"(simulated)",
            m_options.nVendorId,
            m_options.nProductId,
            EncodeUtf8(m_options.productName),
            "SIMULATED",
            "simulated",
            false};
}

std::vector<DongleListing> CSimulatedDongle::ListDongles(std::uint32_t nVendorId,
                                                         std::uint32_t nProductId) {
    std::lock_guard lock(m_mutex);
    if (!m_bPlugged || nVendorId != m_options.nVendorId || nProductId != m_options.nProductId) {
        return {};
    }
    return {Listing()};
}

void CSimulatedDongle::SetWantedDevice(std::string id) {
    std::lock_guard lock(m_mutex);
    m_wantedDevice = std::move(id);
}

bool CSimulatedDongle::SendReport(DongleDevice device, const DongleReport& report) {
    ReportListener listener;
    {
        std::lock_guard lock(m_mutex);
        if (!IsOpenHandle(device.m_hDevice)) {
            return false;
        }
        // The report is stored, and the listener copied, under the lock. The listener runs after
        // the lock is released, so it may call back into the dongle without deadlock.
        m_sent.push_back(report);
        // Beyond kKeptReports the oldest report is dropped: the 4097th send drops the first.
        if (m_sent.size() > kKeptReports) {
            m_sent.pop_front();
        }
        listener = m_listener;
    }
    if (listener) {
        listener(report);
    }
    return true;
}

bool CSimulatedDongle::ReadDongleEvent(DongleDevice device, DongleEvent& event) {
    DongleReport buffer = MakeReadBuffer();
    {
        std::unique_lock lock(m_mutex);
        // Wait the whole time on a handle that does not work, as a real read would.
        m_inputArrived.wait_for(lock, m_options.readWait, [&] {
            return m_bWake || (IsOpenHandle(device.m_hDevice) && !m_input.empty());
        });
        // A pending wake is consumed even when input is waiting, so this read returns false and
        // the input stays for the next read.
        if (std::exchange(m_bWake, false) || !IsOpenHandle(device.m_hDevice) || m_input.empty()) {
            return false;
        }
        buffer = m_input.front();
        m_input.pop_front();
    }
    // Room was just freed, so a queuer blocked on a full queue may go on.
    m_roomForInput.notify_all();
    DecodeDongleEvent(buffer, event);
    return true;
}

void CSimulatedDongle::WakeRead() {
    {
        std::lock_guard lock(m_mutex);
        m_bWake = true;
    }
    m_inputArrived.notify_all();
}

bool CSimulatedDongle::ReadProductString(DongleDevice device, WideText& text) {
    std::lock_guard lock(m_mutex);
    if (!IsOpenHandle(device.m_hDevice)) {
        return false;
    }
    if (std::exchange(m_bFailNextName, false)) {
        return false;
    }
    // Capped at kMaxProductNameLength code units, the same cap the hidraw binding applies.
    text = m_options.productName.substr(0, kMaxProductNameLength);
    return true;
}

void CSimulatedDongle::CloseDongle(DeviceHandle hDevice) {
    std::lock_guard lock(m_mutex);
    // A stale handle leaves the current one open.
    if (hDevice == m_hOpen) {
        m_hOpen = kInvalidDeviceHandle;
    }
    m_roomForInput.notify_all();  // a queuing that waits gives up at once
}

void CSimulatedDongle::Plug() {
    std::lock_guard lock(m_mutex);
    m_bPlugged = true;
}

void CSimulatedDongle::Unplug() {
    std::lock_guard lock(m_mutex);
    m_bPlugged = false;
    // The open handle stays the caller's to close, but it no longer reaches a dongle.
    m_hOpen = kInvalidDeviceHandle;
    m_input.clear();
    m_roomForInput.notify_all();
}

bool CSimulatedDongle::QueueInputReport(const DongleReport& report) {
    {
        std::unique_lock lock(m_mutex);
        m_roomForInput.wait_for(lock, m_options.inputRoomWait, [&] {
            // The wait also ends when nothing is open. The check below repeats the predicate
            // because wait_for may end on timeout with the queue still full.
            return m_hOpen == kInvalidDeviceHandle || m_input.size() < m_options.nInputQueueLength;
        });
        if (m_hOpen == kInvalidDeviceHandle || m_input.size() >= m_options.nInputQueueLength) {
            return false;
        }
        m_input.push_back(report);
    }
    m_inputArrived.notify_all();
    return true;
}

void CSimulatedDongle::FailNextNameRead() {
    std::lock_guard lock(m_mutex);
    m_bFailNextName = true;
}

void CSimulatedDongle::SetReportListener(ReportListener listener) {
    std::lock_guard lock(m_mutex);
    m_listener = std::move(listener);
}

bool CSimulatedDongle::IsOpen() const {
    std::lock_guard lock(m_mutex);
    return m_hOpen != kInvalidDeviceHandle;
}

std::vector<DongleReport> CSimulatedDongle::SentReports() const {
    std::lock_guard lock(m_mutex);
    return {m_sent.begin(), m_sent.end()};
}

std::vector<DongleReport> CSimulatedDongle::TakeSentReports() {
    std::lock_guard lock(m_mutex);
    // Copying and clearing under one lock means no report sent in between is lost or taken twice.
    const std::vector<DongleReport> sent(m_sent.begin(), m_sent.end());
    m_sent.clear();
    return sent;
}

std::size_t CSimulatedDongle::QueuedInputCount() const {
    std::lock_guard lock(m_mutex);
    return m_input.size();
}

bool CSimulatedDongle::IsOpenHandle(DeviceHandle hDevice) const {
    return hDevice != kInvalidDeviceHandle && hDevice == m_hOpen;
}

}  // namespace sonvik
