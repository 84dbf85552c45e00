#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace sonvik {

// The time a scenario's waits are measured in. The program's is the steady clock; tests put in
// one that only moves when told, so that no test sleeps through a step's wait.
class IScenarioClock {
  public:
    using time_point = std::chrono::steady_clock::time_point;

    virtual ~IScenarioClock() = default;
    virtual time_point Now() = 0;
    // Returns true as soon as ready() does, or false once the deadline has passed. ready is asked
    // at once, after every Notify, and at least every kScenarioPollInterval (the panel's texts
    // change without telling anyone).
    virtual bool WaitUntil(time_point deadline, const std::function<bool()>& ready) = 0;
    // Something ready() looks at may have changed.
    virtual void Notify() = 0;
};

inline constexpr std::chrono::milliseconds kScenarioPollInterval{10};

class CSteadyScenarioClock : public IScenarioClock {
  public:
    time_point Now() override { return std::chrono::steady_clock::now(); }
    bool WaitUntil(time_point deadline, const std::function<bool()>& ready) override;
    void Notify() override;

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    unsigned m_nChanges = 0;
};

}  // namespace sonvik
