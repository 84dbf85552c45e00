#pragma once

#include <string>
#include <string_view>

namespace sonvik {

// A text trace as a pcapng trace, for traces written before pcapng was asked for. Each line's
// seconds count from the last "note start ... at TIME" line's wall-clock time; lines before
// any, or after a start note without a time (an older trace), count from 1970-01-01 UTC, and
// bAnchored says so. A line that is not a trace line is an error naming it; a file may hold
// many runs, as an appended trace does.
struct TraceConversion {
    std::string pcapng;
    std::size_t nPackets = 0;
    bool bAnchored = true;
};

bool ConvertTextTrace(std::string_view text, std::string_view interfaceName,
                      TraceConversion& result, std::string& error);

}  // namespace sonvik
