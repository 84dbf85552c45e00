/*
 * Keeps one client's pending output in an outbox under m_mutex; the hub fills it from any thread
 * and the carrier drains it through TakeOutput. Events are dropped and counted once the outbox
 * nears kMaxEventBytes. Replies cut the client off at the larger kMaxOutboxBytes. PushLast marks
 * the final line, after which nothing more is accepted.
 */
#include "control/control_client.h"

namespace sonvik {

void CControlClient::Append(std::string_view line) {
    // Wake fires only when the outbox goes from empty to not empty, so once per batch the carrier
    // has not yet taken; it runs with m_mutex held.
    const bool bWasEmpty = m_outbox.empty();
    m_outbox.append(line).append("\n");
    if (bWasEmpty && m_wake) {
        m_wake();
    }
}

// What went is told before anything that follows it.
void CControlClient::TellLost() {
    if (m_nLost > 0) {
        Append(ControlLostEvent(m_nLost));
        m_nLost = 0;
    }
}

void CControlClient::PushEvent(ControlEventKind kind, std::string_view line) {
    std::lock_guard lock(m_mutex);
    if (m_bCutOff || m_bLast || (m_events & EventBit(kind)) == 0) {
        return;
    }
    // The event bound is half the reply bound, so dropped events still leave room for replies.
    if (m_outbox.size() + line.size() >= kMaxEventBytes) {
        ++m_nLost;
        ++m_nLostInAll;
        return;
    }
    TellLost();
    Append(line);
}

void CControlClient::PushAlways(std::string_view line) {
    std::lock_guard lock(m_mutex);
    if (m_bCutOff || m_bLast) {
        return;
    }
    if (m_outbox.size() + line.size() >= kMaxOutboxBytes) {
        m_bCutOff = true;  // it asks and never reads
        m_outbox.clear();
        if (m_wake) {
            m_wake();
        }
        return;
    }
    TellLost();
    Append(line);
}

void CControlClient::PushLast(std::string_view line) {
    std::lock_guard lock(m_mutex);
    if (m_bCutOff || m_bLast) {
        return;
    }
    TellLost();
    Append(line);
    m_bLast = true;
}

void CControlClient::SetEvents(ControlEventMask events) {
    std::lock_guard lock(m_mutex);
    m_events = events;
}

bool CControlClient::Wants(ControlEventKind kind) const {
    std::lock_guard lock(m_mutex);
    return (m_events & EventBit(kind)) != 0;
}

bool CControlClient::TakeOutput(std::string& out) {
    std::lock_guard lock(m_mutex);
    if (m_bCutOff) {
        return false;
    }
    out.append(m_outbox);
    m_outbox.clear();
    if (m_nLost > 0) {  // told as soon as there is room again
        out.append(ControlLostEvent(m_nLost)).append("\n");
        m_nLost = 0;
    }
    // False once the last line has been handed out, so the carrier writes it and then closes.
    return !m_bLast;
}

bool CControlClient::HasOutput() const {
    std::lock_guard lock(m_mutex);
    return !m_outbox.empty() || m_nLost > 0 || m_bCutOff || m_bLast;
}

std::uint64_t CControlClient::LostEvents() const {
    std::lock_guard lock(m_mutex);
    return m_nLostInAll;
}

}  // namespace sonvik
