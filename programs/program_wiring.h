#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "control/control_endpoint.h"
#include "control/control_hub.h"
#include "panel/control_panel.h"
#include "protocol/report_trace.h"
#include "session/program_start.h"
#include "session/sonvik_app.h"
#include "session/trace_files.h"

namespace sonvik {

// Standard input handed over in pieces from Start until Stop; an empty piece is its end.
class IInputReader {
  public:
    using TextHandler = std::function<void(std::string_view)>;
    virtual ~IInputReader() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
};

// What a platform's program lends the wiring: its transport, its panel, its standard streams
// and its signals.
class IProgramHost {
  public:
    using LineWriter = std::function<void(std::string_view)>;
    using StopGuard = std::shared_ptr<void>;

    virtual ~IProgramHost() = default;
    // hidraw or hid.dll; used unless the simulated dongle is asked for.
    virtual ITransport& PlatformTransport() = 0;
    // A new panel object for one modal run.
    virtual std::unique_ptr<CControlPanel> MakePanel() = 0;
    virtual std::unique_ptr<IInputReader> ReadStandardInput(IInputReader::TextHandler onText) = 0;
    // Whole lines, from any thread: results and console answers, and errors.
    virtual LineWriter StandardOutput() = 0;
    virtual LineWriter StandardError() = 0;
    // Until the guard goes, the platform's stop signals (SIGTERM, SIGINT) call stop; none where
    // the platform has none.
    virtual StopGuard StopOnSignals(std::function<void()> stop) = 0;
    // A trace file opened for appending as --trace opens it, or nullptr with the reason.
    virtual std::FILE* OpenTraceFile(const std::string& path, bool bBinary,
                                     std::string& reason) = 0;
    // Whether the window's log was hidden at the last close, where the program keeps settings
    // already (nothing where it keeps none), and the choice kept there.
    virtual std::optional<bool> LoadLogHidden() = 0;
    virtual void SaveLogHidden(bool bHidden) = 0;
    // The control protocol's local endpoint serving the hub (path empty: the default one), or
    // nullptr with the reason.
    virtual std::unique_ptr<IControlServer> ServeControl(CControlHub& hub, const std::string& path,
                                                         std::string& error) = 0;
    // This user's running Sonviks that answer on their endpoints.
    virtual std::vector<ListedInstance> ListControlInstances() = 0;
};

// The program once its options are read and its trace opened, the same on every platform: the
// listing, the modal run with the console, or the scenario runs.
class CProgramWiring {
  public:
    CProgramWiring(IProgramHost& host, ProgramStart start);
    CProgramWiring(const CProgramWiring&) = delete;
    CProgramWiring& operator=(const CProgramWiring&) = delete;

    // The exit status. The traces are opened; the wiring starts them with the options.
    int Run(CTraceFiles& traces, std::span<const std::string_view> args);

  private:
    int ListDongles();
    int ConvertTrace();
    int RunPanel(CTraceFiles& traces, std::span<const std::string_view> args);
    int RunScenarios(IReportTrace* pTrace);
    // A panel for one run, naming the dongle chosen with --device.
    std::unique_ptr<CControlPanel> MakePanel();

    IProgramHost& m_host;
    ProgramStart m_start;
    // The dongle outlives the application object, whose destructor closes it through its
    // transport.
    std::optional<CDongleChoice> m_dongle;
    CSonvikApp m_app;
};

}  // namespace sonvik
