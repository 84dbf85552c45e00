/*
 * Turns termination signals into a call on the window's thread through a pipe. The handler writes
 * one byte, a Qt notifier on the read end wakes the event loop, and OnSignalled drains the pipe
 * and calls the close function.
 */
#include "programs/linux/close_on_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>

namespace sonvik {

namespace {

// The pipe's write end, for the handler: async-signal-safe to use.
volatile sig_atomic_t g_nSignalFd = -1;

extern "C" void OnTerminationSignal(int) {
    // errno is restored, so the interrupted code never sees the handler's write error.
    const int nSavedErrno = errno;
    const char nByte = 1;
    [[maybe_unused]] const ssize_t nWritten = ::write(g_nSignalFd, &nByte, 1);
    errno = nSavedErrno;
}

void SetHandler(void (*pHandler)(int)) {
    struct sigaction action {};
    action.sa_handler = pHandler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes interrupted system calls instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);  // the terminal closed, an ssh session dropped
}

}  // namespace

CCloseOnSignals::CCloseOnSignals(std::function<void()> close) : m_close(std::move(close)) {
    // Non-blocking: a full pipe drops the handler's byte instead of blocking it, and the drain
    // loop ends once empty.
    if (::pipe2(m_fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return;  // the signals keep their default action
    }
    g_nSignalFd = m_fds[1];
    m_pNotifier = new QSocketNotifier(m_fds[0], QSocketNotifier::Read, this);
    connect(m_pNotifier, &QSocketNotifier::activated, this, [this] { OnSignalled(); });
    SetHandler(OnTerminationSignal);
}

CCloseOnSignals::~CCloseOnSignals() {
    if (m_fds[0] < 0) {
        return;
    }
    SetHandler(SIG_DFL);
    g_nSignalFd = -1;
    delete m_pNotifier;
    ::close(m_fds[0]);
    ::close(m_fds[1]);
}

void CCloseOnSignals::OnSignalled() {
    char buffer[16];
    // Several signals before the notifier fires still make one close.
    while (::read(m_fds[0], buffer, sizeof buffer) > 0) {
    }
    m_close();
}

}  // namespace sonvik
