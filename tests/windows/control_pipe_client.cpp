// A small client of sonvik.exe's control pipe: connects, waits for the dongle, presses a request
// and hears its report, sends a malformed line and hears the error, reads the panel, checks the
// pipe admits only this user, and ends the program.
//   control_pipe_client PIPE_NAME
#include <aclapi.h>
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

HANDLE g_hPipe = INVALID_HANDLE_VALUE;
std::string g_received;
std::string g_lastLine;  // the line the last wait found

bool Fail(const char* what) {
    std::fprintf(stderr, "FAIL: %s\nreceived so far:\n%s\n", what, g_received.c_str());
    return false;
}

bool Send(const std::string& line) {
    DWORD nWritten = 0;
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const bool bWritten =
        (WriteFile(g_hPipe, line.data(), static_cast<DWORD>(line.size()), nullptr, &overlapped) ||
         GetLastError() == ERROR_IO_PENDING) &&
        GetOverlappedResult(g_hPipe, &overlapped, &nWritten, TRUE) && nWritten == line.size();
    CloseHandle(overlapped.hEvent);
    return bWritten;
}

// Reads lines until one holds every text given; false when the pipe ends first.
bool ReadUntil(std::initializer_list<const char*> texts) {
    std::size_t nFrom = 0;
    for (;;) {
        for (std::size_t nEnd = g_received.find('\n', nFrom); nEnd != std::string::npos;
             nEnd = g_received.find('\n', nFrom)) {
            const std::string line = g_received.substr(nFrom, nEnd - nFrom);
            nFrom = nEnd + 1;
            bool bAll = true;
            for (const char* pszText : texts) {
                bAll = bAll && line.find(pszText) != std::string::npos;
            }
            if (bAll) {
                g_lastLine = line;
                g_received.erase(0, nFrom);
                return true;
            }
        }
        char buffer[4096];
        DWORD nRead = 0;
        OVERLAPPED overlapped{};
        overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        const bool bRead = (ReadFile(g_hPipe, buffer, sizeof buffer, nullptr, &overlapped) ||
                            GetLastError() == ERROR_IO_PENDING) &&
                           GetOverlappedResult(g_hPipe, &overlapped, &nRead, TRUE);
        CloseHandle(overlapped.hEvent);
        if (!bRead || nRead == 0) {
            return false;
        }
        g_received.append(buffer, nRead);
    }
}

// The pipe's DACL: one ACE, allowing this process's user.
bool AdmitsOnlyThisUser() {
    PACL pDacl = nullptr;
    PSECURITY_DESCRIPTOR pDescriptor = nullptr;
    if (GetSecurityInfo(g_hPipe, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                        &pDacl, nullptr, &pDescriptor) != ERROR_SUCCESS ||
        pDacl == nullptr || pDacl->AceCount != 1) {
        return false;
    }
    void* pAce = nullptr;
    HANDLE hToken = nullptr;
    char user[256];
    DWORD nSize = sizeof user;
    const bool bOurs = GetAce(pDacl, 0, &pAce) &&
                       static_cast<ACE_HEADER*>(pAce)->AceType == ACCESS_ALLOWED_ACE_TYPE &&
                       OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken) &&
                       GetTokenInformation(hToken, TokenUser, user, nSize, &nSize) &&
                       EqualSid(&static_cast<ACCESS_ALLOWED_ACE*>(pAce)->SidStart,
                                reinterpret_cast<TOKEN_USER*>(user)->User.Sid);
    LocalFree(pDescriptor);
    return bOurs;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: control_pipe_client PIPE_NAME\n");
        return 2;
    }
    // A step that hangs fails the test with what was heard, rather than its time limit.
    std::thread([] {
        std::this_thread::sleep_for(std::chrono::seconds(60));
        Fail("a step took over 60 s");
        std::fflush(stderr);
        ExitProcess(1);
    }).detach();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while ((g_hPipe = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OVERLAPPED, nullptr)) == INVALID_HANDLE_VALUE) {
        if (std::chrono::steady_clock::now() > deadline) {
            return Fail("the pipe never opened"), 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    std::fprintf(stderr, "connected\n");
    if (!ReadUntil({"\"event\":\"hello\"", "\"program\":\"sonvik\""})) {
        return Fail("no hello"), 1;
    }
    // The hello names the dongle once it is found and brought up to date; else an event will.
    if (g_lastLine.find("\"dongle\":{") == std::string::npos &&
        !ReadUntil({"\"event\":\"dongle\"", "\"state\":\"found\""})) {
        return Fail("no dongle"), 1;
    }
    if (!Send("{\"id\":1,\"cmd\":\"press\",\"name\":\"PlaceIncomingCall\"}\n") ||
        !ReadUntil({"\"event\":\"out\"", "\"bytes\":\"02 02 01 81"})) {
        return Fail("no report for the press"), 1;
    }
    if (!Send("not json\n") || !ReadUntil({"\"event\":\"error\"", "not JSON"})) {
        return Fail("no error for a malformed line"), 1;
    }
    if (!Send("{\"id\":2,\"cmd\":\"panel\"}\n") ||
        !ReadUntil({"\"id\":2", "\"call\":\"Incoming Call\""})) {
        return Fail("the panel does not show the call"), 1;
    }
    if (!AdmitsOnlyThisUser()) {
        return Fail("the pipe's DACL is not this user's alone"), 1;
    }
    if (!Send("{\"id\":3,\"cmd\":\"quit\"}\n") || !ReadUntil({"\"event\":\"bye\""})) {
        return Fail("no bye"), 1;
    }
    std::printf("the control pipe served every step\n");
    CloseHandle(g_hPipe);
    return 0;
}
