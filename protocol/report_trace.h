#pragma once

#include <string_view>

#include "protocol/dongle_report.h"

namespace sonvik {

// Who hears every report that crosses the wire, and the notes that place them in time: the
// trace a user asks for. Reports are handed over as they go out (with whether the system took
// them) and as they are decoded; nothing is formatted while nobody listens.
class IReportTrace {
  public:
    virtual ~IReportTrace() = default;
    virtual void OnOutputReport(const DongleReport& report, bool bSent) = 0;
    virtual void OnInputReport(const DongleReport& report) = 0;
    virtual void OnNote(std::string_view text) = 0;
};

// Installs the trace (nullptr: none). It must outlive its installation, and is called from the
// worker and the panel's thread alike.
void SetReportTrace(IReportTrace* pTrace);
bool IsReportTraceOn();

void TraceOutputReport(const DongleReport& report, bool bSent);
void TraceInputReport(const DongleReport& report);
void TraceNote(std::string_view text);

}  // namespace sonvik
