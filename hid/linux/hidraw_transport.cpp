/*
 * Implements the transport over Linux hidraw nodes. FindDongle walks ListHidrawNodes and skips
 * nodes that are not the dongle or not the --device choice. It opens the first node it can and
 * claims it with a non-blocking exclusive flock; the descriptor becomes the handle and stays in
 * m_openNodes, with its path and USB product file, until CloseDongle. Each read polls the node
 * beside an eventfd, so WakeRead from another thread ends the wait. m_mutex guards the wanted ID,
 * the open-node map and the once-only permission notice.
 */
#include "hid/linux/hidraw_transport.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <utility>

#include "common/utf8_text.h"
#include "hid/dongle_recognition.h"
#include "protocol/dongle_event.h"

#ifndef HIDIOCSOUTPUT
// Where the running kernel does not know this request, the ioctl fails with EINVAL or ENOTTY and
// SendReport falls back to write.
#define HIDIOCSOUTPUT(len) _IOC(_IOC_WRITE | _IOC_READ, 'H', 0x0B, len)
#endif

namespace sonvik::linux_hid {

namespace {

void WriteToStandardError(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
}

int AsFd(DeviceHandle hDevice) {
    return static_cast<int>(hDevice);
}

enum class WaitEnd { Report, Nothing, Woken };

// Waits until the deadline for one input report on fd (none when fd < 0), or a wake on wakeFd.
WaitEnd PollAndRead(int fd, int wakeFd, DongleReport& buffer,
                    std::chrono::steady_clock::time_point deadline) {
    // The timeout is recomputed from the fixed deadline on every pass, so EINTR restarts and empty
    // reads never lengthen the whole wait. Once the deadline has passed, poll is called with 0.
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd descriptors[2] = {{wakeFd, POLLIN, 0}, {fd, POLLIN, 0}};  // a negative fd is skipped
        const int nReady =
            ::poll(descriptors, 2, static_cast<int>(std::max<long>(0, left.count())));
        if (nReady < 0 && errno == EINTR) {
            continue;
        }
        if (nReady <= 0) {
            return WaitEnd::Nothing;
        }
        // The wake is checked first and wins even when a report is ready too. Reading the
        // eventfd's counter resets it to zero, so several WakeRead calls made before a read end
        // just one wait.
        if (descriptors[0].revents & POLLIN) {
            std::uint64_t nWakes = 0;
            [[maybe_unused]] const ssize_t nDrained = ::read(wakeFd, &nWakes, sizeof nWakes);
            return WaitEnd::Woken;
        }
        // Reports still queued when the dongle goes come with POLLHUP and are read first.
        if ((descriptors[1].revents & POLLIN) == 0) {
            return WaitEnd::Nothing;
        }
        const ssize_t nRead = ::read(fd, buffer.data(), buffer.size());
        if (nRead > 0) {
            return WaitEnd::Report;
        }
        // A read of 0, or EAGAIN or EINTR, polls again with the time left; any other error ends
        // the wait.
        if (nRead < 0 && errno != EAGAIN && errno != EINTR) {
            return WaitEnd::Nothing;
        }
    }
}

}  // namespace

// If eventfd fails, m_wakeFd is -1 and poll skips it, so reads still time out but WakeRead cannot
// end them.
CHidrawTransport::CHidrawTransport(HidrawRoots roots, NoticeFunction notice)
    : m_roots(std::move(roots)),
      m_notice(notice ? std::move(notice) : NoticeFunction(WriteToStandardError)),
      m_wakeFd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

CHidrawTransport::~CHidrawTransport() {
    if (m_wakeFd >= 0) {
        ::close(m_wakeFd);
    }
}

namespace {

// The dongle as --list shows it, without its claim.
DongleListing DescribeDongle(const HidrawNode& node) {
    const UsbDeviceFacts usb = ReadUsbDeviceFacts(node.sysPath);
    // A non-empty location means a USB parent was found; without one, HID_NAME, HID_UNIQ and
    // HID_PHYS fill the same fields.
    const bool bUsb = !usb.location.empty();
    return {node.devicePath,
            node.id.nVendorId,
            node.id.nProductId,
            bUsb ? usb.product : node.hidName,
            bUsb ? usb.serialNumber : node.hidUniq,
            bUsb ? usb.location : node.hidPhys,
            false};
}

// Another Sonvik's claim: an exclusive lock on the node, which its descriptor holds until closed.
bool Claim(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

bool IsClaimedElsewhere(const std::string& devicePath) {
    const int fd = ::open(devicePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;  // not ours to know
    }
    // Only EWOULDBLOCK counts as held. Each open gets its own lock, so a node this transport has
    // claimed also shows as claimed, and a node this user cannot open shows as unclaimed.
    const bool bClaimed = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);  // and with it the lock, if it was taken
    return bClaimed;
}

}  // namespace

void CHidrawTransport::SetWantedDevice(std::string id) {
    std::lock_guard lock(m_mutex);
    m_wantedDevice = std::move(id);
}

bool CHidrawTransport::IsWanted(const HidrawNode& node) {
    std::string wanted;
    {
        std::lock_guard lock(m_mutex);
        wanted = m_wantedDevice;
    }
    // The ID is copied out under the lock and matched outside it, since DescribeDongle reads
    // sysfs.
    return wanted.empty() || NamesDongle(wanted, DescribeDongle(node));
}

