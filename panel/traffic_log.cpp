/*
 * Implements a log with two sides. Trace callbacks on any thread stamp each event with the current
 * time and append it to a pending queue under the mutex; once the queue holds kHeldLines entries,
 * each new one pushes out the oldest. The window's thread moves the pending entries into m_held
 * with TakePending, trims m_held to kHeldLines and returns a Change that describes how rows
 * shifted, which RowAfter uses to follow a selection. The line accessors read only m_held and the
 * drop count, with a leading dropped-count line once anything was dropped.
 */
#include "panel/traffic_log.h"

#include <algorithm>
#include <utility>

#include "protocol/trace_line.h"

namespace sonvik {

CTrafficLog::CTrafficLog(std::chrono::steady_clock::time_point start) : m_start(start) {}

void CTrafficLog::OnOutputReport(const DongleReport& report, bool bSent) {
    // The time is taken here on the posting thread, so the elapsed time in LineText is when the
    // report passed, not when the window took it.
    Post({TrafficKind::Out, std::chrono::steady_clock::now(), report, {}});
    if (!bSent) {
        OnNote("the send failed");  // as the trace says it
    }
}

void CTrafficLog::OnInputReport(const DongleReport& report) {
    Post({TrafficKind::In, std::chrono::steady_clock::now(), report, {}});
}

void CTrafficLog::OnNote(std::string_view text) {
    Post({TrafficKind::Note, std::chrono::steady_clock::now(), {}, std::string(text)});
}

void CTrafficLog::SetPendingNotice(std::function<void()> notice) {
    std::lock_guard lock(m_mutex);
    m_pendingNotice = std::move(notice);
}

void CTrafficLog::Post(TrafficEntry entry) {
    std::lock_guard lock(m_mutex);
    // The notice fires only when the queue goes from empty to non-empty, so a burst of posts
    // before the window takes them sends one message.
    const bool bWasEmpty = m_pending.empty();
    // A full queue loses its oldest entry, and the count is kept apart so that TakePending can add
    // it to m_nDropped.
    if (m_pending.size() == kHeldLines) {
        m_pending.pop_front();
        ++m_nPendingDropped;
    }
    m_pending.push_back(std::move(entry));
    // Only a notice that posts and returns: the window's thread may be waiting for the lock.
    if (bWasEmpty && m_pendingNotice) {
        m_pendingNotice();
    }
}

CTrafficLog::Change CTrafficLog::TakePending() {
    std::deque<TrafficEntry> pending;
    std::uint64_t nPendingDropped = 0;
    {
        std::lock_guard lock(m_mutex);
        // Swapping under the lock keeps the critical section short; the move into m_held below
        // runs without blocking posters.
        pending.swap(m_pending);
        nPendingDropped = std::exchange(m_nPendingDropped, 0);
    }
    Change change;
    // Taken before this take's drops are added, so that it says whether the window already showed
    // a dropped line.
    const bool bHadDropped = m_nDropped > 0;
    change.bDroppedLineBefore = bHadDropped;
    m_nDropped += nPendingDropped;
    change.nAdded = pending.size();
    for (TrafficEntry& entry : pending) {
        m_held.push_back(std::move(entry));
    }
    if (m_held.size() > kHeldLines) {
        // Example: with 9998 lines shown and 5 arriving, m_held reaches 10003, so 3 go; nShown is
        // 10000 + 3 - 5 = 9998, nRemoved is 3 and nAdded stays 5.
        const std::size_t nExcess = m_held.size() - kHeldLines;
        m_held.erase(m_held.begin(), m_held.begin() + static_cast<std::ptrdiff_t>(nExcess));
        m_nDropped += nExcess;
        // Lines gone that the window had shown; the rest never reached it.
        const std::size_t nShown = m_held.size() + nExcess - change.nAdded;
        change.nRemoved = std::min(nExcess, nShown);
        change.nAdded -= nExcess - change.nRemoved;
    }
    // True only on the take that first makes m_nDropped non-zero, when every row moves down by one
    // for the new first line.
    change.bDroppedLineAdded = !bHadDropped && m_nDropped > 0;
    return change;
}

std::optional<std::size_t> CTrafficLog::Change::RowAfter(std::size_t nRowBefore) const {
    if (bDroppedLineBefore && nRowBefore == 0) {
        return 0;  // the dropped line stays first
    }
    const std::size_t nLine = nRowBefore - (bDroppedLineBefore ? 1 : 0);
    if (nLine < nRemoved) {
        return std::nullopt;
    }
    return nLine - nRemoved + (bDroppedLineBefore || bDroppedLineAdded ? 1 : 0);
}

std::size_t CTrafficLog::PendingCount() {
    std::lock_guard lock(m_mutex);
    return m_pending.size();
}

std::size_t CTrafficLog::LineCount() const {
    return FirstEntryLine() + m_held.size();
}

std::string CTrafficLog::LineText(std::size_t nLine) const {
    if (nLine < FirstEntryLine()) {
        return DroppedLineText(m_nDropped);
    }
    // at() throws for a line past the held entries rather than reading past them.
    const TrafficEntry& entry = m_held.at(nLine - FirstEntryLine());
    const auto elapsed = entry.at - m_start;
    switch (entry.kind) {
        case TrafficKind::Out:
            return TimedTraceLine(elapsed, OutputReportLineText(entry.report));
        case TrafficKind::In:
            return TimedTraceLine(elapsed, InputReportLineText(entry.report));
        // Posts only create Out, In and Note entries, so this branch renders the notes.
        default:
            return TimedTraceLine(elapsed, NoteLineText(entry.note));
    }
}

TrafficKind CTrafficLog::LineKind(std::size_t nLine) const {
    return nLine < FirstEntryLine() ? TrafficKind::Dropped
                                    : m_held.at(nLine - FirstEntryLine()).kind;
}

std::vector<TrafficEntry> CTrafficLog::Entries() const {
    return {m_held.begin(), m_held.end()};
}

// Both sides are emptied, so LineCount is 0 and the dropped line is gone until the next drop.
void CTrafficLog::Clear() {
    {
        std::lock_guard lock(m_mutex);
        m_pending.clear();
        m_nPendingDropped = 0;
    }
    m_held.clear();
    m_nDropped = 0;
}

std::string DroppedLineText(std::uint64_t nDropped) {
    return "... " + std::to_string(nDropped) +
           (nDropped == 1 ? " earlier line dropped" : " earlier lines dropped");
}

}  // namespace sonvik
