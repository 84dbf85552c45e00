/*
 * Makes a virtual HID device through /dev/uhid and serves the kernel's events for it on a thread
 * of its own. Plug opens the character device, writes a UHID_CREATE2 event carrying the name, ids
 * and descriptor, and then starts ServeEvents. ServeEvents polls every 20 ms while m_bServing
 * holds and passes each event it reads to OnEvent. OnEvent records output reports and Set_Report
 * requests under m_mutex and wakes WaitForReports. Unplug stops and joins that thread before it
 * writes UHID_DESTROY and closes the descriptor. The constructor plugs and the destructor unplugs,
 * and Plug and Unplug can be repeated on one object.
 */
#include "uhid_dongle.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <stdexcept>
#include <utility>

namespace sonvik::vm {

CUhidDongle::CUhidDongle(std::string name, std::uint32_t nVendorId, std::uint32_t nProductId,
                         std::vector<std::uint8_t> descriptor, std::string uniq, std::string phys)
    : m_name(std::move(name)),
      m_nVendorId(nVendorId),
      m_nProductId(nProductId),
      m_descriptor(std::move(descriptor)),
      m_uniq(std::move(uniq)),
      m_phys(std::move(phys)) {
    // The device exists from construction on; if /dev/uhid cannot be opened, the exception leaves
    // the constructor.
    Plug();
}

CUhidDongle::~CUhidDongle() {
    // Unplug returns at once when already unplugged, so an explicit Unplug before destruction is
    // allowed.
    Unplug();
}

void CUhidDongle::Plug() {
    // O_CLOEXEC keeps the descriptor out of any child processes.
    m_fd = ::open("/dev/uhid", O_RDWR | O_CLOEXEC);
    if (m_fd < 0) {
        throw std::runtime_error("cannot open /dev/uhid");
    }
    uhid_event event{};
    event.type = UHID_CREATE2;
    // Each string is copied to at most its field's size less one into a zero-initialised event, so
    // every field stays NUL-terminated even when a name is too long.
    std::strncpy(reinterpret_cast<char*>(event.u.create2.name), m_name.c_str(),
                 sizeof event.u.create2.name - 1);
    std::strncpy(reinterpret_cast<char*>(event.u.create2.uniq), m_uniq.c_str(),
                 sizeof event.u.create2.uniq - 1);
    std::strncpy(reinterpret_cast<char*>(event.u.create2.phys), m_phys.c_str(),
                 sizeof event.u.create2.phys - 1);
    // The descriptor is copied whole into rd_data, and its length is recorded in a 16-bit field.
    event.u.create2.rd_size = static_cast<std::uint16_t>(m_descriptor.size());
    event.u.create2.bus = 0x03;  // BUS_USB, so that usbhid's quirks apply to it
    event.u.create2.vendor = m_nVendorId;
    event.u.create2.product = m_nProductId;
    std::memcpy(event.u.create2.rd_data, m_descriptor.data(), m_descriptor.size());
    Write(event);
    // Set before the thread starts, so its first loop test sees true.
    m_bServing = true;
    m_server = std::thread([this] { ServeEvents(); });
}

void CUhidDongle::Unplug() {
    // A negative descriptor means the device is unplugged, so a second Unplug, or the destructor
    // after one, does nothing.
    if (m_fd < 0) {
        return;
    }
    m_bServing = false;
    // The serving thread is joined before the destroy and close, so it never reads a closed
    // descriptor. Its 20 ms poll bounds how long the join waits.
    m_server.join();
    uhid_event event{};
    event.type = UHID_DESTROY;
    Write(event);
    ::close(m_fd);
    // Reset to -1 so that Plug can open a new descriptor.
    m_fd = -1;
}

void CUhidDongle::SendInput(const std::vector<std::uint8_t>& report) {
    uhid_event event{};
    event.type = UHID_INPUT2;
    // The report is passed whole as one input event, with its size held in 16 bits.
    event.u.input2.size = static_cast<std::uint16_t>(report.size());
    std::memcpy(event.u.input2.data, report.data(), report.size());
    Write(event);
}

bool CUhidDongle::WaitForReports(std::size_t nCount, std::chrono::milliseconds deadline) {
    std::unique_lock lock(m_mutex);
    // The predicate is tested before any wait, so reports that arrived earlier count at once. At
    // the deadline the function returns the predicate's value.
    return m_arrived.wait_for(lock, deadline, [&] { return m_reports.size() >= nCount; });
}

std::vector<ReceivedReport> CUhidDongle::Reports() {
    std::lock_guard lock(m_mutex);
    // Returns a copy made under the lock, so later arrivals do not change the caller's vector.
    return m_reports;
}

std::vector<ReceivedReport> CUhidDongle::TakeReports() {
    std::lock_guard lock(m_mutex);
    // Empties the list, so later WaitForReports counts start from zero.
    return std::exchange(m_reports, {});
}

void CUhidDongle::Write(const uhid_event& event) {
    // uhid takes one whole event per write, so a short or failed write throws.
    if (::write(m_fd, &event, sizeof event) != static_cast<ssize_t>(sizeof event)) {
        throw std::runtime_error("uhid write failed");
    }
}

void CUhidDongle::ServeEvents() {
    while (m_bServing) {
        pollfd descriptor{m_fd, POLLIN, 0};
        // A timeout or error goes back to the loop test, so a cleared m_bServing is seen within
        // about 20 ms.
        if (::poll(&descriptor, 1, 20) <= 0) {
            continue;
        }
        uhid_event event{};
        if (::read(m_fd, &event, sizeof event) > 0) {
            OnEvent(event);
        }
    }
}

void CUhidDongle::OnEvent(const uhid_event& event) {
    ReceivedReport received;
    received.nEventType = event.type;
    // Only output and Set_Report events are recorded; every other event returns before it reaches
    // the list.
    if (event.type == UHID_OUTPUT) {
        received.nReportType = event.u.output.rtype;
        received.data.assign(event.u.output.data, event.u.output.data + event.u.output.size);
    } else if (event.type == UHID_SET_REPORT) {
        received.nReportType = event.u.set_report.rtype;
        received.data.assign(event.u.set_report.data,
                             event.u.set_report.data + event.u.set_report.size);
        // Each Set_Report is answered on this thread with its own id and err 0.
        uhid_event reply{};
        reply.type = UHID_SET_REPORT_REPLY;
        reply.u.set_report_reply.id = event.u.set_report.id;
        reply.u.set_report_reply.err = 0;
        Write(reply);
    } else if (event.type == UHID_GET_REPORT) {
        uhid_event reply{};
        reply.type = UHID_GET_REPORT_REPLY;
        reply.u.get_report_reply.id = event.u.get_report.id;
        reply.u.get_report_reply.err = 5;  // EIO: the dongle answers no Get_Report
        Write(reply);
        // Get_Report requests are answered but not recorded.
        return;
    } else {
        return;  // start, stop, open, close
    }
    // The callback runs outside the lock and before the report is stored, so it can call Reports
    // without blocking, though it sees the list without this report.
    if (m_onReport) {
        m_onReport(received);
    }
    {
        std::lock_guard lock(m_mutex);
        m_reports.push_back(std::move(received));
    }
    // Notified after the lock is released, so woken waiters can take it at once.
    m_arrived.notify_all();
}

}  // namespace sonvik::vm
