#include "programs/linux/linux_host.h"

#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "common/file_io.h"
#include "control/linux/unix_socket_server.h"
#include "programs/linux/program_options.h"
#include "session/program_start.h"

#include "panel/qt/sonvik_dlg.h"
#include "programs/linux/close_on_signals.h"

namespace sonvik {

std::unique_ptr<CControlPanel> CLinuxHost::MakePanel() {
    return std::make_unique<qt::CSonvikDlg>();
}

std::unique_ptr<IInputReader> CLinuxHost::ReadStandardInput(IInputReader::TextHandler onText) {
    return std::make_unique<CConsoleReader>(STDIN_FILENO, std::move(onText));
}

std::unique_ptr<IControlServer> CLinuxHost::ServeControl(CControlHub& hub, const std::string& path,
                                                         std::string& error) {
    return CUnixSocketServer::Listen(hub, path, error);
}

std::vector<ListedInstance> CLinuxHost::ListControlInstances() {
    return ListUnixControlInstances();
}

IProgramHost::StopGuard CLinuxHost::StopOnSignals(std::function<void()> stop) {
    return std::make_shared<CCloseOnSignals>(std::move(stop));
}

std::FILE* OpenLinuxTraceFile(const std::string& path, bool /*bBinary: the same here*/,
                              std::string& reason) {
    if (path == "-") {
        return stdout;
    }
    std::FILE* pFile = std::fopen(path.c_str(), "a");
    if (pFile == nullptr) {
        reason =
            "cannot open the trace file '" + EscapeUnprintable(path) + "': " + std::strerror(errno);
        return nullptr;
    }
    // One writer at a time: two instances' lines, each clock from 0, could not be told apart.
    // The lock goes with the file when it is closed, or with the process.
    if (::flock(::fileno(pFile), LOCK_EX | LOCK_NB) != 0) {
        reason = "the trace file '" + EscapeUnprintable(path) +
                 "' is being written by another Sonvik; name another";
        std::fclose(pFile);
        return nullptr;
    }
    return pFile;
}

std::FILE* CLinuxHost::OpenTraceFile(const std::string& path, bool bBinary, std::string& reason) {
    return OpenLinuxTraceFile(path, bBinary, reason);
}

// Kept only where the program has its configuration folder already: it makes none of its own.
std::optional<std::string> WindowSettingsPath() {
    const std::filesystem::path config = ConfigFilePath();
    std::error_code error;
    if (!std::filesystem::is_directory(config.parent_path(), error)) {
        return std::nullopt;
    }
    return (config.parent_path() / "window").string();
}

std::optional<bool> CLinuxHost::LoadLogHidden() {
    const auto path = WindowSettingsPath();
    return path ? ReadWindowSettingsFile(*path) : std::nullopt;
}

void CLinuxHost::SaveLogHidden(bool bHidden) {
    if (const auto path = WindowSettingsPath()) {
        std::string error;
        WriteWholeFile(*path, WindowSettingsText(bHidden), error);  // a choice not kept is no fault
    }
}

}  // namespace sonvik
