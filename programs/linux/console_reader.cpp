/*
 * Reads standard input on a thread of its own, polling so that a stop is seen within 100 ms. Also
 * writes whole lines to a stdio stream under a mutex, recording the first standard-output error.
 */
#include "programs/linux/console_reader.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace sonvik {

void CConsoleReader::Start() {
    if (!m_thread.joinable()) {
        // While a thread exists, Start does nothing, so there is never a second reader.
        m_thread = std::thread([this] { Read(); });
    }
}

void CConsoleReader::Stop() {
    m_bStop = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void CConsoleReader::Read() {
    char buffer[4096];
    while (!m_bStop) {
        pollfd descriptor{m_fd, POLLIN, 0};
        const int nReady = ::poll(&descriptor, 1, 100);  // so that Stop is seen within 100 ms
        if (nReady <= 0) {
            continue;
        }
        const ssize_t nRead = ::read(m_fd, buffer, sizeof buffer);
        // Interrupted or would-block reads are tried again.
        if (nRead < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (nRead <= 0) {
            break;  // end of input: the program goes on without its console
        }
        m_onText(std::string_view(buffer, static_cast<std::size_t>(nRead)));
    }
    // The empty piece, for end of input or a read error, is sent only when Stop did not end the
    // reading.
    if (!m_bStop) {
        m_onText({});
    }
}

void CLineWriter::operator()(std::string_view line) {
    std::lock_guard lock(m_mutex);
    errno = 0;
    const bool bWritten = std::fwrite(line.data(), 1, line.size(), m_pStream) == line.size() &&
                          std::fputc('\n', m_pStream) != EOF && std::fflush(m_pStream) == 0;
    // errno was cleared beforehand, so it holds this write's reason; the compare-exchange from 0
    // keeps only the first one.
    if (!bWritten && m_pStream == stdout && errno != 0) {
        int nNone = 0;
        g_nStandardOutputError.compare_exchange_strong(nNone, errno);
    }
}

}  // namespace sonvik
