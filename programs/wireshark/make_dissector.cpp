// Writes the Wireshark dissector: the Lua template with the protocol's own name tables put in
// the place of its "-- @TABLES@" line, so that the dissector names every code as the trace does.
//   sonvik_make_dissector TEMPLATE OUTPUT
#include <cstdio>
#include <fstream>
#include <iostream>
#include <span>
#include <sstream>
#include <string>

#include "common/call_state.h"
#include "hid/dongle_recognition.h"
#include "protocol/dongle_event.h"
#include "protocol/dongle_report.h"

namespace {

using namespace sonvik;

// Writes one Lua table literal keyed by code, so entries 0 and 1 give "local t = { [0] = "A", [1]
// = "B", }", where the trailing comma is valid Lua.
void PutTable(std::ostream& out, const char* pszName, std::span<const CodeName> names) {
    out << "local " << pszName << " = {";
    for (const CodeName& entry : names) {
        out << " [" << entry.nValue << "] = \"" << entry.name << "\",";
    }
    out << " }\n";
}

std::string Tables() {
    std::ostringstream out;
    out << "-- Made from the protocol's name tables when the program is built.\n";
    out << "local REPORT_SIZE = " << kReportSize << "\n";
    // kReportId is a uint8_t and would be streamed as a character, so the cast prints it as the
    // number 2.
    out << "local REPORT_ID = " << static_cast<int>(kReportId) << "\n";
    out << "local DEFAULT_VENDOR_ID = " << SONVIK_DEFAULT_VENDOR_ID << "\n";
    out << "local DEFAULT_PRODUCT_ID = " << kDefaultProductId << "\n";
    PutTable(out, "host_commands", kHostCommandNames);
    PutTable(out, "event_commands", kEventCommandNames);
    PutTable(out, "call_states", kCallStateNames);
    PutTable(out, "device_states", kDeviceStateNames);
    PutTable(out, "answered_requests", kAnsweredRequestNames);
    PutTable(out, "hf_requests", kHfRequestNames);
    PutTable(out, "link_states", kLinkStateNames);
    PutTable(out, "audio_states", kAudioStateNames);
    // Only call states whose bCarries flag is true get an entry; any other state is nil in Lua.
    out << "local carries_number = {";
// The macro is expanded once per call state by SONVIK_CALL_STATES and is undefined right
// afterwards.
#define SONVIK_CARRIES(name, value, text, bCarries) \
    if (bCarries) {                                 \
        out << " [" << (value) << "] = true,";      \
    }
    SONVIK_CALL_STATES(SONVIK_CARRIES)
#undef SONVIK_CARRIES
    out << " }\n";
    return out.str();
}

}  // namespace

// The exit code is 2 for a wrong argument count, 1 for any failure and 0 for success.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: sonvik_make_dissector TEMPLATE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    std::ofstream out(argv[2]);
    std::string line;
    bool bPlaced = false;
    // Every template line is copied with "\n" added, and every line exactly equal to "-- @TABLES@"
    // is replaced by the tables; bPlaced records that at least one such line was found.
    while (std::getline(in, line)) {
        if (line == "-- @TABLES@") {
            out << Tables();
            bPlaced = true;
        } else {
            out << line << "\n";
        }
    }
    out.flush();
    // The run fails when reading stopped before the end of the file (as it does on a template that
    // will not open), when the output stream failed, or when no marker line was found. All three
    // cases print the same "cannot write" message.
    if (!in.eof() || !out || !bPlaced) {
        std::cerr << "sonvik_make_dissector: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
