#pragma once

#include <functional>
#include <thread>

#include "panel/console_panel.h"
#include "poll/panel.h"

namespace sonvik {

// The panel as the application runs it: the operations the poll loop and the phone call, the
// operator's side that scripts reach, and the modal run, which creates the window, runs it on
// the calling thread until the operator closes it, and destroys it.
class IDialogPanel : public IPanel, public IConsolePanel {
  public:
    virtual void DoModal() = 0;

    // Waits for the worker to end once the modal run is over.
    virtual void WaitForWorker(std::thread& worker) { worker.join(); }

    // Replaces the window's title, from any thread; nothing while the window does not exist.
    virtual void SetWindowTitle(const WideText&) {}

    // Called on the window's thread once the modal run has begun and the window shows its
    // start-up values: where a console or a scenario starts driving it.
    std::function<void()> m_onWindowOpened;
};

}  // namespace sonvik
