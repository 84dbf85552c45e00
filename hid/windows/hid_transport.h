#pragma once

#include <map>
#include <mutex>
#include <string>

#include "hid/transport.h"
#include "hid/windows/hid_api.h"
#include "hid/windows/hid_discovery.h"

namespace sonvik::windows_hid {

// The transport over hid.dll, SetupAPI and overlapped file I/O. Handles are the open
// interfaces' file handles. It keeps no state between calls beyond the bound entry points and
// the wake event.
class CHidTransport : public ITransport {
  public:
    // The table to use, and the lister of present interfaces: the process's own and the
    // system's unless a test hands in others.
    explicit CHidTransport(HidApi& api = GetHidApi(), InterfaceLister list = ListPresentInterfaces);
    ~CHidTransport() override;
    CHidTransport(const CHidTransport&) = delete;
    CHidTransport& operator=(const CHidTransport&) = delete;

    // Loads hid.dll and binds its entry points into the table.
    bool BindHidApi();
    bool FindDongle(DongleDevice& device) override;
    std::vector<DongleListing> ListDongles(std::uint32_t nVendorId,
                                           std::uint32_t nProductId) override;
    void SetWantedDevice(std::string id) override;
    bool SendReport(DongleDevice device, const DongleReport& report) override;
    bool ReadDongleEvent(DongleDevice device, DongleEvent& event) override;
    void WakeRead() override;
    bool ReadProductString(DongleDevice device, WideText& text) override;
    std::string GetDevicePath(DeviceHandle hDevice) override;
    void CloseDongle(DeviceHandle hDevice) override;

  private:
    HidApi& m_api;
    const InterfaceLister m_list;
    // Auto-reset: set by WakeRead, taken by the one read it ends.
    HANDLE m_hWake;
    std::mutex m_mutex;
    // Of the open interfaces: the path, and the claim held on it.
    struct OpenInterface {
        std::string path;
        HANDLE hClaim = nullptr;
    };
    std::map<DeviceHandle, OpenInterface> m_open;
    std::string m_wantedDevice;  // empty: any
};

}  // namespace sonvik::windows_hid
