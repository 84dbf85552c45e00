#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "console/line_splitter.h"
#include "control/control_protocol.h"

namespace sonvik {

// One client of the control protocol, as the hub and its carrier share it. What goes to the
// client waits in a bounded outbox that the carrier empties; nobody ever waits for the client.
// Events beyond the bound are counted, and the client is told how many it lost once there is
// room again. Replies are never dropped: a client that asks without reading is cut off instead.
class CControlClient {
  public:
    // Called from any thread when output waits; it must not block.
    using Wake = std::function<void()>;

    static constexpr std::size_t kMaxEventBytes = std::size_t{8} << 20;
    static constexpr std::size_t kMaxOutboxBytes = std::size_t{16} << 20;

    explicit CControlClient(Wake wake) : m_wake(std::move(wake)) {}
    CControlClient(const CControlClient&) = delete;
    CControlClient& operator=(const CControlClient&) = delete;

    // From the hub, on any thread.
    void PushEvent(ControlEventKind kind, std::string_view line);
    void PushAlways(std::string_view line);  // hello, replies and errors
    void PushLast(std::string_view line);    // bye: the client is closed once it is written
    void SetEvents(ControlEventMask events);
    bool Wants(ControlEventKind kind) const;

    // From the carrier: the waiting output, whole lines each with its line end, appended to out.
    // False once the client is to be closed: cut off, or its last line taken.
    bool TakeOutput(std::string& out);
    bool HasOutput() const;
    std::uint64_t LostEvents() const;

    // The carrier's reader cuts its input into lines here; only the reader touches it.
    CLineSplitter m_lines;

  private:
    void Append(std::string_view line);
    void TellLost();

    Wake m_wake;
    mutable std::mutex m_mutex;
    std::string m_outbox;                           // guarded by m_mutex
    std::uint64_t m_nLost = 0;                      // not yet told; guarded
    std::uint64_t m_nLostInAll = 0;                 // guarded
    ControlEventMask m_events = kAllControlEvents;  // guarded
    bool m_bCutOff = false;                         // guarded
    bool m_bLast = false;                           // guarded
};

}  // namespace sonvik
