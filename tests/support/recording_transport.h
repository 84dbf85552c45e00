/*
 * A test double for ITransport that records every report sent and the device it went to, and
 * answers the other calls from fields a test sets; dongle lookup, event reads and product-string
 * reads always fail.
 */
#pragma once

#include <vector>

#include "hid/transport.h"

namespace sonvik::test {

// A transport that keeps every output report and answers SendReport as told.
class RecordingTransport : public ITransport {
  public:
    bool FindDongle(DongleDevice&) override { return false; }
    std::vector<DongleListing> ListDongles(std::uint32_t, std::uint32_t) override {
        return m_listed;
    }
    void SetWantedDevice(std::string) override {}
    // Records before answering, so m_sent and m_devices grow in step even when m_bDeliver makes
    // the send report failure.
    bool SendReport(DongleDevice device, const DongleReport& report) override {
        m_sent.push_back(report);
        m_devices.push_back(device);
        return m_bDeliver;
    }
    bool ReadDongleEvent(DongleDevice, DongleEvent&) override { return false; }
    void WakeRead() override {}
    bool ReadProductString(DongleDevice, WideText&) override { return false; }
    std::string GetDevicePath(DeviceHandle) override { return m_path; }
    void CloseDongle(DeviceHandle) override {}

    std::vector<DongleReport> m_sent;
    std::vector<DongleDevice> m_devices;
    bool m_bDeliver = true;
    std::vector<DongleListing> m_listed;  // what ListDongles answers
    std::string m_path;                   // what GetDevicePath answers
};

}  // namespace sonvik::test
