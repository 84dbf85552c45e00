#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string_view>
#include <thread>

#include "programs/program_wiring.h"

namespace sonvik {

// Text from a file descriptor (standard input), handed over in pieces as it arrives, on a thread
// of its own; an empty piece is the end of the input, which only ends the reading. Stop ends
// the thread at any moment.
class CConsoleReader : public IInputReader {
  public:
    CConsoleReader(int fd, TextHandler onText) : m_fd(fd), m_onText(std::move(onText)) {}
    ~CConsoleReader() override { Stop(); }
    CConsoleReader(const CConsoleReader&) = delete;
    CConsoleReader& operator=(const CConsoleReader&) = delete;

    void Start() override;
    void Stop() override;

  private:
    void Read();

    int m_fd;
    TextHandler m_onText;
    std::atomic<bool> m_bStop{false};
    std::thread m_thread;
};

// The reason of the first line that could not be written to standard output, 0 when none.
inline std::atomic<int> g_nStandardOutputError{0};

// Whole lines to a stdio stream from several threads, each flushed at once. A line that cannot
// be written leaves the stream's error set, for the program's end to find.
class CLineWriter {
  public:
    explicit CLineWriter(std::FILE* pStream) : m_pStream(pStream) {}
    void operator()(std::string_view line);

  private:
    std::FILE* m_pStream;
    std::mutex m_mutex;
};

}  // namespace sonvik
