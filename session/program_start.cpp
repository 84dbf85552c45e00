/*
 * Decides from the arguments whether the program runs, and if not, with which exit code and
 * message. ReadProgramStart parses the command line, rejects options the platform cannot honour,
 * answers --help and --version, refuses a file both read and written, reads the configuration and
 * picks the USB IDs, in that order; only a start that passes every step has bRun set. The rest
 * builds the help and version text, reads the configuration file, picks a simulated or platform
 * dongle, lists dongles with the instances holding them, and resets a CSonvikApp for a transport.
 */
#include "session/program_start.h"

#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/file_io.h"

#ifndef SONVIK_DEFAULT_VENDOR_ID
#error "the build sets SONVIK_DEFAULT_VENDOR_ID"
#endif
#ifndef SONVIK_VERSION
#error "the build sets SONVIK_VERSION"
#endif

namespace sonvik {

namespace {

// An error names what the user gave, which may hold any bytes: they are shown escaped.
ProgramStart Stop(int nExitCode, std::string message) {
    ProgramStart start;
    start.nExitCode = nExitCode;
    // Only a nonzero code is an error; the help and version text, given with 0, are the program's
    // own and go out unescaped.
    start.bError = nExitCode != 0;
    start.message = start.bError ? EscapeUnprintable(message) : std::move(message);
    return start;
}

// A file the run reads that it would also write: a typo such as --junit a.txt --run a.txt would
// replace the scenario file, or --convert t.trace t.trace the trace, with no way back.
std::string ReadAndWritten(const CommandLine& options) {
    // Read are every --run file and the first --convert name; written are every named output
    // except "-" (standard output) and the second --convert name.
    std::vector<std::pair<std::string_view, const std::string*>> read;
    for (const std::string& file : options.runFiles) {
        read.emplace_back("--run", &file);
    }
    if (!options.convertFiles.empty()) {
        read.emplace_back("--convert", &options.convertFiles.front());
    }
    const std::pair<std::string_view, const std::optional<std::string>*> written[] = {
        {"--trace", &options.traceFile},
        {"--trace", &options.pcapngTraceFile},
        {"--junit", &options.junitFile},
        {"--record", &options.recordFile},
    };
    std::vector<std::pair<std::string_view, const std::string*>> writes;
    for (const auto& [name, pFile] : written) {
        if (*pFile && **pFile != "-") {
            writes.emplace_back(name, &**pFile);
        }
    }
    // Only a complete --convert pair has an output to check.
    if (options.convertFiles.size() == 2) {
        writes.emplace_back("--convert", &options.convertFiles.back());
    }
    for (const auto& [readName, pRead] : read) {
        for (const auto& [writeName, pWritten] : writes) {
            // The first clash found is reported: --junit a.txt --run a.txt gives "a.txt: read as
            // --run and written as --junit; name another".
            if (IsSameFile(*pRead, *pWritten)) {
                return *pWritten + ": read as " + std::string(readName) + " and written as " +
                       std::string(writeName) + "; name another";
            }
        }
    }
    return {};
}

}  // namespace

UsbIds DefaultUsbIds() {
    return {SONVIK_DEFAULT_VENDOR_ID, kDefaultProductId};
}

ProgramStart ReadProgramStart(std::span<const std::string_view> args,
                              const ProgramPlatform& platform, const ConfigReader& readConfig) {
    ProgramStart start;
    std::string error;
    if (!ParseCommandLine(args, start.options, error)) {
        return Stop(kUsageError, error);
    }
    // These platform checks come before --help, so --help --debug where there is no standard error
    // is still a usage error.
    if (!platform.bHasStandardError && start.options.bDebug) {
        return Stop(kUsageError,
                    "--debug is for the Linux program; on Windows the diagnostic lines go to the "
                    "debugger output");
    }
    if (!platform.bHasStandardError && start.options.traceFile == "-") {
        return Stop(kUsageError, "--trace -: there is no standard output here; name a file");
    }
    if (start.options.bHelp) {
        return Stop(0, HelpText(platform));
    }
    if (start.options.bVersion) {
        return Stop(0, VersionText());
    }
    // The clash check runs after --help and --version, so those answer even with clashing names,
    // and before the configuration is read.
    if (error = ReadAndWritten(start.options); !error.empty()) {
        return Stop(kUsageError, error);
    }
    ConfigFile config;
    // An empty reader skips the configuration, leaving config with no IDs.
    if (readConfig && !readConfig(start.options, config, error)) {
        return Stop(kUsageError, error);
    }
    // Each ID is chosen on its own: the command line, then the configuration file, then the
    // defaults.
    start.ids = ChooseUsbIds(start.options, config, DefaultUsbIds());
    start.bRun = true;
    return start;
}

std::string HelpText(const ProgramPlatform& platform) {
    const UsbIds defaults = DefaultUsbIds();
    return "Usage: " + std::string(platform.programName) +
           " [OPTION]...\n"
           "Sonvik plays the telephone behind a USB Bluetooth hands-free dongle.\n\n" +
           OptionsHelp(platform.bHasStandardError, defaults.nVendorId, defaults.nProductId) + "\n" +
           platform.configHelp;
}

std::string ProgramVersion() {
    return SONVIK_VERSION;
}

std::string VersionText() {
    return "sonvik " SONVIK_VERSION "\n";
}

bool ReadConfigFile(const std::string& path, ConfigFile& config, std::string& error) {
    std::string text;
    // A missing file is not an error, since the configuration is optional; a read failure is
    // prefixed with the path.
    switch (ReadRegularFile(path, kMaxConfigFileSize, text, error)) {
        case ReadResult::Missing:
            return true;
        case ReadResult::Failed:
            error = path + ": " + error;
            return false;
        case ReadResult::Read:
            break;
    }
    // A leading byte order mark is dropped before parsing.
    if (!ParseConfigText(SkipByteOrderMark(text), config, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

CDongleChoice::CDongleChoice(bool bSimulate, UsbIds ids, ITransport& platformTransport,
                             std::chrono::milliseconds readWait)
    : m_platform(platformTransport) {
    // Without bSimulate no simulated dongle is made and m_pSimulated stays empty.
    if (bSimulate) {
        CSimulatedDongle::Options simulated;
        simulated.nVendorId = ids.nVendorId;
        simulated.nProductId = ids.nProductId;
        simulated.readWait = readWait;
        m_pSimulated = std::make_unique<CSimulatedDongle>(simulated);
    }
}

std::string DongleListText(ITransport& transport, UsbIds ids,
                           const std::vector<ListedInstance>& instances) {
    std::string text;
    // Marks each instance shown beside a listed dongle, so that the rest can be listed after the
    // dongles.
    std::vector<bool> bShown(instances.size(), false);
    for (const DongleListing& dongle : transport.ListDongles(ids.nVendorId, ids.nProductId)) {
        char szIds[32];
        // Four hex digits each, zero-padded: vendor 0x1234 and product 0x5 give "1234:0005".
        std::snprintf(szIds, sizeof szIds, "%04x:%04x", static_cast<unsigned>(dongle.nVendorId),
                      static_cast<unsigned>(dongle.nProductId));
        text.append(ShowListedPath(dongle.path)).append(" ").append(szIds);
        text.append(" \"").append(EscapeUnprintable(dongle.productName)).append("\"");
        text.append(" ").append(DescribeDongleIdentity(dongle));
        text.append(dongle.bClaimed ? " held" : " free");
        // The Sonvik that holds it, for a harness to attach to.
        for (std::size_t i = 0; i < instances.size(); ++i) {
            // An instance with no dongle has an empty path, and the check keeps it from matching
            // any dongle.
            if (!instances[i].donglePath.empty() && instances[i].donglePath == dongle.path) {
                text.append(" control ").append(ShowListedPath(instances[i].endpoint));
                bShown[i] = true;
            }
        }
        text.append("\n");
    }
    for (std::size_t i = 0; i < instances.size(); ++i) {
        // Instances whose dongle was not listed, or which hold none, get a line of their own:
        // "control", the endpoint, then the dongle path or "no dongle".
        if (!bShown[i]) {
            text.append("control ").append(ShowListedPath(instances[i].endpoint)).append(" ");
            text.append(instances[i].donglePath.empty() ? std::string("no dongle")
                                                        : ShowListedPath(instances[i].donglePath));
            text.append("\n");
        }
    }
    return text;
}

void PrepareApp(CSonvikApp& app, ITransport& transport, UsbIds ids) {
    // Starts with no device open, the chosen IDs, the given transport and every counter and state
    // cleared, so the app keeps nothing from an earlier run.
    app.m_hDevice = kInvalidDeviceHandle;
    app.m_nVendorId = ids.nVendorId;
    app.m_nProductId = ids.nProductId;
    app.m_pTransport = &transport;
    app.m_nNameFailures = 0;
    app.m_nDongleState = NotReported;
    app.m_nAudioState = 0;
}

}  // namespace sonvik
