/*
 * Keeps every output and input report in two vectors under one mutex and first forwards each call
 * to the next trace, which SetNext may swap from another thread through the atomic pointer. After
 * a report is stored, onReport runs with the lock already released, so whoever it wakes can query
 * the log without blocking. Each query takes the mutex, and Find and Last are the shared searches
 * done while it is held.
 */
#include "scenario/report_log.h"

#include <algorithm>

namespace sonvik {

CReportLog::CReportLog(IReportTrace* pNext, std::function<void()> onReport)
    : m_pNext(pNext), m_onReport(std::move(onReport)) {}

// bSent is only passed on; the report is logged either way.
void CReportLog::OnOutputReport(const DongleReport& report, bool bSent) {
    if (IReportTrace* pNext = m_pNext.load(std::memory_order_acquire)) {
        pNext->OnOutputReport(report, bSent);
    }
    {
        std::lock_guard lock(m_mutex);
        m_output.push_back(report);
    }
    m_onReport();
}

void CReportLog::OnInputReport(const DongleReport& report) {
    if (IReportTrace* pNext = m_pNext.load(std::memory_order_acquire)) {
        pNext->OnInputReport(report);
    }
    {
        std::lock_guard lock(m_mutex);
        m_input.push_back(report);
    }
    m_onReport();
}

// Notes go to the next trace only; the log keeps reports alone.
void CReportLog::OnNote(std::string_view text) {
    if (IReportTrace* pNext = m_pNext.load(std::memory_order_acquire)) {
        pNext->OnNote(text);
    }
}

void CReportLog::Clear() {
    std::lock_guard lock(m_mutex);
    m_output.clear();
    m_input.clear();
}

std::size_t CReportLog::OutputCount() const {
    std::lock_guard lock(m_mutex);
    return m_output.size();
}

std::size_t CReportLog::InputCount() const {
    std::lock_guard lock(m_mutex);
    return m_input.size();
}

std::optional<std::size_t> CReportLog::FindOutput(std::size_t nFrom,
                                                  const DongleReport& report) const {
    std::lock_guard lock(m_mutex);
    return Find(m_output, nFrom, report);
}

std::optional<std::size_t> CReportLog::FindInput(std::size_t nFrom,
                                                 const DongleReport& report) const {
    std::lock_guard lock(m_mutex);
    return Find(m_input, nFrom, report);
}

std::optional<DongleReport> CReportLog::OutputAt(std::size_t nIndex) const {
    std::lock_guard lock(m_mutex);
    return nIndex < m_output.size() ? std::optional(m_output[nIndex]) : std::nullopt;
}

std::optional<DongleReport> CReportLog::LastOutput(std::size_t nFrom) const {
    std::lock_guard lock(m_mutex);
    return Last(m_output, nFrom);
}

std::optional<DongleReport> CReportLog::LastInput(std::size_t nFrom) const {
    std::lock_guard lock(m_mutex);
    return Last(m_input, nFrom);
}

// A linear search from nFrom; an nFrom at or past the end gives nullopt without a comparison.
std::optional<std::size_t> CReportLog::Find(const std::vector<DongleReport>& reports,
                                            std::size_t nFrom, const DongleReport& report) {
    for (std::size_t i = nFrom; i < reports.size(); ++i) {
        if (reports[i] == report) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<DongleReport> CReportLog::Last(const std::vector<DongleReport>& reports,
                                             std::size_t nFrom) {
    // The newest report of the whole vector, but only if at least one was logged at or after
    // nFrom: with 3 reports, nFrom 3 gives nullopt and nFrom 2 gives the third.
    if (reports.size() <= nFrom) {
        return std::nullopt;
    }
    return reports.back();
}

}  // namespace sonvik
