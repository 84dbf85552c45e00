/*
 * Serves the control protocol on a Windows named pipe. Listen creates the first pipe instance with
 * a DACL that admits only the current user, and records the pipe's name in a per-process file.
 * Start runs Accept on its own thread: it waits for a client on the spare instance, hands that
 * instance to a new Client served on its own thread, then makes a fresh instance for the next
 * client. Each Serve thread keeps one overlapped read and at most one overlapped write in flight,
 * passing input to the hub and writing the client's output whenever its wake event fires. One
 * manual-reset stop event ends every thread; the destructor first gives clients a short flush,
 * then sets it, joins the threads and deletes the name file, which ListPipeControlInstances reads
 * to find running instances.
 */
#include "control/windows/named_pipe_server.h"

#include <algorithm>
#include <chrono>

#include "common/utf8_text.h"

namespace sonvik {

namespace {

// Used as the pipe's in and out buffer sizes and as the largest single read or write in Serve, so
// longer output goes out in pieces of at most 64 KiB.
constexpr DWORD kBufferSize = 65536;
// The destructor waits this long for each client in turn, so three slow clients can hold it for up
// to 1.5 s.
constexpr DWORD kFlushMilliseconds = 500;  // for the bye, at the end
// Used both as ReadHello's overall deadline and as the wait for each single read inside it.
constexpr DWORD kHelloMilliseconds = 1000;
constexpr char kPipePrefix[] = "\\\\.\\pipe\\";

std::wstring Wide(const std::string& text) {
    const WideText wide = Utf8ToWide(text, text.size());
    return std::wstring(wide.begin(), wide.end());
}

std::string SystemError(const std::string& what) {
    return what + ": Windows error " + std::to_string(GetLastError());
}

// A DACL that gives this process's user, and nobody else, the pipe.
struct UserOnlySecurity {
    std::vector<unsigned char> user;
    std::vector<unsigned char> acl;
    SECURITY_DESCRIPTOR descriptor{};
    SECURITY_ATTRIBUTES attributes{};

    // The first GetTokenInformation call only reports the size it needs, and its expected failure
    // is ignored. The DACL points into acl, the descriptor points at the DACL, and attributes
    // points at the descriptor, so this object must stay alive and unmoved while attributes is in
    // use.
    bool Make() {
        HANDLE hToken = nullptr;
        if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &hToken)) {
            return false;
        }
        DWORD nSize = 0;
        GetTokenInformation(hToken, TokenUser, nullptr, 0, &nSize);
        user.resize(nSize);
        const bool bRead = GetTokenInformation(hToken, TokenUser, user.data(), nSize, &nSize);
        CloseHandle(hToken);
        if (!bRead) {
            return false;
        }
        PSID pSid = reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
        // The ACL header plus one allow entry plus the SID. Because a DACL is present, any user
        // with no entry in it gets no access.
        acl.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(pSid));
        auto* pAcl = reinterpret_cast<ACL*>(acl.data());
        if (!InitializeAcl(pAcl, static_cast<DWORD>(acl.size()), ACL_REVISION) ||
            !AddAccessAllowedAce(pAcl, ACL_REVISION, GENERIC_READ | GENERIC_WRITE, pSid) ||
            !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
            !SetSecurityDescriptorDacl(&descriptor, TRUE, pAcl, FALSE)) {
            return false;
        }
        // FALSE: the pipe handles are not inherited by child processes.
        attributes = {sizeof attributes, &descriptor, FALSE};
        return true;
    }
};

// bFirst is true only for Listen's instance. FILE_FLAG_FIRST_PIPE_INSTANCE makes creation fail
// with access denied if the name is already taken, so a second program cannot share the pipe.
// Later instances omit the flag so that they can join the existing name.
HANDLE MakePipe(const std::string& name, bool bFirst) {
    UserOnlySecurity security;
    if (!security.Make()) {
        return INVALID_HANDLE_VALUE;
    }
    return CreateNamedPipeW(
        Wide(name).c_str(),
        PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (bFirst ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0),
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
        PIPE_UNLIMITED_INSTANCES, kBufferSize, kBufferSize, 0, &security.attributes);
}

// Waits for an overlapped operation or the stop; false when stopped or failed.
bool Finish(HANDLE hPipe, OVERLAPPED& overlapped, HANDLE hStop, DWORD& nDone) {
    // Only WAIT_OBJECT_0 means the I/O finished. On stop or a failed wait, the operation is
    // cancelled and then waited for (TRUE), because the OVERLAPPED and its event must not be
    // reused while the kernel may still write to them.
    const HANDLE handles[] = {overlapped.hEvent, hStop};
    if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0) {
        CancelIoEx(hPipe, &overlapped);
        GetOverlappedResult(hPipe, &overlapped, &nDone, TRUE);
        return false;
    }
    return GetOverlappedResult(hPipe, &overlapped, &nDone, FALSE) != 0;
}

