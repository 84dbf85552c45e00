/*
 * Carries the control protocol over a line stream. OnInput hands each piece to the hub, and an
 * empty piece marks the end of input and then calls onInputEnd. A writer thread, woken through the
 * hub's callback and a condition variable, takes the client's output and passes it to m_write. The
 * destructor detaches, then stops and joins the writer.
 */
#include "control/stream_carrier.h"

namespace sonvik {

CStreamControlCarrier::CStreamControlCarrier(CControlHub& hub, LineWriter write,
                                             std::function<void()> onInputEnd)
    : m_hub(hub), m_write(std::move(write)), m_onInputEnd(std::move(onInputEnd)) {
    m_pClient = m_hub.Attach([this] {
        std::lock_guard lock(m_mutex);
        m_bWoken = true;
        m_wake.notify_one();
    });
    m_writer = std::thread([this] { WriteOutput(); });
}

CStreamControlCarrier::~CStreamControlCarrier() {
    m_hub.Detach(m_pClient);
    {
        std::lock_guard lock(m_mutex);
        m_bStop = true;
        m_wake.notify_one();
    }
    m_writer.join();
}

void CStreamControlCarrier::OnInput(std::string_view piece) {
    m_hub.HandleInput(m_pClient, piece);
    if (piece.empty() && m_onInputEnd) {
        m_onInputEnd();
    }
}

void CStreamControlCarrier::WriteOutput() {
    std::string out;
    for (;;) {
        bool bStop = false;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_bWoken || m_bStop; });
            m_bWoken = false;
            bStop = m_bStop;
        }
        out.clear();
        // Output is taken once more after stop is seen, so anything queued before the destructor
        // is still written. m_bWoken keeps a wake that arrives during writing from being lost.
        const bool bOpen = m_pClient->TakeOutput(out);
        if (!out.empty()) {
            out.pop_back();  // the writer ends the last line itself
            m_write(out);
        }
        if (bStop || !bOpen) {
            return;
        }
    }
}

}  // namespace sonvik
