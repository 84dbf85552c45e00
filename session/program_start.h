#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "hid/simulated/simulated_dongle.h"
#include "session/command_line.h"
#include "session/sonvik_app.h"

namespace sonvik {

// What a platform's program says of itself in the help text, and what it can do.
struct ProgramPlatform {
    std::string_view programName;    // "sonvik"
    bool bHasStandardError = false;  // --debug, and --trace - (Windows has the debugger)
    std::string configHelp;          // where else the IDs can be set, as whole lines
};

// Reads the platform's configuration of the IDs (a file, the registry) once the options are
// known; false with a one-line reason when it is unusable.
using ConfigReader =
    std::function<bool(const CommandLine& options, ConfigFile& config, std::string& error)>;

// The configuration file's IDs; a missing file is no configuration. A file that is not a
// regular file, cannot be read, is longer than kMaxConfigFileSize or has a line that cannot be
// understood is an error that names the file.
inline constexpr std::size_t kMaxConfigFileSize = 64 * 1024;
bool ReadConfigFile(const std::string& path, ConfigFile& config, std::string& error);

// What the command line and the configuration come to: run with these options and IDs, or stop
// at once with an exit status and a text for the user (help, version or an error).
struct ProgramStart {
    bool bRun = false;
    int nExitCode = 0;
    bool bError = false;
    std::string message;
    CommandLine options;
    UsbIds ids{};
};

inline constexpr int kUsageError = 2;

// The IDs looked for unless configured otherwise.
UsbIds DefaultUsbIds();

// The command line (after the program's name), then the configuration: the command line wins
// over the configuration, and the configuration over the defaults.
ProgramStart ReadProgramStart(std::span<const std::string_view> args,
                              const ProgramPlatform& platform, const ConfigReader& readConfig);

std::string HelpText(const ProgramPlatform& platform);
std::string VersionText();
std::string ProgramVersion();  // "0.1.0"

// The dongle a program runs against: the built-in simulated one when asked for, else the
// platform's transport. It outlives the application object, whose destructor closes the dongle
// through it.
class CDongleChoice {
  public:
    // readWait: how long the simulated dongle's reads wait; tests shorten it.
    CDongleChoice(bool bSimulate, UsbIds ids, ITransport& platformTransport,
                  std::chrono::milliseconds readWait = kInputReportWait);

    ITransport& Transport() { return m_pSimulated ? *m_pSimulated : m_platform; }
    CSimulatedDongle* Simulated() { return m_pSimulated.get(); }

  private:
    ITransport& m_platform;
    std::unique_ptr<CSimulatedDongle> m_pSimulated;
};

// The application object as the program starts it: the IDs, the transport, a fresh poll state.
void PrepareApp(CSonvikApp& app, ITransport& transport, UsbIds ids);

// --list: one line for each matching dongle present, nothing when there is none:
//   /dev/hidraw3 0a12:1004 "PELKO Dongle" serial 00A1B2 location 1-2.3 free
// A running Sonvik's control endpoint and the path of the dongle it holds (empty: none).
struct ListedInstance {
    std::string endpoint;
    std::string donglePath;
};
std::string DongleListText(ITransport& transport, UsbIds ids,
                           const std::vector<ListedInstance>& instances = {});

}  // namespace sonvik
