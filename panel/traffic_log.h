#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "protocol/report_trace.h"

namespace sonvik {

enum class TrafficKind : std::uint8_t { Out, In, Note, Dropped };

// One event of the log as it happened: a report in either direction, or a note.
struct TrafficEntry {
    TrafficKind kind = TrafficKind::Note;
    std::chrono::steady_clock::time_point at;
    DongleReport report{};
    std::string note;
};

// The window's live log of the traffic: every report and every note, as the trace writes them.
// Any thread posts (it is a trace) and never waits for the window: an event goes to a pending
// queue under a short lock, and the window's thread takes the pending events when it draws, at
// most once a frame. The log holds the newest kHeldLines; the oldest go, and a first line says
// how many went. A window that falls behind loses the oldest pending events the same way rather
// than growing its queue.
class CTrafficLog : public IReportTrace {
  public:
    static constexpr std::size_t kHeldLines = 10'000;

    explicit CTrafficLog(std::chrono::steady_clock::time_point start);

    // Called on the posting thread, under the log's lock, when the pending queue stops being
    // empty: the window is to take the pending events at its next frame. Once it is replaced
    // (an empty one when the window goes), the old one is never called again.
    void SetPendingNotice(std::function<void()> notice);

    void OnOutputReport(const DongleReport& report, bool bSent) override;
    void OnInputReport(const DongleReport& report) override;
    void OnNote(std::string_view text) override;

    // The window's side, on its thread alone.
    struct Change {
        std::size_t nAdded = 0;    // lines added at the end
        std::size_t nRemoved = 0;  // lines gone from the start, the dropped line not counted
        bool bDroppedLineAdded = false;
        bool bDroppedLineBefore = false;  // the window showed a dropped line before the change

        // Where a row the window showed before the change is now, so that a selection stays
        // with its lines; none for a line that went.
        std::optional<std::size_t> RowAfter(std::size_t nRowBefore) const;
    };
    Change TakePending();
    // How many events wait for the window; never more than kHeldLines.
    std::size_t PendingCount();
    // The lines, the dropped line first when lines were dropped.
    std::size_t LineCount() const;
    std::string LineText(std::size_t nLine) const;
    TrafficKind LineKind(std::size_t nLine) const;
    std::uint64_t DroppedCount() const { return m_nDropped; }
    // The held events, oldest first, to be saved.
    std::vector<TrafficEntry> Entries() const;
    void Clear();

  private:
    void Post(TrafficEntry entry);
    std::size_t FirstEntryLine() const { return m_nDropped > 0 ? 1 : 0; }

    const std::chrono::steady_clock::time_point m_start;
    std::mutex m_mutex;
    std::function<void()> m_pendingNotice;  // guarded by m_mutex
    std::deque<TrafficEntry> m_pending;     // guarded by m_mutex
    std::uint64_t m_nPendingDropped = 0;    // guarded by m_mutex
    std::deque<TrafficEntry> m_held;
    std::uint64_t m_nDropped = 0;
};

// The dropped line's text: "... 12 earlier lines dropped".
std::string DroppedLineText(std::uint64_t nDropped);

}  // namespace sonvik
