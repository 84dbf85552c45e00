#pragma once

#include <windows.h>

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "control/control_endpoint.h"
#include "control/control_hub.h"
#include "session/program_start.h"

namespace sonvik {

// The control protocol on a named pipe (\\.\pipe\sonvik-PID, or a name given) whose security
// descriptor admits only the user who started the program, remote clients rejected. Each client
// is served by a thread of its own with overlapped reads and writes, so that one that stops
// reading waits for nobody.
class CNamedPipeServer final : public IControlServer {
  public:
    static std::unique_ptr<CNamedPipeServer> Listen(CControlHub& hub, const std::string& name,
                                                    std::string& error);
    ~CNamedPipeServer() override;
    CNamedPipeServer(const CNamedPipeServer&) = delete;
    CNamedPipeServer& operator=(const CNamedPipeServer&) = delete;

    void Start() override;
    std::string Endpoint() const override { return m_name; }

  private:
    struct Client;
    CNamedPipeServer(CControlHub& hub, std::string name, HANDLE hFirstPipe);
    void Accept();
    void Serve(Client& client);

    CControlHub& m_hub;
    std::string m_name;
    HANDLE m_hPipe;  // the instance waiting for the next client
    HANDLE m_hStop;  // manual-reset: every thread ends
    std::mutex m_mutex;
    std::vector<std::unique_ptr<Client>> m_clients;  // guarded by m_mutex
    std::thread m_acceptThread;
};

// The pipe's full name for a name given on the command line (empty: the default one).
std::string ControlPipeName(const std::string& given);

// This user's running Sonviks with a pipe: each answers with a hello.
std::vector<ListedInstance> ListPipeControlInstances();

}  // namespace sonvik
