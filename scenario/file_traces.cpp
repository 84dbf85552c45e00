/*
 * Writes one scenario file's own traces to a text trace file and a pcapng file in a chosen folder.
 * Both writers are registered in one fan-out. Open creates both writers with the same start time
 * and writes a start note naming the scenario. Each report or note is then passed first to the
 * program's trace, if any, and then to both files. Close writes the end note, closes the files and
 * reports whether any write or close failed. The destructor calls Close, so files left open are
 * still finished.
 */
#include "scenario/file_traces.h"

#include <filesystem>

#include "common/file_io.h"
#include "scenario/scenario_run.h"
#include "session/pcapng_trace_writer.h"

namespace sonvik {

namespace {

namespace fs = std::filesystem;

fs::path PathOf(const std::string& utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace

std::string TraceFileStem(const std::string& scenarioPath, std::set<std::string>& used) {
    // An empty stem becomes "scenario".
    std::string stem = Utf8Of(PathOf(scenarioPath).stem());
    if (stem.empty()) {
        stem = "scenario";
    }
    std::string name = stem;
    // With "run" already used, the second file gets "run-2" and a third "run-3". The chosen name
    // is added to used.
    for (int n = 2; !used.insert(name).second; ++n) {
        name = stem + "-" + std::to_string(n);
    }
    return name;
}

bool CanWriteTraceFolder(const std::string& folder, std::string& error) {
    std::error_code code;
    // Creates the folder and any missing parents; an existing folder is not an error.
    fs::create_directories(PathOf(folder), code);
    if (code) {
        error = code.message();
        return false;
    }
    // The folder is probed by checking that a file named sonvik.trace can be written in it.
    return CanWriteFile(Utf8Of(PathOf(folder) / "sonvik.trace"), error);
}

CFileTraces::~CFileTraces() {
    Close();
}

bool CFileTraces::Open(const std::string& folder, const std::string& stem,
                       const std::string& scenarioPath, std::string_view interfaceName,
                       const SayFailure& sayFailure, std::string& error) {
    const auto start = ProgramClock::now();
    // The text trace is opened first. If the pcapng file then fails to open, the text writer stays
    // registered, and Close or the destructor still ends and closes it.
    for (const bool bPcapng : {false, true}) {
        const fs::path path = PathOf(folder) / PathOf(stem + (bPcapng ? ".pcapng" : ".trace"));
        std::error_code ignored;
        const std::string shown = Utf8Of(fs::absolute(path, ignored));
#ifdef _WIN32
        // The path's wide form reaches _wfopen so non-ASCII names open on Windows. The text trace
        // uses text mode and the pcapng file binary mode.
        std::FILE* pFile = _wfopen(path.c_str(), bPcapng ? L"wb" : L"w");
#else
        std::FILE* pFile = std::fopen(path.c_str(), "w");
#endif
        if (pFile == nullptr) {
            error = EscapeUnprintable(shown) + ": the trace cannot be written";
            return false;
        }
        // The copy of sayFailure and the shown path stays valid for the writer after Open returns.
        auto onFailure = [sayFailure, shown](std::string_view reason) {
            sayFailure(shown, reason);
        };
        std::unique_ptr<ITraceFileWriter> pWriter;
        if (bPcapng) {
            pWriter = std::make_unique<CPcapngTraceWriter>(pFile, start, interfaceName, onFailure);
        } else {
            pWriter = std::make_unique<CTraceWriter>(pFile, start, onFailure);
        }
        // The fan-out holds a reference to the writer object. Moving the unique_ptr into m_writers
        // does not move that object, so the reference stays valid.
        m_fanOut.Add(*pWriter);
        m_files.push_back(pFile);
        m_writers.push_back(std::move(pWriter));
        m_paths.push_back(shown);
    }
    const std::string_view args[] = {"--run", scenarioPath};
    // The start note is written after both files are registered, so each file begins with it.
    m_fanOut.OnNote(StartNoteText(start, args));
    return true;
}

bool CFileTraces::Close() {
    if (m_files.empty()) {
        // Nothing is open: a repeated Close, or the destructor after Close, does nothing and
        // reports success.
        return true;
    }
    m_fanOut.OnNote("end");
    bool bWhole = true;
    for (std::size_t i = 0; i < m_files.size(); ++i) {
        bWhole &= !m_writers[i]->HasFailed();
        // &= does not short-circuit, so every file is closed even after an earlier failure.
        bWhole &= std::fclose(m_files[i]) == 0;
    }
    // m_paths is not cleared, so Paths still lists the files after they are closed.
    m_fanOut.Clear();
    m_files.clear();
    m_writers.clear();
    return bWhole;
}

void CFileTraces::OnOutputReport(const DongleReport& report, bool bSent) {
    if (m_pProgramTrace != nullptr) {
        // The program's trace hears each report before the files do.
        m_pProgramTrace->OnOutputReport(report, bSent);
    }
    m_fanOut.OnOutputReport(report, bSent);
}

void CFileTraces::OnInputReport(const DongleReport& report) {
    if (m_pProgramTrace != nullptr) {
        m_pProgramTrace->OnInputReport(report);
    }
    m_fanOut.OnInputReport(report);
}

void CFileTraces::OnNote(std::string_view text) {
    if (m_pProgramTrace != nullptr) {
        m_pProgramTrace->OnNote(text);
    }
    m_fanOut.OnNote(text);
}

}  // namespace sonvik
