#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "control/control_hub.h"

namespace sonvik {

// The control protocol over a stream pair the program already has (standard input and output,
// --control -): one client for the program's whole run. Its output is written on a thread of
// its own, so that a harness that stops reading holds up nobody. The end of the input ends the
// program, as the harness that started it has gone.
class CStreamControlCarrier {
  public:
    using LineWriter = std::function<void(std::string_view)>;

    CStreamControlCarrier(CControlHub& hub, LineWriter write, std::function<void()> onInputEnd);
    // Writes what is still waiting (after the hub's bye) and ends the writer.
    ~CStreamControlCarrier();
    CStreamControlCarrier(const CStreamControlCarrier&) = delete;
    CStreamControlCarrier& operator=(const CStreamControlCarrier&) = delete;

    // Input as the reader hands it over; an empty piece is its end.
    void OnInput(std::string_view piece);

  private:
    void WriteOutput();

    CControlHub& m_hub;
    LineWriter m_write;
    std::function<void()> m_onInputEnd;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_bWoken = false;  // guarded by m_mutex
    bool m_bStop = false;   // guarded
    std::shared_ptr<CControlClient> m_pClient;
    std::thread m_writer;
};

}  // namespace sonvik
