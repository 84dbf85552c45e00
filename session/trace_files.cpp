/*
 * Opens the trace files the options name, each with the writer its file name asks for, and feeds
 * them all through one fan-out along with any live traces such as the window's log. The order is
 * Open, then AddLive, then Start, which installs the program trace with its start note.
 * StartRecording and StopRecording add and take away one more file during the run, End writes the
 * end notes, and Close closes the files. Every writer counts time from kProgramStart, which is
 * taken when the statics are set up.
 */
#include "session/trace_files.h"

#include "common/file_io.h"
#include "session/pcapng_blocks.h"
#include "session/pcapng_trace_writer.h"

namespace sonvik {

namespace {

const ProgramClock::time_point kProgramStart = ProgramClock::now();

// A pcapng trace is appended as a section of its own, which a file already pcapng (or empty, or
// none yet) takes; anything else would be a file that no reader opens.
bool AppendsAsPcapng(const std::string& path) {
    // True when no start could be read, when the file is empty, or when it begins with
    // kPcapngFileStart.
    const std::optional<std::string> start = ReadFileStart(path, kPcapngFileStart.size());
    return !start || start->empty() || *start == kPcapngFileStart;
}

}  // namespace

ProgramClock::time_point ProgramStartTime() {
    return kProgramStart;
}

std::string TraceInterfaceName(const CommandLine& options, UsbIds ids) {
    char szIds[32];
    std::snprintf(szIds, sizeof szIds, "dongle %04x:%04x", static_cast<unsigned>(ids.nVendorId),
                  static_cast<unsigned>(ids.nProductId));
    std::string name = szIds;
    if (options.device) {
        name.append(" ").append(*options.device);
    }
    if (options.bSimulate) {
        name.append(" (simulated)");
    }
    return name;
}

CTraceFiles::~CTraceFiles() {
    // End runs before Close, so the end notes reach the files before they are closed.
    End();
    Close();
}

std::optional<CTraceFiles::TraceFile> CTraceFiles::OpenTraceFile(const std::string& path,
                                                                 const std::string& interfaceName,
                                                                 const OpenFile& openFile,
                                                                 const SayFailure& sayFailure,
                                                                 std::string& error) {
    const bool bPcapng = IsPcapngTraceName(path);
    // The check comes before opening, so a text file given a .pcapng name is refused and never
    // appended to.
    if (bPcapng && !AppendsAsPcapng(path)) {
        error = "the trace file '" + EscapeUnprintable(path) +
                "' is not pcapng: a pcapng trace appended to it would not open in Wireshark; "
                "name another";
        return std::nullopt;
    }
    std::FILE* pFile = openFile(path, bPcapng, error);
    if (pFile == nullptr) {
        return std::nullopt;
    }
    // The writer keeps this handler after the call returns, so the handler holds its own copies of
    // the path and sayFailure.
    auto onFailure = [sayFailure, path](std::string_view reason) { sayFailure(path, reason); };
    std::unique_ptr<ITraceFileWriter> pWriter;
    if (bPcapng) {
        pWriter =
            std::make_unique<CPcapngTraceWriter>(pFile, kProgramStart, interfaceName, onFailure);
    } else {
        pWriter = std::make_unique<CTraceWriter>(pFile, kProgramStart, onFailure);
    }
    return TraceFile{path, pFile, std::move(pWriter)};
}

bool CTraceFiles::CloseFile(TraceFile& file) {
    // This is read before fclose. The result is false when any write failed or the closing failed,
    // and stdout is never closed.
    const bool bWritten = !file.pWriter->HasFailed();
    return (file.pFile == stdout || std::fclose(file.pFile) == 0) && bWritten;
}

bool CTraceFiles::Open(const CommandLine& options, UsbIds ids, const OpenFile& openFile,
                       const SayFailure& sayFailure, std::string& error) {
    m_interfaceName = TraceInterfaceName(options, ids);
    // The text trace opens before the pcapng one. When one fails, Close closes those already
    // opened.
    for (const auto* pPath : {&options.traceFile, &options.pcapngTraceFile}) {
        if (!*pPath) {
            continue;
        }
        auto file = OpenTraceFile(**pPath, m_interfaceName, openFile, sayFailure, error);
        if (!file) {
            Close();
            return false;
        }
        m_fanOut.Add(*file->pWriter);
        m_files.push_back(std::move(*file));
    }
    return true;
}

IReportTrace* CTraceFiles::Trace() {
    // Only the files opened by Open and the live traces count here; a recording alone makes no
    // trace.
    return m_files.empty() && m_nLive == 0 ? nullptr : &m_fanOut;
}

void CTraceFiles::AddLive(IReportTrace& trace) {
    m_fanOut.Add(trace);
    ++m_nLive;
}

void CTraceFiles::RemoveLive(IReportTrace& trace) {
    m_fanOut.Remove(trace);
    --m_nLive;
}

void CTraceFiles::Start(std::span<const std::string_view> args) {
    // The arguments are kept as owned strings so that StartNote can rebuild the note later.
    m_args.assign(args.begin(), args.end());
    if (IReportTrace* pTrace = Trace()) {
        // With no trace, no program trace is installed and no start note is written.
        m_programTrace.emplace(*pTrace, kProgramStart, args);
    }
}

void CTraceFiles::End() {
    StopRecording();
    m_programTrace.reset();
}

bool CTraceFiles::StartRecording(const std::string& path, const OpenFile& openFile,
                                 const SayFailure& sayFailure, std::string& error) {
    if (m_recording) {
        error = "a trace is already being recorded to " + m_recording->path;
        return false;
    }
    auto file = OpenTraceFile(path, m_interfaceName, openFile, sayFailure, error);
    if (!file) {
        return false;
    }
    // The start note goes to this file alone before it joins the fan-out, so the other traces get
    // no second start note.
    file->pWriter->OnNote(StartNote());
    m_fanOut.Add(*file->pWriter);
    m_recording = std::move(file);
    return true;
}

bool CTraceFiles::StopRecording() {
    if (!m_recording) {
        // Having nothing to record counts as a whole file.
        return true;
    }
    m_fanOut.Remove(*m_recording->pWriter);  // no event reaches it after the end note
    // This is written to the recording file alone, now that it is out of the fan-out.
    m_recording->pWriter->OnNote("end");
    const bool bWhole = CloseFile(*m_recording);
    m_recording.reset();
    return bWhole;
}

std::optional<std::string> CTraceFiles::RecordingPath() const {
    return m_recording ? std::optional(m_recording->path) : std::nullopt;
}

std::string CTraceFiles::StartNote() const {
    const std::vector<std::string_view> args(m_args.begin(), m_args.end());
    return StartNoteText(kProgramStart, args);
}

bool CTraceFiles::Close() {
    bool bWhole = StopRecording();
    for (TraceFile& file : m_files) {
        m_fanOut.Remove(*file.pWriter);
        // CloseFile comes first in the expression, so each file is still closed after an earlier
        // one failed.
        bWhole = CloseFile(file) && bWhole;
    }
    m_files.clear();
    return bWhole;
}

}  // namespace sonvik
