#include "session/trace_files.h"

#include "session/pcapng_trace_writer.h"

namespace sonvik {

namespace {

// Times in the traces count from the program's start.
const ProgramClock::time_point kProgramStart = ProgramClock::now();

}  // namespace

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
    End();
    Close();
}

bool CTraceFiles::Open(const CommandLine& options, UsbIds ids, const OpenFile& openFile,
                       const SayFailure& sayFailure) {
    for (const auto* pPath : {&options.traceFile, &options.pcapngTraceFile}) {
        if (!*pPath) {
            continue;
        }
        const std::string& path = **pPath;
        const bool bPcapng = pPath == &options.pcapngTraceFile;
        std::FILE* pFile = openFile(path, bPcapng);
        if (pFile == nullptr) {
            Close();
            return false;
        }
        auto onFailure = [sayFailure, path](std::string_view reason) { sayFailure(path, reason); };
        std::unique_ptr<ITraceFileWriter> pWriter;
        if (bPcapng) {
            pWriter = std::make_unique<CPcapngTraceWriter>(
                pFile, kProgramStart, TraceInterfaceName(options, ids), onFailure);
        } else {
            pWriter = std::make_unique<CTraceWriter>(pFile, kProgramStart, onFailure);
        }
        m_fanOut.Add(*pWriter);
        m_files.push_back({path, pFile, std::move(pWriter)});
    }
    return true;
}

IReportTrace* CTraceFiles::Trace() {
    return m_files.empty() ? nullptr : &m_fanOut;
}

void CTraceFiles::Start(std::span<const std::string_view> args) {
    if (IReportTrace* pTrace = Trace()) {
        m_programTrace.emplace(*pTrace, kProgramStart, args);
    }
}

void CTraceFiles::End() {
    m_programTrace.reset();
}

bool CTraceFiles::Close() {
    bool bWhole = true;
    for (TraceFile& file : m_files) {
        bWhole &= !file.pWriter->HasFailed();
        if (file.pFile != stdout && std::fclose(file.pFile) != 0) {
            bWhole = false;
        }
    }
    m_files.clear();
    m_fanOut.Clear();
    return bWhole;
}

}  // namespace sonvik
