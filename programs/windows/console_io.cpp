/*
 * Reads standard input on a detached thread and passes each piece to a handler, borrows a parent
 * console's handles for a GUI process, and writes whole lines to a standard handle. The reader and
 * its thread share one heap block through a shared_ptr, and its mutex guards both each handover
 * and Stop. CLineWriter takes its handle from GetStdHandle when it is built, so
 * AttachToParentConsole has to run before any writer exists.
 */
#include "programs/windows/console_io.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <thread>
#include <utility>

namespace sonvik::win32 {

CConsoleReader::CConsoleReader(TextHandler onText) : m_pShared(std::make_shared<Shared>()) {
    m_pShared->onText = std::move(onText);
}

void CConsoleReader::Start() {
    // std::exchange makes a second Start do nothing, so a reader never has more than one reading
    // thread.
    if (std::exchange(m_bStarted, true)) {
        return;
    }
    // The lambda holds its own copy of the shared_ptr, so Shared outlives the reader while the
    // thread is still blocked in ReadFile.
    std::thread([pShared = m_pShared] {
        const HANDLE hInput = GetStdHandle(STD_INPUT_HANDLE);
        const auto handOver = [&](std::string_view text) {
            std::lock_guard lock(pShared->mutex);
            if (!pShared->bStopped) {
                pShared->onText(text);
            }
        };
        char buffer[4096];
        DWORD nRead = 0;
        // The loop ends on a missing handle, a failed read or a zero-byte read (the end of a pipe
        // or file), and the empty piece then marks the end once.
        while (hInput != nullptr && hInput != INVALID_HANDLE_VALUE &&
               ReadFile(hInput, buffer, sizeof buffer, &nRead, nullptr) && nRead > 0) {
            handOver(std::string_view(buffer, nRead));
        }
        handOver({});
    }).detach();
}

void CConsoleReader::Stop() {
    // Taking the mutex waits out a handover in progress, so onText is not called once Stop has
    // returned.
    std::lock_guard lock(m_pShared->mutex);
    m_pShared->bStopped = true;
}

bool HasStandardHandle(DWORD nStdHandle) {
    const HANDLE hHandle = GetStdHandle(nStdHandle);
    return hHandle != nullptr && hHandle != INVALID_HANDLE_VALUE;
}

void AttachToParentConsole() {
    const DWORD kHandles[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    const bool bAllSet = std::all_of(std::begin(kHandles), std::end(kHandles), HasStandardHandle);
    // There is nothing to do when all three handles exist or when no parent console can be
    // attached.
    if (bAllSet || !AttachConsole(ATTACH_PARENT_PROCESS)) {
        return;
    }
    for (const DWORD nStdHandle : kHandles) {
        if (HasStandardHandle(nStdHandle)) {
            continue;
        }
        // Input opens CONIN$, while output and error both open CONOUT$; a handle that fails to
        // open stays missing.
        const wchar_t* pszName = nStdHandle == STD_INPUT_HANDLE ? L"CONIN$" : L"CONOUT$";
        const HANDLE hConsole =
            CreateFileW(pszName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                        nullptr, OPEN_EXISTING, 0, nullptr);
        if (hConsole != INVALID_HANDLE_VALUE) {
            SetStdHandle(nStdHandle, hConsole);
        }
    }
}

void CLineWriter::operator()(std::string_view line) {
    // The line end is added before the lock so that a line and its end go out in one WriteFile and
    // lines from different threads do not interleave.
    const std::string whole = std::string(line) + "\r\n";
    std::lock_guard lock(m_mutex);
    DWORD nWritten = 0;
    // A short write counts as a failure too, and once m_bFailed is set nothing clears it.
    if (!WriteFile(m_hOutput, whole.data(), static_cast<DWORD>(whole.size()), &nWritten, nullptr) ||
        nWritten != whole.size()) {
        m_bFailed = true;
    }
}

}  // namespace sonvik::win32
