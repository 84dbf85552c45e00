#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "hid/transport.h"

namespace sonvik {

// A dongle that lives in the program: what the tests drive, and what --simulate runs against.
// It can be plugged and unplugged, queues the input reports it is given, keeps the latest output
// reports it receives in order, and can be made to fail one product-name read. Thread-safe: the
// worker, the panel's thread and a test or console thread may all use it at once.
class CSimulatedDongle : public ITransport {
  public:
    struct Options {
        WideText productName = u"Sonvik Simulated Dongle";
        std::uint32_t nVendorId = 0;
        std::uint32_t nProductId = 0;
        // How long a read waits for an input report; tests set 0 so that no cycle waits.
        std::chrono::milliseconds readWait = kInputReportWait;
        bool bPlugged = true;
        // How many input reports wait to be read at most, as a real endpoint holds only so many,
        // and how long a queuing waits for room before it gives up.
        std::size_t nInputQueueLength = 256;
        std::chrono::milliseconds inputRoomWait{1000};
    };

    using ReportListener = std::function<void(const DongleReport&)>;

    // How many of the latest output reports it keeps, so that a long run does not grow.
    static constexpr std::size_t kKeptReports = 4096;

    explicit CSimulatedDongle(Options options);

    // The transport operations.
    bool FindDongle(DongleDevice& device) override;
    std::vector<DongleListing> ListDongles(std::uint32_t nVendorId,
                                           std::uint32_t nProductId) override;
    void SetWantedDevice(std::string id) override;
    // How it lists itself: --device takes its serial number, path or location.
    DongleListing Listing() const;
    bool SendReport(DongleDevice device, const DongleReport& report) override;
    bool ReadDongleEvent(DongleDevice device, DongleEvent& event) override;
    void WakeRead() override;
    bool ReadProductString(DongleDevice device, WideText& text) override;
    std::string GetDevicePath(DeviceHandle) override { return "(simulated)"; }
    void CloseDongle(DeviceHandle hDevice) override;

    // The hands-free side and the cable.
    void Plug();
    void Unplug();
    // False, and nothing queued, when nobody has the dongle open to hear it, or when the input
    // stays full for the options' wait: a flood waits for the reader (back-pressure) rather than
    // growing without end.
    bool QueueInputReport(const DongleReport& report);
    void FailNextNameRead();

    // Called, outside the dongle's lock, for every output report the dongle receives.
    void SetReportListener(ReportListener listener);

    bool IsOpen() const;
    std::vector<DongleReport> SentReports() const;
    std::vector<DongleReport> TakeSentReports();
    std::size_t QueuedInputCount() const;

  private:
    bool IsOpenHandle(DeviceHandle hDevice) const;

    mutable std::mutex m_mutex;
    std::condition_variable m_inputArrived;
    std::condition_variable m_roomForInput;
    Options m_options;
    bool m_bPlugged;
    // The handle of the one open interface, or invalid; every opening gets a new handle, so a
    // handle kept from before an unplug never works again.
    DeviceHandle m_hOpen = kInvalidDeviceHandle;
    DeviceHandle m_hNext = 1;
    bool m_bFailNextName = false;
    std::string m_wantedDevice;
    bool m_bWake = false;
    std::deque<DongleReport> m_input;
    std::deque<DongleReport> m_sent;  // the latest kKeptReports
    ReportListener m_listener;
};

}  // namespace sonvik
