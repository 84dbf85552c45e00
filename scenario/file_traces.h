#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "session/trace_writer.h"

namespace sonvik {

// One scenario file's own traces, for --trace-dir: FOLDER/NAME.trace and FOLDER/NAME.pcapng,
// NAME the file's name without its extension (with -2, -3, ... when two files share it). Each
// starts with its own start note and holds that file's run alone; the program's trace, if any,
// hears everything too.
class CFileTraces : public IReportTrace {
  public:
    using SayFailure = std::function<void(const std::string& path, std::string_view reason)>;

    explicit CFileTraces(IReportTrace* pProgramTrace) : m_pProgramTrace(pProgramTrace) {}
    ~CFileTraces() override;
    CFileTraces(const CFileTraces&) = delete;
    CFileTraces& operator=(const CFileTraces&) = delete;

    // Opens both files (replacing what was there) and writes their start notes; false, with
    // the reason, when one cannot be opened.
    bool Open(const std::string& folder, const std::string& stem, const std::string& scenarioPath,
              std::string_view interfaceName, const SayFailure& sayFailure, std::string& error);
    // The end notes, and the files closed; false when a write or the closing failed.
    bool Close();
    // The files' paths, made absolute, for the JUnit file's attachments.
    const std::vector<std::string>& Paths() const { return m_paths; }

    void OnOutputReport(const DongleReport& report, bool bSent) override;
    void OnInputReport(const DongleReport& report) override;
    void OnNote(std::string_view text) override;

  private:
    IReportTrace* m_pProgramTrace;
    std::vector<std::FILE*> m_files;
    std::vector<std::unique_ptr<ITraceFileWriter>> m_writers;
    std::vector<std::string> m_paths;
    CTraceFanOut m_fanOut;
};

// The name a scenario file's traces take in the folder: its own name without the extension,
// made unique among those already used.
std::string TraceFileStem(const std::string& scenarioPath, std::set<std::string>& used);

}  // namespace sonvik
