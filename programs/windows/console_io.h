#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <mutex>
#include <string_view>

#include "programs/program_wiring.h"

namespace sonvik::win32 {

// Text from the process's standard input (a pipe or a file when redirected), handed over in
// pieces as it arrives, on a thread of its own; an empty piece is the end of the input, which
// only ends the reading. A read that blocks cannot be called off, so Stop does not wait for the
// thread: it makes sure that nothing is handed over any more, and leaves the thread to end with
// the process.
class CConsoleReader : public IInputReader {
  public:
    explicit CConsoleReader(TextHandler onText);
    ~CConsoleReader() override { Stop(); }
    CConsoleReader(const CConsoleReader&) = delete;
    CConsoleReader& operator=(const CConsoleReader&) = delete;

    void Start() override;
    void Stop() override;

  private:
    // What the thread shares with the reader, kept alive by whichever goes last.
    struct Shared {
        std::mutex mutex;  // held while text is handed over
        bool bStopped = false;
        TextHandler onText;
    };

    std::shared_ptr<Shared> m_pShared;
    bool m_bStarted = false;
};

// True when the process has the standard handle: redirected, or a console's.
bool HasStandardHandle(DWORD nStdHandle);

// A GUI program started from a console window has no standard handles of its own: those that
// were not redirected are taken from the console it was started from, if any.
void AttachToParentConsole();

// Whole lines to one of the process's standard handles, from several threads.
class CLineWriter {
  public:
    explicit CLineWriter(DWORD nStdHandle) : m_hOutput(GetStdHandle(nStdHandle)) {}
    void operator()(std::string_view line);

    // True once a line could not be written: a full disk, a reader gone.
    bool HasFailed() {
        std::lock_guard lock(m_mutex);
        return m_bFailed;
    }

  private:
    HANDLE m_hOutput;
    std::mutex m_mutex;
    bool m_bFailed = false;
};

}  // namespace sonvik::win32