// Windows lists pipes, but Wine does not: each instance leaves its pipe's name in a file of
// the user's own, %LOCALAPPDATA%\sonvik\control\PID.pipe, while it runs.
std::wstring InstanceFolder() {
    wchar_t szFolder[MAX_PATH];
    const DWORD nLength = GetEnvironmentVariableW(L"LOCALAPPDATA", szFolder, MAX_PATH);
    // On overflow, GetEnvironmentVariableW returns the size it needs, which is at least MAX_PATH.
    // A missing or too-long value gives an empty result, and every caller then skips its file
    // work.
    if (nLength == 0 || nLength >= MAX_PATH) {
        return {};
    }
    const std::wstring folder = std::wstring(szFolder) + L"\\sonvik";
    // Failures here, including "already exists", are ignored; a real failure shows up later when
    // the file cannot be opened.
    CreateDirectoryW(folder.c_str(), nullptr);
    CreateDirectoryW((folder + L"\\control").c_str(), nullptr);
    return folder + L"\\control";
}

std::wstring InstanceFile() {
    const std::wstring folder = InstanceFolder();
    return folder.empty() ? folder
                          : folder + L"\\" + std::to_wstring(GetCurrentProcessId()) + L".pipe";
}

// CREATE_ALWAYS replaces a file left by an earlier process with the same PID. Failure is silent:
// the pipe still serves clients, but ListPipeControlInstances will not find it.
void WriteInstanceFile(const std::string& name) {
    const std::wstring path = InstanceFile();
    const HANDLE hFile = path.empty() ? INVALID_HANDLE_VALUE
                                      : CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr,
                                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile != INVALID_HANDLE_VALUE) {
        DWORD nWritten = 0;
        WriteFile(hFile, name.data(), static_cast<DWORD>(name.size()), &nWritten, nullptr);
        CloseHandle(hFile);
    }
}

// A missing file or a failed read gives an empty name, which the lister skips.
std::string ReadInstanceFile(const std::wstring& path) {
    const HANDLE hFile = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (hFile == INVALID_HANDLE_VALUE) {
        return {};
    }
    char buffer[512];
    DWORD nRead = 0;
    const bool bRead = ReadFile(hFile, buffer, sizeof buffer, &nRead, nullptr);
    CloseHandle(hFile);
    return bRead ? std::string(buffer, nRead) : std::string();
}

// Stops at the first newline, at the deadline, or on any read error. Because each read may also
// wait the full second, a silent pipe ends the loop after about one second. The event is
// manual-reset, so it is reset before each reuse.
std::string ReadHello(HANDLE hPipe) {
    std::string hello;
    char buffer[4096];
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kHelloMilliseconds);
    while (hello.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        ResetEvent(overlapped.hEvent);
        DWORD nRead = 0;
        if (!ReadFile(hPipe, buffer, sizeof buffer, nullptr, &overlapped) &&
            GetLastError() != ERROR_IO_PENDING) {
            break;
        }
        if (WaitForSingleObject(overlapped.hEvent, kHelloMilliseconds) != WAIT_OBJECT_0) {
            // Cancels the read and waits for it to finish before the buffer and OVERLAPPED go out
            // of scope.
            CancelIoEx(hPipe, &overlapped);
            GetOverlappedResult(hPipe, &overlapped, &nRead, TRUE);
            break;
        }
        if (!GetOverlappedResult(hPipe, &overlapped, &nRead, FALSE) &&
            GetLastError() != ERROR_MORE_DATA) {
            break;
        }
        hello.append(buffer, nRead);
    }
    CloseHandle(overlapped.hEvent);
    // With no newline, find returns npos and substr keeps everything read so far.
    return hello.substr(0, hello.find('\n'));
}

}  // namespace

// For PID 1234, "" gives \\.\pipe\sonvik-1234 and "ctl" gives \\.\pipe\ctl; a name that already
// has the prefix is kept as it is.
std::string ControlPipeName(const std::string& given) {
    if (given.empty()) {
        return std::string(kPipePrefix) + "sonvik-" + std::to_string(GetCurrentProcessId());
    }
    return given.starts_with(kPipePrefix) ? given : kPipePrefix + given;
}

// Only the Serve thread closes hPipe. hWake is the event the hub's notify callback sets.
struct CNamedPipeServer::Client {
    HANDLE hPipe;
    HANDLE hWake;  // auto-reset: output waits
    std::shared_ptr<CControlClient> pClient;
    std::thread thread;
    HANDLE hDone;  // manual-reset: the thread is ending
};