std::vector<DongleListing> CHidrawTransport::ListDongles(std::uint32_t nVendorId,
                                                         std::uint32_t nProductId) {
    std::vector<DongleListing> dongles;
    for (const HidrawNode& node : ListHidrawNodes(m_roots)) {
        if (IsDongleNode(node, nVendorId, nProductId)) {
            dongles.push_back(DescribeDongle(node));
            dongles.back().bClaimed = IsClaimedElsewhere(node.devicePath);
        }
    }
    return dongles;
}

bool CHidrawTransport::FindDongle(DongleDevice& device) {
    for (const HidrawNode& node : ListHidrawNodes(m_roots)) {
        if (!IsDongleNode(node, device.m_nVendorId, device.m_nProductId) || !IsWanted(node)) {
            continue;
        }
        const int fd = OpenNode(node);
        if (fd < 0) {
            continue;  // passed over, as if absent
        }
        if (!Claim(fd)) {
            ::close(fd);  // another Sonvik's: passed over
            continue;
        }
        {
            std::lock_guard lock(m_mutex);
            // The product file is looked up once here; ReadProductString reads through it on every
            // call.
            m_openNodes[fd] = {node.devicePath, FindUsbProductFile(node.sysPath)};
        }
        device.m_hDevice = fd;
        return true;
    }
    return false;
}

int CHidrawTransport::OpenNode(const HidrawNode& node) {
    const int fd = ::open(node.devicePath.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0 && (errno == EACCES || errno == EPERM)) {
        NoticePermission(node.devicePath);
    }
    return fd;
}

void CHidrawTransport::NoticePermission(const std::string& devicePath) {
    std::lock_guard lock(m_mutex);
    // exchange lets the notice appear once per transport, however many nodes or searches fail.
    if (std::exchange(m_bPermissionNoticed, true)) {
        return;
    }
    m_notice("sonvik: the dongle is " + devicePath +
             ", but this user may not open it. Install the udev rule "
             "(packaging/linux/70-sonvik-dongle.rules, see the README), then replug the dongle.\n");
}

bool CHidrawTransport::SendReport(DongleDevice device, const DongleReport& report) {
    const int fd = AsFd(device.m_hDevice);
    if (fd < 0) {
        return false;
    }
    DongleReport copy = report;  // the ioctl takes a writable buffer
    int nSent = ::ioctl(fd, HIDIOCSOUTPUT(kReportSize), copy.data());
    if (nSent < 0 && (errno == EINVAL || errno == ENOTTY)) {
        nSent = static_cast<int>(::write(fd, report.data(), report.size()));  // before 5.11
    }
    // Either path must report all kReportSize bytes sent; a short or failed send returns false.
    return nSent == static_cast<int>(kReportSize);
}

bool CHidrawTransport::ReadDongleEvent(DongleDevice device, DongleEvent& event) {
    // The deadline is fixed before the first poll. If the wait ends early with no report, only the
    // eventfd is polled until the deadline passes, so a node that keeps failing cannot spin the
    // loop.
    const auto deadline = std::chrono::steady_clock::now() + kInputReportWait;
    DongleReport buffer = MakeReadBuffer();
    const int fd = AsFd(device.m_hDevice);
    WaitEnd end = PollAndRead(fd, m_wakeFd, buffer, deadline);
    if (end == WaitEnd::Report) {
        DecodeDongleEvent(buffer, event);
        return true;
    }
    // No report, no device, or a device gone: all end when the wait has run out, so a lost
    // dongle paces the loop as a silent one does, unless a wake ends it first.
    while (end == WaitEnd::Nothing && std::chrono::steady_clock::now() < deadline) {
        end = PollAndRead(-1, m_wakeFd, buffer, deadline);
    }
    return false;
}

void CHidrawTransport::WakeRead() {
    const std::uint64_t nOne = 1;
    [[maybe_unused]] const ssize_t nWritten = ::write(m_wakeFd, &nOne, sizeof nOne);
}

bool CHidrawTransport::ReadProductString(DongleDevice device, WideText& text) {
    const int fd = AsFd(device.m_hDevice);
    // The ioctl is given one byte less than the zeroed buffer, so the name always ends with a
    // terminator.
    char szName[256] = {};
    // Asked of the node every time: after an unplug its ioctls fail with ENODEV.
    if (fd < 0 || ::ioctl(fd, HIDIOCGRAWNAME(sizeof szName - 1), szName) < 0) {
        return false;
    }
    std::string productFile;
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_openNodes.find(device.m_hDevice);
        if (it != m_openNodes.end()) {
            productFile = it->second.productFile;
        }
    }
    std::string name = szName;
    // The first line of a USB product file replaces the ioctl's name. If the file cannot be opened
    // or read, the whole read fails.
    if (!productFile.empty()) {
        std::ifstream file(productFile);
        if (!file || !std::getline(file, name)) {
            return false;
        }
    }
    text = Utf8ToWide(name, kMaxProductNameLength);
    return true;
}

std::string CHidrawTransport::GetDevicePath(DeviceHandle hDevice) {
    std::lock_guard lock(m_mutex);
    const auto it = m_openNodes.find(hDevice);
    return it != m_openNodes.end() ? it->second.devicePath : std::string();
}

void CHidrawTransport::CloseDongle(DeviceHandle hDevice) {
    // The map entry is erased before close, so the descriptor number, which the kernel may hand
    // out again, is never left mapped to this node's files.
    if (hDevice == kInvalidDeviceHandle) {
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_openNodes.erase(hDevice);
    }
    ::close(AsFd(hDevice));
}

}  // namespace sonvik::linux_hid
