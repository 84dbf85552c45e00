#pragma once

#include "common/dongle_device.h"
#include "protocol/dongle_report.h"

namespace sonvik {

// All the senders need of a transport: deliver one whole 19-byte output report, true when the
// system says it was delivered.
class IReportSender {
  public:
    virtual ~IReportSender() = default;
    virtual bool SendReport(DongleDevice device, const DongleReport& report) = 0;
};

}  // namespace sonvik
