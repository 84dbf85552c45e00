#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "common/dongle_device.h"
#include "common/wide_text.h"
#include "hid/dongle_listing.h"
#include "protocol/dongle_event.h"
#include "protocol/dongle_report.h"
#include "protocol/report_sender.h"

namespace sonvik {

// How long ReadDongleEvent waits for one input report.
inline constexpr std::chrono::milliseconds kInputReportWait{400};

// The seam between the core and a dongle: hid.dll on Windows, hidraw on Linux, or the simulated
// dongle. The core calls nothing else of the platform's USB side.
class ITransport : public IReportSender {
  public:
    // Called only while device.m_hDevice is invalid. Opens the first present dongle interface
    // matching the IDs (and the wanted device, if set) that no other Sonvik holds, claims it and
    // stores its handle; false leaves the device unchanged. The claim lasts until CloseDongle.
    virtual bool FindDongle(DongleDevice& device) = 0;

    // The matching dongles present, claimed or not, in the order FindDongle tries them.
    virtual std::vector<DongleListing> ListDongles(std::uint32_t nVendorId,
                                                   std::uint32_t nProductId) = 0;

    // From now on FindDongle takes only the dongle that the ID names (its serial number, path or
    // location); empty: any free one.
    virtual void SetWantedDevice(std::string id) = 0;

    // SendReport, from IReportSender, delivers one whole output report.

    // Waits up to 400 ms for one input report; true with the decoded event, false leaves it as it
    // was. With no device open it answers false once the wait has run out. A wake ends the wait
    // at once, and the read answers false.
    virtual bool ReadDongleEvent(DongleDevice device, DongleEvent& event) = 0;

    // From any thread: ends the read that is waiting, or else the next one, at once. Wakes do not
    // add up: several before a read end that one read.
    virtual void WakeRead() = 0;

    // Reads the dongle's USB product name afresh, at most 25 code units; false when it cannot.
    virtual bool ReadProductString(DongleDevice device, WideText& text) = 0;

    // Where an open dongle was found, for people: its node or device path.
    virtual std::string GetDevicePath(DeviceHandle hDevice) = 0;

    // Releases a handle that FindDongle opened: the dongle given up, or left open at exit.
    virtual void CloseDongle(DeviceHandle hDevice) = 0;
};

}  // namespace sonvik
