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

// Whole lines to a stdio stream from several threads, each flushed at once.
class CLineWriter {
  public:
    explicit CLineWriter(std::FILE* pStream) : m_pStream(pStream) {}
    void operator()(std::string_view line);

  private:
    std::FILE* m_pStream;
    std::mutex m_mutex;
};

}  // namespace sonvik
