#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "common/dongle_device.h"

namespace sonvik::test {

// The IDs every instance looks for.
struct DongleInstanceIds {
    static constexpr std::uint32_t kVendor = 0x0A12;
    static constexpr std::uint32_t kProduct = 0x1004;
};

// One Sonvik instance on a bench of several dongles, over its own transport: it keeps the
// dongle it opened until it closes it or goes.
template <typename Transport>
struct DongleInstance : DongleInstanceIds {
    template <typename... Args>
    explicit DongleInstance(Args&&... args) : transport(std::forward<Args>(args)...) {}
    ~DongleInstance() { Close(); }
    DongleInstance(const DongleInstance&) = delete;
    DongleInstance& operator=(const DongleInstance&) = delete;

    // The path of the dongle opened, or empty when none was free (or wanted).
    std::string Open() {
        DongleDevice device{kVendor, kProduct, kInvalidDeviceHandle};
        if (!transport.FindDongle(device)) {
            return {};
        }
        hDevice = device.m_hDevice;
        return transport.GetDevicePath(hDevice);
    }

    void Close() {
        if (hDevice != kInvalidDeviceHandle) {
            transport.CloseDongle(std::exchange(hDevice, kInvalidDeviceHandle));
        }
    }

    Transport transport;
    DeviceHandle hDevice = kInvalidDeviceHandle;
};

}  // namespace sonvik::test