std::unique_ptr<CNamedPipeServer> CNamedPipeServer::Listen(CControlHub& hub,
                                                           const std::string& given,
                                                           std::string& error) {
    const std::string name = ControlPipeName(given);
    const HANDLE hPipe = MakePipe(name, true);
    if (hPipe == INVALID_HANDLE_VALUE) {
        // GetLastError still holds the code from whichever step of MakePipe failed.
        error = GetLastError() == ERROR_ACCESS_DENIED ? name + ": another program has that pipe"
                                                      : SystemError(name);
        return nullptr;
    }
    return std::unique_ptr<CNamedPipeServer>(new CNamedPipeServer(hub, name, hPipe));
}

// The stop event is manual-reset, so one SetEvent is seen by Accept and by every Serve thread. The
// name file is written as soon as the pipe exists, even before Start.
CNamedPipeServer::CNamedPipeServer(CControlHub& hub, std::string name, HANDLE hFirstPipe)
    : m_hub(hub),
      m_name(std::move(name)),
      m_hPipe(hFirstPipe),
      m_hStop(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    WriteInstanceFile(m_name);
}

// A second call finds the thread joinable and does nothing.
void CNamedPipeServer::Start() {
    if (!m_acceptThread.joinable()) {
        m_acceptThread = std::thread([this] { Accept(); });
    }
}

CNamedPipeServer::~CNamedPipeServer() {
    // The clients first write what waits (the bye), for a short time, then everything ends.
    {
        // Holding the lock stops Accept from adding a client during the flush wait; each client
        // gets up to 500 ms to set hDone.
        std::lock_guard lock(m_mutex);
        for (const auto& pClient : m_clients) {
            WaitForSingleObject(pClient->hDone, kFlushMilliseconds);
        }
    }
    SetEvent(m_hStop);
    if (m_acceptThread.joinable()) {
        m_acceptThread.join();
    } else if (m_hPipe != INVALID_HANDLE_VALUE) {
        CloseHandle(m_hPipe);
    }
    // The accept thread has already been joined, so m_clients can no longer change and needs no
    // lock.
    for (const auto& pClient : m_clients) {
        pClient->thread.join();
        CloseHandle(pClient->hWake);
        CloseHandle(pClient->hDone);
    }
    CloseHandle(m_hStop);
    DeleteFileW(InstanceFile().c_str());
}

void CNamedPipeServer::Accept() {
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    while (m_hPipe != INVALID_HANDLE_VALUE) {
        ResetEvent(overlapped.hEvent);
        DWORD nDone = 0;
        // An overlapped ConnectNamedPipe normally fails with ERROR_IO_PENDING.
        // ERROR_PIPE_CONNECTED means a client connected between creation and this call, which
        // still counts as connected.
        const bool bConnected =
            ConnectNamedPipe(m_hPipe, &overlapped) != 0 || GetLastError() == ERROR_PIPE_CONNECTED ||
            (GetLastError() == ERROR_IO_PENDING && Finish(m_hPipe, overlapped, m_hStop, nDone));
        // Checked after connecting, so a client that arrives just as stop fires is not handed
        // over; its instance is closed after the loop.
        if (WaitForSingleObject(m_hStop, 0) == WAIT_OBJECT_0) {
            break;
        }
        if (bConnected) {
            auto pClient = std::make_unique<Client>();
            pClient->hPipe = m_hPipe;
            // Auto-reset, so several notifications from the hub before Serve wakes collapse into
            // one pass.
            pClient->hWake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
            pClient->hDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
            const HANDLE hWake = pClient->hWake;
            pClient->pClient = m_hub.Attach([hWake] { SetEvent(hWake); });
            // The reference is taken before the move. The Client's address stays fixed because the
            // vector holds pointers, and the thread is started under the lock, so the destructor
            // never joins an unassigned thread.
            Client& client = *pClient;
            std::lock_guard lock(m_mutex);
            m_clients.push_back(std::move(pClient));
            client.thread = std::thread([this, &client] { Serve(client); });
        } else {
            CloseHandle(m_hPipe);
        }
        // If this fails, m_hPipe becomes invalid, the loop ends and no more clients are accepted.
        m_hPipe = MakePipe(m_name, false);
    }
    if (m_hPipe != INVALID_HANDLE_VALUE) {
        CloseHandle(m_hPipe);
    }
    CloseHandle(overlapped.hEvent);
}

