#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "hid/linux/hidraw_discovery.h"
#include "hid/transport.h"

namespace sonvik::linux_hid {

// The transport over the kernel's hidraw interface. Handles are the open nodes' file
// descriptors.
class CHidrawTransport : public ITransport {
  public:
    using NoticeFunction = std::function<void(std::string_view)>;

    // Notices are for the user (standard error by default), not diagnostics.
    explicit CHidrawTransport(HidrawRoots roots = {}, NoticeFunction notice = {});
    ~CHidrawTransport() override;
    CHidrawTransport(const CHidrawTransport&) = delete;
    CHidrawTransport& operator=(const CHidrawTransport&) = delete;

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
    int OpenNode(const HidrawNode& node);
    bool IsWanted(const HidrawNode& node);
    void NoticePermission(const std::string& devicePath);

    HidrawRoots m_roots;
    NoticeFunction m_notice;
    std::mutex m_mutex;
    // For each open handle, its node and where its USB product name is read (empty: no USB
    // parent).
    struct OpenNodeFiles {
        std::string devicePath;
        std::string productFile;
    };
    std::map<DeviceHandle, OpenNodeFiles> m_openNodes;
    bool m_bPermissionNoticed = false;
    std::string m_wantedDevice;  // empty: any
    // Written by WakeRead, polled beside the node by every read.
    int m_wakeFd;
};

}  // namespace sonvik::linux_hid
