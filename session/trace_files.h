#pragma once

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "session/command_line.h"
#include "session/trace_writer.h"

namespace sonvik {

// The trace files the options ask for: a text trace, a pcapng trace, or one of each. Each is
// opened through the platform (which refuses a file another Sonvik writes), given the writer of
// its format, and all are installed as one trace for the run, with the window's log beside them
// and a file the window records from the middle of the run.
class CTraceFiles {
  public:
    // The file opened for appending (as bytes, not text, when bBinary), or nullptr with the
    // reason, a whole sentence naming the file.
    using OpenFile =
        std::function<std::FILE*(const std::string& path, bool bBinary, std::string& reason)>;
    // Told once per file whose write failed, with the system's reason.
    using SayFailure = std::function<void(const std::string& path, std::string_view reason)>;

    CTraceFiles() = default;
    ~CTraceFiles();
    CTraceFiles(const CTraceFiles&) = delete;
    CTraceFiles& operator=(const CTraceFiles&) = delete;

    // False, with the reason, when a file cannot be opened; the ones opened before it are closed
    // again.
    bool Open(const CommandLine& options, UsbIds ids, const OpenFile& openFile,
              const SayFailure& sayFailure, std::string& error);
    // The trace for the run, nullptr with none.
    IReportTrace* Trace();
    // A trace that hears every event besides the files (the window's log): added before Start,
    // removed before it goes.
    void AddLive(IReportTrace& trace);
    void RemoveLive(IReportTrace& trace);
    // The start note, with the options; the trace is installed.
    void Start(std::span<const std::string_view> args);
    // The end note; the trace is taken away.
    void End();
    // Closes the files; false when a write or the closing failed.
    bool Close();

    // A trace file from now on, as --trace writes one (its own start note first), until
    // StopRecording or End. From the window's thread, after Start.
    bool StartRecording(const std::string& path, const OpenFile& openFile,
                        const SayFailure& sayFailure, std::string& error);
    // Its end note, and the file closed; false when a write or the closing failed.
    bool StopRecording();
    std::optional<std::string> RecordingPath() const;
    // The start note as the traces have it, and the pcapng traces' interface name.
    std::string StartNote() const;
    const std::string& InterfaceName() const { return m_interfaceName; }

  private:
    struct TraceFile {
        std::string path;
        std::FILE* pFile;
        std::unique_ptr<ITraceFileWriter> pWriter;
    };
    static std::optional<TraceFile> OpenTraceFile(const std::string& path,
                                                  const std::string& interfaceName,
                                                  const OpenFile& openFile,
                                                  const SayFailure& sayFailure, std::string& error);
    static bool CloseFile(TraceFile& file);

    std::vector<TraceFile> m_files;
    std::optional<TraceFile> m_recording;
    std::atomic<std::size_t> m_nLive{0};  // a scenario run from the window adds its own
    std::string m_interfaceName;
    std::vector<std::string> m_args;
    CTraceFanOut m_fanOut;
    std::optional<CProgramTrace> m_programTrace;
};

// The pcapng trace's name for its interface: the dongle it looks for.
std::string TraceInterfaceName(const CommandLine& options, UsbIds ids);

// Times in the traces count from the program's start.
ProgramClock::time_point ProgramStartTime();

}  // namespace sonvik
