#include "hid/windows/hid_transport.h"

#include <algorithm>
#include <array>
#include <utility>

#include "hid/dongle_recognition.h"
#include "hid/windows/device_claim.h"
#include "hid/windows/win_handle.h"
#include "protocol/dongle_event.h"

namespace sonvik::windows_hid {

namespace {

const DWORD kReadWaitMs = static_cast<DWORD>(kInputReportWait.count());

// Cancels the read and waits until the system has let go of its buffer and completion record,
// which live on the caller's stack. True when the read completed with a report before the
// cancel reached it, so that the report is not lost.
bool AbandonRead(HANDLE hDevice, OVERLAPPED& overlapped) {
    CancelIo(hDevice);
    DWORD nRead = 0;
    return GetOverlappedResult(hDevice, &overlapped, &nRead, TRUE) && nRead > 0;
}

}  // namespace

CHidTransport::CHidTransport(HidApi& api, InterfaceLister list)
    : m_api(api), m_list(std::move(list)), m_hWake(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

CHidTransport::~CHidTransport() {
    if (m_hWake != nullptr) {
        CloseHandle(m_hWake);
    }
}

bool CHidTransport::BindHidApi() {
    const HMODULE hModule = LoadHidLibrary();
    return hModule != nullptr && BindHidModule(m_api, hModule);
}

bool CHidTransport::FindDongle(DongleDevice& device) {
    std::string wanted;
    {
        std::lock_guard lock(m_mutex);
        wanted = m_wantedDevice;
    }
    HANDLE hClaim = nullptr;
    std::wstring path;
    const bool bFound = FindDongleInterface(
        m_api, m_list, device, path, [&](const PresentInterface& present, HANDLE hInterface) {
            const bool bWanted = wanted.empty() ||
                                 NamesDongle(wanted, DescribeInterface(m_api, hInterface, present));
            return bWanted && (hClaim = ClaimInterface(present.path)) != nullptr;
        });
    if (!bFound) {
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_open[device.m_hDevice] = {NarrowPath(path), hClaim};
    return true;
}

std::vector<DongleListing> CHidTransport::ListDongles(std::uint32_t nVendorId,
                                                      std::uint32_t nProductId) {
    return ListDongleInterfaces(m_api, m_list, nVendorId, nProductId);
}

void CHidTransport::SetWantedDevice(std::string id) {
    std::lock_guard lock(m_mutex);
    m_wantedDevice = std::move(id);
}

std::string CHidTransport::GetDevicePath(DeviceHandle hDevice) {
    std::lock_guard lock(m_mutex);
    const auto it = m_open.find(hDevice);
    return it != m_open.end() ? it->second.path : std::string();
}

bool CHidTransport::SendReport(DongleDevice device, const DongleReport& report) {
    if (m_api.pSetOutputReport == nullptr) {
        return false;
    }
    DongleReport outgoing = report;  // the call takes a writable buffer
    return m_api.pSetOutputReport(ToHandle(device.m_hDevice), outgoing.data(),
                                  static_cast<ULONG>(outgoing.size())) != 0;
}

bool CHidTransport::ReadDongleEvent(DongleDevice device, DongleEvent& event) {
    const HANDLE hDevice = ToHandle(device.m_hDevice);
    DongleReport buffer = MakeReadBuffer();
    const HANDLE hEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (hEvent == nullptr) {
        // Keeps the cycle's pace as if the dongle were silent.
        if (m_hWake == nullptr || WaitForSingleObject(m_hWake, kReadWaitMs) == WAIT_FAILED) {
            Sleep(kReadWaitMs);
        }
        return false;
    }
    OVERLAPPED overlapped{};
    overlapped.hEvent = hEvent;
    // A read refused at once never sets the event, and ends with the wait below.
    const bool bIssued =
        ReadFile(hDevice, buffer.data(), static_cast<DWORD>(buffer.size()), nullptr, &overlapped) ||
        GetLastError() == ERROR_IO_PENDING;
    const HANDLE waits[] = {hEvent, m_hWake};
    const DWORD nWaitEnd =
        WaitForMultipleObjects(m_hWake != nullptr ? 2 : 1, waits, FALSE, kReadWaitMs);
    DWORD nRead = 0;
    bool bRead = false;
    if (nWaitEnd == WAIT_OBJECT_0) {
        // The event also ends a read that failed (the dongle gone mid-read): only bytes that
        // really arrived are a report.
        bRead = GetOverlappedResult(hDevice, &overlapped, &nRead, FALSE) && nRead > 0;
    } else if (bIssued) {
        // Timed out or woken: the read is abandoned, unless its report arrived just now.
        bRead = AbandonRead(hDevice, overlapped);
    }
    CloseHandle(hEvent);
    if (!bRead) {
        return false;
    }
    DecodeDongleEvent(buffer, event);
    return true;
}

void CHidTransport::WakeRead() {
    if (m_hWake != nullptr) {
        SetEvent(m_hWake);
    }
}

bool CHidTransport::ReadProductString(DongleDevice device, WideText& text) {
    if (m_api.pGetProductString == nullptr) {
        return false;
    }
    // 50 bytes first. A HID stack that refuses a buffer too small for the whole string (Wine's
    // does) is asked again with room for the longest one: else a dongle with a long name would
    // be given up as gone, again and again. The name is cut to the same length either way.
    std::array<wchar_t, kLongestHidStringUnits> buffer{};
    const HANDLE hDevice = ToHandle(device.m_hDevice);
    if (!m_api.pGetProductString(hDevice, buffer.data(),
                                 static_cast<ULONG>(kMaxProductNameLength * sizeof(wchar_t))) &&
        !m_api.pGetProductString(hDevice, buffer.data(), static_cast<ULONG>(sizeof(buffer)))) {
        return false;
    }
    const auto itLast = buffer.begin() + kMaxProductNameLength;
    text.assign(buffer.begin(), std::find(buffer.begin(), itLast, L'\0'));
    return true;
}

void CHidTransport::CloseDongle(DeviceHandle hDevice) {
    HANDLE hClaim = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (const auto it = m_open.find(hDevice); it != m_open.end()) {
            hClaim = it->second.hClaim;
            m_open.erase(it);
        }
    }
    CloseHandle(ToHandle(hDevice));
    ReleaseClaim(hClaim);  // after the handle: the next holder finds the dongle free
}

}  // namespace sonvik::windows_hid
