/*
 * Holds the single process-wide report trace as an atomic pointer and forwards output reports,
 * input reports and notes to it. When none is installed, every forwarding call does nothing. The
 * release store pairs with the acquire loads, so a thread that sees the pointer also sees the
 * trace object fully built.
 */
#include "protocol/report_trace.h"

#include <atomic>

namespace sonvik {

namespace {

std::atomic<IReportTrace*> g_pReportTrace{nullptr};

}  // namespace

void SetReportTrace(IReportTrace* pTrace) {
    g_pReportTrace.store(pTrace, std::memory_order_release);
}

bool IsReportTraceOn() {
    return g_pReportTrace.load(std::memory_order_acquire) != nullptr;
}

void TraceOutputReport(const DongleReport& report, bool bSent) {
    // The pointer is loaded once and that copy is used, so a concurrent SetReportTrace(nullptr)
    // cannot empty it between the check and the call.
    if (IReportTrace* pTrace = g_pReportTrace.load(std::memory_order_acquire)) {
        pTrace->OnOutputReport(report, bSent);
    }
}

void TraceInputReport(const DongleReport& report) {
    if (IReportTrace* pTrace = g_pReportTrace.load(std::memory_order_acquire)) {
        pTrace->OnInputReport(report);
    }
}

void TraceNote(std::string_view text) {
    if (IReportTrace* pTrace = g_pReportTrace.load(std::memory_order_acquire)) {
        pTrace->OnNote(text);
    }
}

}  // namespace sonvik
