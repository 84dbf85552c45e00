/*
 * Supplies the Windows parts of the program host: the Win32 dialog as the panel, the console
 * reader for standard input, trace files, the log-hidden setting in the registry and the
 * named-pipe control server. Each method hands its work to a helper declared elsewhere and adds
 * nothing of its own.
 */
#include "programs/windows/windows_host.h"

#include <share.h>

#include <cerrno>
#include <cstring>

#include "common/file_io.h"
#include "common/utf8_text.h"
#include "control/windows/named_pipe_server.h"
#include "panel/win32/sonvik_dlg.h"
#include "programs/windows/registry_ids.h"

namespace sonvik::win32 {

std::unique_ptr<CControlPanel> CWindowsHost::MakePanel() {
    return std::make_unique<CSonvikDlg>();
}

std::unique_ptr<IInputReader> CWindowsHost::ReadStandardInput(IInputReader::TextHandler onText) {
    return std::make_unique<CConsoleReader>(std::move(onText));
}

std::FILE* OpenWindowsTraceFile(const std::string& path, bool bBinary, std::string& reason) {
    // The UTF-8 path is widened so that _wfsopen can open names outside the ANSI code page.
    const WideText widePath = Utf8ToWide(path, path.size());
    // Mode "a" keeps the earlier lines, and "ab" adds no line-end translation; _SH_DENYWR lets
    // others read the file but stops them from opening it for writing.
    std::FILE* pFile = _wfsopen(reinterpret_cast<const wchar_t*>(widePath.c_str()),
                                bBinary ? L"ab" : L"a", _SH_DENYWR);
    if (pFile == nullptr) {
        // EACCES is taken to mean that another instance holds the file, and any other errno is
        // reported with its strerror text; reason is set only when the open fails.
        reason = errno == EACCES ? "The trace file '" + EscapeUnprintable(path) +
                                       "' is being written by another Sonvik; name another."
                                 : "Cannot open the trace file '" + EscapeUnprintable(path) +
                                       "': " + std::strerror(errno) + ".";
    }
    return pFile;
}

std::FILE* CWindowsHost::OpenTraceFile(const std::string& path, bool bBinary, std::string& reason) {
    return OpenWindowsTraceFile(path, bBinary, reason);
}

std::optional<bool> CWindowsHost::LoadLogHidden() {
    return ReadRegistryLogHidden();
}

void CWindowsHost::SaveLogHidden(bool bHidden) {
    WriteRegistryLogHidden(bHidden);
}

std::unique_ptr<IControlServer> CWindowsHost::ServeControl(CControlHub& hub,
                                                           const std::string& path,
                                                           std::string& error) {
    return CNamedPipeServer::Listen(hub, path, error);
}

std::vector<ListedInstance> CWindowsHost::ListControlInstances() {
    return ListPipeControlInstances();
}

}  // namespace sonvik::win32
