#include "scenario/scenario_clock.h"

#include <algorithm>

namespace sonvik {

bool CSteadyScenarioClock::WaitUntil(time_point deadline, const std::function<bool()>& ready) {
    for (;;) {
        std::unique_lock lock(m_mutex);
        const unsigned nSeen = m_nChanges;
        lock.unlock();
        if (ready()) {
            return true;
        }
        const time_point now = Now();
        if (now >= deadline) {
            return false;
        }
        lock.lock();
        // A change between the question and here is not missed: the count has moved.
        m_changed.wait_until(lock, std::min(deadline, now + kScenarioPollInterval),
                             [&] { return m_nChanges != nSeen; });
    }
}

void CSteadyScenarioClock::Notify() {
    {
        std::lock_guard lock(m_mutex);
        ++m_nChanges;
    }
    m_changed.notify_all();
}

}  // namespace sonvik
