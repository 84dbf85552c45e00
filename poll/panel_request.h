#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "hid/transport.h"

namespace sonvik {

// The panel's one-shot requests, in the order the poll loop carries them out.
enum PanelRequest : int {
#define SONVIK_REQUEST(name, action) name,
#include "poll/panel_requests.def"
#undef SONVIK_REQUEST
};

inline constexpr int kPanelRequestCount = 0
#define SONVIK_REQUEST(name, action) +1
#include "poll/panel_requests.def"
#undef SONVIK_REQUEST
    ;

// The request flags, shared by the panel's thread (which raises them) and the poll loop (which
// takes them). Atomic, so that neither side ever reads a torn or stale flag; taking is one
// exchange, so a click that lands while its action runs is kept for the next cycle. Raising a
// flag wakes the transport's read, so that the loop carries the request out at once.
class RequestFlags {
  public:
    void Raise(PanelRequest nRequest) {
        Flag(nRequest).store(1, std::memory_order_release);
        Wake();
    }

    // Ends the transport's read with no request: the loop is told to stop, and must not wait.
    void Wake() {
        if (ITransport* pTransport = m_pWakeTarget.load(std::memory_order_acquire)) {
            m_bWoken.store(true, std::memory_order_release);
            pTransport->WakeRead();
        }
    }

    // Whose read a raised flag wakes (nullptr: none); set while the poll loop runs.
    void SetWakeTarget(ITransport* pTransport) {
        m_pWakeTarget.store(pTransport, std::memory_order_release);
    }

    // True when a flag has woken the transport since the last call: a read that came back empty
    // was ended by a wake, not by a silent dongle.
    bool TakeWake() { return m_bWoken.exchange(false); }

    // True when the request was raised; the flag is cleared in the same step.
    bool Take(PanelRequest nRequest) { return Flag(nRequest).exchange(0) != 0; }

    bool IsRaised(PanelRequest nRequest) const {
        return m_bRequest[static_cast<std::size_t>(nRequest)].load(std::memory_order_acquire) != 0;
    }

    void ClearAll() {
        for (auto& bFlag : m_bRequest) {
            bFlag.store(0, std::memory_order_release);
        }
    }

  private:
    std::atomic<std::uint8_t>& Flag(PanelRequest nRequest) {
        return m_bRequest[static_cast<std::size_t>(nRequest)];
    }

    std::array<std::atomic<std::uint8_t>, kPanelRequestCount> m_bRequest{};
    std::atomic<ITransport*> m_pWakeTarget{nullptr};
    std::atomic<bool> m_bWoken{false};
};

}  // namespace sonvik
