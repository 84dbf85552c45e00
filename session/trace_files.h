#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "session/command_line.h"
#include "session/trace_writer.h"

namespace sonvik {

// The trace files the options ask for: a text trace, a pcapng trace, or one of each. Each is
// opened through the platform (which refuses a file another Sonvik writes, and says why), given
// the writer of its format, and both are installed as one trace for the run.
class CTraceFiles {
  public:
    // The file opened for appending (as bytes, not text, when bBinary), or nullptr when it cannot
    // be (the platform has said why).
    using OpenFile = std::function<std::FILE*(const std::string& path, bool bBinary)>;
    // Told once per file whose write failed, with the system's reason.
    using SayFailure = std::function<void(const std::string& path, std::string_view reason)>;

    CTraceFiles() = default;
    ~CTraceFiles();
    CTraceFiles(const CTraceFiles&) = delete;
    CTraceFiles& operator=(const CTraceFiles&) = delete;

    // False when a file cannot be opened; the ones opened before it are closed again.
    bool Open(const CommandLine& options, UsbIds ids, const OpenFile& openFile,
              const SayFailure& sayFailure);
    // The trace for the run, nullptr with none.
    IReportTrace* Trace();
    // The start note, with the options; the trace is installed.
    void Start(std::span<const std::string_view> args);
    // The end note; the trace is taken away.
    void End();
    // Closes the files; false when a write or the closing failed.
    bool Close();

  private:
    struct TraceFile {
        std::string path;
        std::FILE* pFile;
        std::unique_ptr<ITraceFileWriter> pWriter;
    };
    std::vector<TraceFile> m_files;
    CTraceFanOut m_fanOut;
    std::optional<CProgramTrace> m_programTrace;
};

// The pcapng trace's name for its interface: the dongle it looks for.
std::string TraceInterfaceName(const CommandLine& options, UsbIds ids);

}  // namespace sonvik
