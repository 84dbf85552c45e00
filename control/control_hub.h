#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"
#include "control/control_client.h"
#include "panel/console_panel.h"
#include "poll/request_actions.h"
#include "protocol/report_trace.h"

namespace sonvik {

class CSimulatedDongle;

// Runs a scenario file over the open window for the protocol's run command.
class IControlRunner {
  public:
    // Told once, from the run's thread: the exit status (0 passed, 1 failed, 2 invalid) and the
    // verdict line, or the reason the file could not run.
    using Ended = std::function<void(int nExit, const std::string& verdict)>;
    virtual ~IControlRunner() = default;
    // Empty when the run started; else why not (a run already going).
    virtual std::string RunScenario(const std::string& path, Ended onEnded) = 0;
};

// The control protocol's clients and what they hear: every report, note and field as it
// happens, fanned out to each client's bounded outbox, and each request carried out on the
// panel and the simulated dongle as the console would carry it out.
class CControlHub final : public IReportTrace, public IDongleListener {
  public:
    struct Parts {
        IConsolePanel& panel;
        CSimulatedDongle* pSimulated;  // null: the unit's commands answer an error
        IControlRunner* pRunner;       // null: run answers an error
        std::string version;
    };

    explicit CControlHub(Parts parts);
    ~CControlHub() override;
    CControlHub(const CControlHub&) = delete;
    CControlHub& operator=(const CControlHub&) = delete;

    // A new client, greeted with hello; wake is called whenever it has output waiting.
    std::shared_ptr<CControlClient> Attach(CControlClient::Wake wake);
    void Detach(const std::shared_ptr<CControlClient>& pClient);
    // Input from the client, in pieces of any size.
    void HandleInput(const std::shared_ptr<CControlClient>& pClient, std::string_view piece);
    void HandleLine(const std::shared_ptr<CControlClient>& pClient, std::string_view line);
    // bye to every client; nothing more is sent.
    void Close();
    std::size_t ClientCount() const;

    // What the panel's fields are given; a change goes out as a panel event.
    void OnFieldShown(int nId, const WideText& text);

    void OnOutputReport(const DongleReport& report, bool bSent) override;
    void OnInputReport(const DongleReport& report) override;
    void OnNote(std::string_view text) override;
    void OnDongleFound(const DongleListing& dongle) override;
    void OnDongleGivenUp() override;

  private:
    void Publish(ControlEventKind kind, const std::function<std::string()>& format);
    bool AnyoneWants(ControlEventKind kind) const;
    void Execute(const std::shared_ptr<CControlClient>& pClient, const ControlRequest& request);
    void Run(const std::shared_ptr<CControlClient>& pClient, const ControlRequest& request);
    std::string PanelMembers();

    Parts m_parts;
    CConsole m_console;
    std::mutex m_executeMutex;  // one request at a time, whichever client sent it
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<CControlClient>> m_clients;  // guarded by m_mutex
    std::map<int, WideText> m_fields;                        // guarded: the last text of each
    std::optional<DongleListing> m_dongle;                   // guarded
    bool m_bClosed = false;                                  // guarded
};

// Seconds since the program started, as the traces count them.
double ControlEventSeconds();

}  // namespace sonvik
