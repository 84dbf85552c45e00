#pragma once

#include <chrono>
#include <optional>
#include <string_view>
#include <thread>

#include "panel/panel_window.h"
#include "poll/poll_state.h"

namespace sonvik {

// The application object: the poll loop's state, which it owns for the program's life, and the
// worker thread that runs the loop over it.
class CSonvikApp : public PollState {
  public:
    CSonvikApp() = default;
    // Process exit: says so, and closes the dongle if it is still open.
    ~CSonvikApp();
    CSonvikApp(const CSonvikApp&) = delete;
    CSonvikApp& operator=(const CSonvikApp&) = delete;

    std::thread m_hWorkerThread;
};

// The window's title naming the dongle opened, when more than one dongle matches, so that
// windows side by side can be told apart: its serial number, else its location, else its path.
// Nothing when it is the only one, so that a user with one dongle sees the usual title.
std::optional<WideText> TitleNamingDongle(ITransport& transport, const DongleDevice& device);

// The real pause of the program.
void SleepFor(std::chrono::milliseconds duration);

// The program's life once the transport is bound and the panel object made: the worker beside
// the modal panel, started once the window has opened, then the leaving report, the stop and
// the wait for the worker. When it returns nothing reaches the panel object any more, and the
// caller destroys it. False when the window never opened (no display, say): then no worker ran.
bool RunModalSession(CSonvikApp& app, IDialogPanel& dlg);

// What a run says when its window never opened.
inline constexpr std::string_view kWindowDidNotOpen = "the window did not open";

}  // namespace sonvik
