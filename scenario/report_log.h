#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "protocol/report_trace.h"

namespace sonvik {

// Every report of a scenario run in both directions, in order, for its expectations to look
// through; it passes everything on to the trace the user asked for, if any.
class CReportLog : public IReportTrace {
  public:
    // onReport is called after each report is logged, from whichever thread sent or read it.
    CReportLog(IReportTrace* pNext, std::function<void()> onReport);

    void OnOutputReport(const DongleReport& report, bool bSent) override;
    void OnInputReport(const DongleReport& report) override;
    void OnNote(std::string_view text) override;

    // Forgets the reports so far: a new scenario starts from here.
    void Clear();
    // Where everything is passed on from now: between files, when one has traces of its own.
    void SetNext(IReportTrace* pNext) { m_pNext.store(pNext, std::memory_order_release); }

    std::size_t OutputCount() const;
    std::size_t InputCount() const;
    // The first report from nFrom on that equals the one given: its index.
    std::optional<std::size_t> FindOutput(std::size_t nFrom, const DongleReport& report) const;
    std::optional<std::size_t> FindInput(std::size_t nFrom, const DongleReport& report) const;
    // The output report at that index, if there is one yet.
    std::optional<DongleReport> OutputAt(std::size_t nIndex) const;
    // The latest report from nFrom on, if any.
    std::optional<DongleReport> LastOutput(std::size_t nFrom) const;
    std::optional<DongleReport> LastInput(std::size_t nFrom) const;

  private:
    static std::optional<std::size_t> Find(const std::vector<DongleReport>& reports,
                                           std::size_t nFrom, const DongleReport& report);
    static std::optional<DongleReport> Last(const std::vector<DongleReport>& reports,
                                            std::size_t nFrom);

    std::atomic<IReportTrace*> m_pNext;
    std::function<void()> m_onReport;
    mutable std::mutex m_mutex;
    std::vector<DongleReport> m_output;
    std::vector<DongleReport> m_input;
};

}  // namespace sonvik
