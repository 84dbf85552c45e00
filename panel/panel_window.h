#pragma once

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "panel/console_panel.h"
#include "panel/log_pane.h"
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

    // The window's log as it shows it, a text per line with its mark; empty without a log. From
    // any thread; lines posted since the last frame show at the next.
    virtual std::vector<std::string> GetLogLines() { return {}; }
    // Whether the operator can use the control now; false without a window.
    virtual bool IsControlEnabled(int /*nId*/) { return false; }
    // What a log button does once its file dialog has chosen the files: the reason it failed, or
    // empty. From any thread, as the operator would.
    virtual std::string DoLogAction(LogAction /*action*/,
                                    const std::vector<std::string>& /*paths*/) {
        return "the window has no log";
    }

    // Called on the window's thread once the modal run has begun and the window shows its
    // start-up values: where a console or a scenario starts driving it.
    std::function<void()> m_onWindowOpened;
};

}  // namespace sonvik
