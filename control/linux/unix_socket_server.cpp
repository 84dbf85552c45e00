/*
 * Serves the control protocol on a Unix stream socket and lists other instances' sockets. Listen
 * picks and checks the private folder, clears a socket no one answers on, then binds with mode
 * 0600 and makes an eventfd. Start runs Serve on one thread, which polls the eventfd, the listener
 * and every client: it accepts, feeds input to the hub and writes each client's output. The hub
 * wakes that thread through the eventfd callback given at Attach. The destructor sets m_bStop,
 * wakes and joins the thread, then flushes and closes every client and removes the socket file.
 */
#include "control/linux/unix_socket_server.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "protocol/report_trace.h"

namespace sonvik {

namespace {

// Connections beyond this are closed at once, before any hub attach.
constexpr std::size_t kMaxClients = 64;
constexpr int kFlushMilliseconds = 500;  // for the bye, at the end
// How long listing waits for each further piece of an instance's hello.
constexpr int kHelloMilliseconds = 1000;

// Reads errno, so call it straight after the failing call, before anything that may change errno.
std::string SystemError(std::string_view what) {
    std::string text(what);
    return text.append(": ").append(std::strerror(errno));
}

// sun_path must hold the path and its NUL, so the longest path is one byte shorter than sun_path;
// the memcpy copies the NUL too.
bool MakeAddress(const std::string& path, sockaddr_un& address, std::string& error) {
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        error = path + ": the socket's path is longer than " +
                std::to_string(sizeof address.sun_path - 1) + " bytes";
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A blocking connect returning the connected fd, or -1 for an overlong path, a failed socket or no
// listener.
int ConnectTo(const std::string& path) {
    sockaddr_un address;
    std::string error;
    if (!MakeAddress(path, address, error)) {
        return -1;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// A socket left by a Sonvik that died is taken over; one that answers is another's.
bool ClearStaleSocket(const std::string& path, std::string& error) {
    // lstat does not follow a symlink at the path, so only a real socket there is considered.
    // Nothing there means nothing to clear.
    struct stat info;
    if (lstat(path.c_str(), &info) != 0) {
        return true;
    }
    if (!S_ISSOCK(info.st_mode)) {
        error = path + ": there is a file there that is no socket";
        return false;
    }
    if (const int fd = ConnectTo(path); fd >= 0) {
        close(fd);
        error = path + ": another Sonvik listens there";
        return false;
    }
    // Reached only when connect failed: no one listens, so the file is removed and bind can
    // succeed.
    unlink(path.c_str());
    return true;
}

// SO_PEERCRED gives the credentials the peer had when it connected; a failed query counts as
// another user.
bool IsPeerOurUser(int fd) {
    ucred peer{};
    socklen_t nSize = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &nSize) == 0 && peer.uid == getuid();
}

}  // namespace

// XDG_RUNTIME_DIR is used only when absolute. mkdir's EEXIST is accepted, so the lstat check
// guards an existing path. A symlink, another owner or any group or other bit refuses it: mode
// 0755 gives 0755 & 077 = 055.
bool ControlSocketFolder(std::string& folder, std::string& error) {
    const char* pszRuntime = std::getenv("XDG_RUNTIME_DIR");
    folder = pszRuntime != nullptr && *pszRuntime == '/'
                 ? std::string(pszRuntime) + "/sonvik"
                 : "/tmp/sonvik-" + std::to_string(getuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = SystemError(folder);
        return false;
    }
    struct stat info;
    if (lstat(folder.c_str(), &info) != 0) {
        error = SystemError(folder);
        return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != getuid() || (info.st_mode & 077) != 0) {
        error = folder + ": is not a folder of this user's alone (mode 0700)";
        return false;
    }
    return true;
}

// Once TakeOutput reports the client done, bClosing is set. From then its input is no longer
// polled, and it is closed as soon as pending is empty.
struct CUnixSocketServer::Client {
    int fd;
    std::shared_ptr<CControlClient> pClient;
    std::string pending;  // taken from the outbox, not yet written
    bool bClosing = false;
};

// The default path is folder/<pid>.sock. The address is checked before a stale socket is cleared,
// so an overlong path changes nothing on disk. The listener is nonblocking so Accept can drain its
// queue.
std::unique_ptr<CUnixSocketServer> CUnixSocketServer::Listen(CControlHub& hub,
                                                             const std::string& givenPath,
                                                             std::string& error) {
    std::string path = givenPath;
    if (path.empty()) {
        std::string folder;
        if (!ControlSocketFolder(folder, error)) {
            return nullptr;
        }
        path = folder + "/" + std::to_string(getpid()) + ".sock";
    }
    sockaddr_un address;
    if (!MakeAddress(path, address, error) || !ClearStaleSocket(path, error)) {
        return nullptr;
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = SystemError("control socket");
        return nullptr;
    }
    // Nobody can connect before listen, so the mode is set before anyone could.
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(path.c_str(), 0600) != 0 || listen(fd, 16) != 0) {
        error = SystemError(path);
        close(fd);
        return nullptr;
    }
    // Nonblocking, so draining it never stalls. Each write adds to its counter and keeps it
    // readable until read.
    const int fdWake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fdWake < 0) {
        error = SystemError("control socket");
        close(fd);
        unlink(path.c_str());
        return nullptr;
    }
    return std::unique_ptr<CUnixSocketServer>(new CUnixSocketServer(hub, fd, fdWake, path));
}

CUnixSocketServer::CUnixSocketServer(CControlHub& hub, int fdListen, int fdWake, std::string path)
    : m_hub(hub), m_fdListen(fdListen), m_fdWake(fdWake), m_path(std::move(path)) {}

// A second call leaves the running thread alone.
void CUnixSocketServer::Start() {
    if (!m_thread.joinable()) {
        m_thread = std::thread([this] { Serve(); });
    }
}

// The release store pairs with Serve's acquire load, and the eventfd write ends its poll so the
// loop sees the flag. Clients are flushed only after the join, so m_clients has one user at a
// time.
CUnixSocketServer::~CUnixSocketServer() {
    m_bStop.store(true, std::memory_order_release);
    const std::uint64_t nOne = 1;
    [[maybe_unused]] const auto nWritten = write(m_fdWake, &nOne, sizeof nOne);
    if (m_thread.joinable()) {
        m_thread.join();
    }
    for (const auto& pClient : m_clients) {
        FlushAndClose(*pClient);
    }
    close(m_fdListen);
    close(m_fdWake);
    unlink(m_path.c_str());
}

// The poll set is rebuilt every round because which clients have output changes. POLLOUT is asked
// only where there is output. With no timeout, new output is noticed only through the eventfd the
// hub writes. A poll error other than EINTR ends the thread.
void CUnixSocketServer::Serve() {
    std::vector<pollfd> fds;
    while (!m_bStop.load(std::memory_order_acquire)) {
        fds.assign({{m_fdWake, POLLIN, 0}, {m_fdListen, POLLIN, 0}});
        for (const auto& pClient : m_clients) {
            const bool bOutput = !pClient->pending.empty() || pClient->pClient->HasOutput();
            fds.push_back(
                {pClient->fd,
                 static_cast<short>((pClient->bClosing ? 0 : POLLIN) | (bOutput ? POLLOUT : 0)),
                 0});
        }
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) {
            return;
        }
        // Reading resets the counter; left unread, the eventfd would stay readable and poll would
        // return at once forever.
        if ((fds[0].revents & POLLIN) != 0) {
            std::uint64_t nCount = 0;
            [[maybe_unused]] const auto nRead = read(m_fdWake, &nCount, sizeof nCount);
        }
        if ((fds[1].revents & POLLIN) != 0) {
            Accept();
        }
        // The clients as they were polled; any accepted since come after them.
        const std::size_t nPolled = fds.size() - 2;
        // Clients accepted this round get true here and have no poll entry, so they are neither
        // read nor written until the next round.
        std::vector<bool> bKeep(m_clients.size(), true);
        for (std::size_t i = 0; i < nPolled; ++i) {
            Client& client = *m_clients[i];
            const short nEvents = fds[i + 2].revents;
            // Hang-ups and errors go to Read, whose recv then returns 0 or fails and ends the
            // client. Write is tried even without POLLOUT: it picks up new output, and a full
            // socket just gives EAGAIN.
            if ((nEvents & (POLLIN | POLLHUP | POLLERR)) != 0 && !client.bClosing) {
                bKeep[i] = Read(client);
            }
            if (bKeep[i]) {
                bKeep[i] = Write(client);
            }
        }
        // Erasing from the back keeps the indices still to visit valid; Detach comes before close.
        for (std::size_t i = nPolled; i-- > 0;) {
            if (!bKeep[i]) {
                m_hub.Detach(m_clients[i]->pClient);
                close(m_clients[i]->fd);
                m_clients.erase(m_clients.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
}

// Loops until accept4 fails, with EAGAIN once the nonblocking queue is empty, so every waiting
// connection is taken per wakeup. The callback captures the eventfd's number, not this, and only
// adds to its counter from whatever thread runs it.
void CUnixSocketServer::Accept() {
    for (;;) {
        const int fd = accept4(m_fdListen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            return;
        }
        if (!IsPeerOurUser(fd)) {
            TraceNote("a control client of another user was refused");
            close(fd);
            continue;
        }
        if (m_clients.size() >= kMaxClients) {
            close(fd);
            continue;
        }
        const int fdWake = m_fdWake;
        auto pClient = std::make_unique<Client>();
        pClient->fd = fd;
        pClient->pClient = m_hub.Attach([fdWake] {
            const std::uint64_t nOne = 1;
            [[maybe_unused]] const auto nWritten = write(fdWake, &nOne, sizeof nOne);
        });
        m_clients.push_back(std::move(pClient));
    }
}

// False when the client has gone; its last line without a line end is still carried out.
bool CUnixSocketServer::Read(Client& client) {
    // At most 16 reads of 64 KiB per round. Any result other than data, EAGAIN or EINTR, end of
    // stream included, is passed to the hub as an empty piece marking the end of input.
    char buffer[65536];
    for (int nRounds = 0; nRounds < 16; ++nRounds) {
        const ssize_t nRead = recv(client.fd, buffer, sizeof buffer, 0);
        if (nRead > 0) {
            m_hub.HandleInput(client.pClient,
                              std::string_view(buffer, static_cast<std::size_t>(nRead)));
            continue;
        }
        if (nRead < 0 && (errno == EAGAIN || errno == EINTR)) {
            return true;
        }
        m_hub.HandleInput(client.pClient, {});
        return false;
    }
    return true;  // the others get their turn; the rest is read on the next round
}

// False when the client is to be closed: gone, cut off, or its last line written.
bool CUnixSocketServer::Write(Client& client) {
    // A new batch is taken only once the last is fully sent. When TakeOutput says the client is
    // done, the batch it gave is still written before closing. A full socket keeps the rest in
    // pending for the next round, and other send errors drop the client.
    if (client.pending.empty() && !client.bClosing) {
        client.bClosing = !client.pClient->TakeOutput(client.pending);
    }
    while (!client.pending.empty()) {
        const ssize_t nSent =
            send(client.fd, client.pending.data(), client.pending.size(), MSG_NOSIGNAL);
        if (nSent < 0) {
            return errno == EAGAIN || errno == EINTR;
        }
        client.pending.erase(0, static_cast<std::size_t>(nSent));
    }
    return !client.bClosing;
}

// At the end: the bye and whatever waited before it, within a short time, then closed.
void CUnixSocketServer::FlushAndClose(Client& client) {
    // One last take, then each poll waits up to 500 ms for room, so a client that takes nothing
    // for that long ends its flush.
    client.pClient->TakeOutput(client.pending);
    while (!client.pending.empty()) {
        pollfd fd{client.fd, POLLOUT, 0};
        if (poll(&fd, 1, kFlushMilliseconds) <= 0) {
            break;
        }
        const ssize_t nSent =
            send(client.fd, client.pending.data(), client.pending.size(), MSG_NOSIGNAL);
        if (nSent <= 0 && errno != EAGAIN && errno != EINTR) {
            break;
        }
        // max with 0 keeps a -1 from an EAGAIN or EINTR send from erasing anything.
        client.pending.erase(0, static_cast<std::size_t>(std::max<ssize_t>(nSent, 0)));
    }
    m_hub.Detach(client.pClient);
    close(client.fd);
}

// A socket that refuses the connection is skipped; one that accepts is listed even if its hello
// never comes, with an empty dongle path. The hello is read until its first line end, end of
// stream, or 1 s without data.
std::vector<ListedInstance> ListUnixControlInstances() {
    std::vector<ListedInstance> instances;
    std::string folder;
    std::string error;
    if (!ControlSocketFolder(folder, error)) {
        return instances;
    }
    DIR* pDir = opendir(folder.c_str());
    if (pDir == nullptr) {
        return instances;
    }
    while (const dirent* pEntry = readdir(pDir)) {
        const std::string name = pEntry->d_name;
        if (!name.ends_with(".sock")) {
            continue;
        }
        const std::string path = folder + "/" + name;
        const int fd = ConnectTo(path);
        if (fd < 0) {
            continue;  // left by a Sonvik that died
        }
        std::string hello;
        char buffer[4096];
        pollfd wait{fd, POLLIN, 0};
        while (hello.find('\n') == std::string::npos && poll(&wait, 1, kHelloMilliseconds) > 0) {
            const ssize_t nRead = recv(fd, buffer, sizeof buffer, 0);
            if (nRead <= 0) {
                break;
            }
            hello.append(buffer, static_cast<std::size_t>(nRead));
        }
        close(fd);
        instances.push_back({path, HelloDonglePath(hello.substr(0, hello.find('\n')))});
    }
    closedir(pDir);
    return instances;
}

}  // namespace sonvik
