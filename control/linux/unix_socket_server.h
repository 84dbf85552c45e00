#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "control/control_endpoint.h"
#include "control/control_hub.h"
#include "session/program_start.h"

namespace sonvik {

// The control protocol on a Unix socket, mode 0600, in a folder only the user may enter
// ($XDG_RUNTIME_DIR/sonvik, else /tmp/sonvik-UID, mode 0700), named after the process, or at a
// path given. A peer of another user is refused even where the file's mode would let it in.
// One thread serves every client without ever blocking on one.
class CUnixSocketServer final : public IControlServer {
  public:
    // nullptr with the reason when the socket cannot be made. An empty path: the default one.
    static std::unique_ptr<CUnixSocketServer> Listen(CControlHub& hub, const std::string& path,
                                                     std::string& error);
    ~CUnixSocketServer() override;
    CUnixSocketServer(const CUnixSocketServer&) = delete;
    CUnixSocketServer& operator=(const CUnixSocketServer&) = delete;

    void Start() override;
    std::string Endpoint() const override { return m_path; }

  private:
    struct Client;
    CUnixSocketServer(CControlHub& hub, int fdListen, int fdWake, std::string path);
    void Serve();
    void Accept();
    bool Read(Client& client);
    bool Write(Client& client);
    void FlushAndClose(Client& client);

    CControlHub& m_hub;
    int m_fdListen;
    int m_fdWake;  // an eventfd: a client has output, or the server is to stop
    std::string m_path;
    std::atomic<bool> m_bStop{false};
    std::vector<std::unique_ptr<Client>> m_clients;  // the serving thread's own
    std::thread m_thread;
};

// The folder that holds this user's endpoints, made private if it is not there; false with the
// reason when it is there but not this user's alone.
bool ControlSocketFolder(std::string& folder, std::string& error);

// The running instances of this user: each socket in the folder that answers with a hello.
std::vector<ListedInstance> ListUnixControlInstances();

}  // namespace sonvik