// Reads and writes at once: a read is always pending, a write whenever output waits.
void CNamedPipeServer::Serve(Client& client) {
    OVERLAPPED reading{};
    OVERLAPPED writing{};
    reading.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    writing.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::vector<char> buffer(kBufferSize);
    std::string pending;
    bool bReading = false;
    bool bWriting = false;
    bool bClosing = false;
    bool bGone = false;
    SetEvent(client.hWake);  // the hello
    while (!bGone) {
        // Once closing, no new read is started; the thread only finishes writing what is pending.
        if (!bReading && !bClosing) {
            ResetEvent(reading.hEvent);
            bReading = ReadFile(client.hPipe, buffer.data(), kBufferSize, nullptr, &reading) != 0 ||
                       GetLastError() == ERROR_IO_PENDING;
            bGone = !bReading;
        }
        const HANDLE handles[] = {m_hStop, reading.hEvent, client.hWake, writing.hEvent};
        const DWORD nCount = bWriting ? 4 : 3;
        const DWORD nWhich = WaitForMultipleObjects(nCount, handles, FALSE, INFINITE);
        DWORD nDone = 0;
        if (nWhich == WAIT_OBJECT_0 || nWhich == WAIT_FAILED) {
            break;
        }
        if (bReading && WaitForSingleObject(reading.hEvent, 0) == WAIT_OBJECT_0) {
            bReading = false;
            if (GetOverlappedResult(client.hPipe, &reading, &nDone, FALSE)) {
                if (nDone > 0) {  // an empty piece would be the input's end
                    m_hub.HandleInput(client.pClient, std::string_view(buffer.data(), nDone));
                }
            } else if (GetLastError() != ERROR_MORE_DATA) {
                m_hub.HandleInput(client.pClient, {});
                bGone = true;
            }
        }
        if (bWriting && WaitForSingleObject(writing.hEvent, 0) == WAIT_OBJECT_0) {
            bWriting = false;
            if (!GetOverlappedResult(client.hPipe, &writing, &nDone, FALSE)) {
                bGone = true;
            }
            // A partial write drops only the bytes that were written, so the rest goes first in
            // the next WriteFile.
            pending.erase(0, nDone);
        }
        if (!bWriting && !bGone) {
            if (pending.empty() && !bClosing) {
                // False means the hub has nothing more for this client. For example, after the
                // bye, pending holds the bye, it is written out, and the next pass finds pending
                // empty with bClosing set, which ends the loop.
                bClosing = !client.pClient->TakeOutput(pending);
            }
            if (!pending.empty()) {
                ResetEvent(writing.hEvent);
                const DWORD nSize =
                    static_cast<DWORD>(std::min<std::size_t>(pending.size(), kBufferSize));
                bWriting = WriteFile(client.hPipe, pending.data(), nSize, nullptr, &writing) != 0 ||
                           GetLastError() == ERROR_IO_PENDING;
                bGone = !bWriting;
            } else if (bClosing) {
                bGone = true;
            }
        }
    }
    // Set before cleanup, so the destructor's flush wait ends as soon as the loop does.
    SetEvent(client.hDone);
    // Cancels every outstanding operation on the pipe, then waits for each one so that no I/O
    // completes into this stack frame after it returns.
    CancelIoEx(client.hPipe, nullptr);
    DWORD nDone = 0;
    if (bReading) {
        GetOverlappedResult(client.hPipe, &reading, &nDone, TRUE);
    }
    if (bWriting) {
        GetOverlappedResult(client.hPipe, &writing, &nDone, TRUE);
    }
    m_hub.Detach(client.pClient);
    DisconnectNamedPipe(client.hPipe);
    CloseHandle(client.hPipe);
    CloseHandle(reading.hEvent);
    CloseHandle(writing.hEvent);
}

std::vector<ListedInstance> ListPipeControlInstances() {
    std::vector<ListedInstance> instances;
    const std::wstring folder = InstanceFolder();
    WIN32_FIND_DATAW found;
    const HANDLE hFind = folder.empty() ? INVALID_HANDLE_VALUE
                                        : FindFirstFileW((folder + L"\\*.pipe").c_str(), &found);
    if (hFind == INVALID_HANDLE_VALUE) {
        return instances;
    }
    do {
        const std::wstring file = folder + L"\\" + found.cFileName;
        const std::string name = ReadInstanceFile(file);
        const HANDLE hPipe =
            name.empty() ? INVALID_HANDLE_VALUE
                         : CreateFileW(Wide(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
        if (hPipe == INVALID_HANDLE_VALUE) {
            // ERROR_FILE_NOT_FOUND means no pipe by that name exists, so the file is stale and is
            // deleted. Other errors, such as a busy pipe, keep the file.
            if (GetLastError() == ERROR_FILE_NOT_FOUND) {
                DeleteFileW(file.c_str());  // left by a Sonvik that ended
            }
            continue;
        }
        // Opening the pipe makes this listing a client of that instance: the hub greets it with a
        // hello, and closing the handle ends the session.
        const std::string hello = ReadHello(hPipe);
        CloseHandle(hPipe);
        instances.push_back({name, HelloDonglePath(hello)});
    } while (FindNextFileW(hFind, &found));
    FindClose(hFind);
    return instances;
}

}  // namespace sonvik
