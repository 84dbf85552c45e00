/*
 * Turns a text trace into pcapng bytes. ConvertTextTrace writes a section header and one interface
 * block, then appends one packet block for each note, inbound report or outbound report line.
 * ParseSeconds gives a line's offset, ParseUtc gives a start note's wall-clock anchor, and
 * ParseReport gives a report's bytes and meaning. A packet's time is the anchor plus the offset,
 * and the first line that fails ends the conversion with its number in the error.
 */
#include "session/trace_conversion.h"

#include <charconv>
#include <cstdio>

#include "common/file_io.h"
#include "protocol/dongle_report.h"
#include "session/pcapng_blocks.h"
#include "session/program_start.h"

namespace sonvik {

namespace {

// "2026-12-12T21:29:14.123456Z" as microseconds since 1970; false when it is not that.
bool ParseUtc(std::string_view text, std::uint64_t& nMicroseconds) {
    int nYear = 0, nMonth = 0, nDay = 0, nHour = 0, nMinute = 0, nSecond = 0;
    long nFraction = 0;
    char chZ = 0;
    const std::string copy(text);
    // The length check and the field widths together ask for the whole 27-character form ending in
    // Z. The ranges let a day of 31 pass in any month and a second of 60 pass.
    if (text.size() != 27 ||
        std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%6ld%c", &nYear, &nMonth, &nDay, &nHour,
                    &nMinute, &nSecond, &nFraction, &chZ) != 8 ||
        chZ != 'Z' || nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > 31 || nHour > 23 ||
        nMinute > 59 || nSecond > 60 || nYear < 1970) {
        return false;
    }
    // Days since 1970 by the civil calendar, with no time zone in the way.
    const int y = nYear - (nMonth <= 2 ? 1 : 0);
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (nMonth + (nMonth > 2 ? -3 : 9)) + 2) / 5 + nDay - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    const long long nDays = static_cast<long long>(era) * 146097 + doe - 719468;
    const long long nSeconds = nDays * 86400 + nHour * 3600 + nMinute * 60 + nSecond;
    nMicroseconds =
        static_cast<std::uint64_t>(nSeconds) * 1'000'000 + static_cast<std::uint64_t>(nFraction);
    return true;
}

// "12.345" as microseconds.
bool ParseSeconds(std::string_view text, std::uint64_t& nMicroseconds) {
    const auto nDot = text.find('.');
    // Exactly three digits follow the dot and at least one comes before it. Traced: "12.345" gives
    // 12 times 1,000,000 plus 345 times 1000, which is 12,345,000.
    if (nDot == std::string_view::npos || nDot == 0 || text.size() - nDot - 1 != 3) {
        return false;
    }
    std::uint64_t nWhole = 0;
    std::uint32_t nMilliseconds = 0;
    const auto whole = text.substr(0, nDot);
    const auto millis = text.substr(nDot + 1);
    // from_chars takes no sign here, so "-1.000" fails. The bound on the whole seconds keeps the
    // product below 10^15, well inside 64 bits.
    if (std::from_chars(whole.data(), whole.data() + whole.size(), nWhole).ptr !=
            whole.data() + whole.size() ||
        std::from_chars(millis.data(), millis.data() + millis.size(), nMilliseconds).ptr !=
            millis.data() + millis.size() ||
        nWhole > 1'000'000'000) {
        return false;
    }
    nMicroseconds = nWhole * 1'000'000 + nMilliseconds * 1000ull;
    return true;
}

// "02 01 00 ...  # meaning": the 19 bytes and the meaning.
bool ParseReport(std::string_view text, std::string& bytes, std::string_view& meaning) {
    // bytes is reused across lines, so it is cleared first. Each byte is exactly two hex digits,
    // with one space between two bytes.
    bytes.clear();
    for (std::size_t i = 0; i < kReportSize; ++i) {
        if (i > 0) {
            if (text.empty() || text[0] != ' ') {
                return false;
            }
            text.remove_prefix(1);
        }
        unsigned nByte = 0;
        if (text.size() < 2 ||
            std::from_chars(text.data(), text.data() + 2, nByte, 16).ptr != text.data() + 2) {
            return false;
        }
        bytes.push_back(static_cast<char>(nByte));
        text.remove_prefix(2);
    }
    // The bytes end with two spaces, "#" and a space; everything after that is the meaning.
    if (!text.starts_with("  # ")) {
        return false;
    }
    meaning = text.substr(4);
    return true;
}

}  // namespace

bool ConvertTextTrace(std::string_view text, std::string_view interfaceName,
                      TraceConversion& result, std::string& error) {
    // A fresh result sets bAnchored to true. An empty text gives no packets and stays anchored.
    result = TraceConversion{};
    std::string application = VersionText();
    while (!application.empty() && application.back() == '\n') {
        application.pop_back();
    }
    result.pcapng = SectionHeaderBlock(application);
    result.pcapng.append(InterfaceBlock(interfaceName, "converted from a text trace"));
    text = SkipByteOrderMark(text);
    std::uint64_t nAnchor = 0;
    bool bAnchorSeen = false;
    std::size_t nLine = 0;
    std::string bytes;
    while (!text.empty()) {
        // Lines count from 1 and include blank ones, so an error's number matches the file. A last
        // line without a line end is still read.
        ++nLine;
        const auto nEnd = text.find('\n');
        std::string_view line = text.substr(0, nEnd);
        text.remove_prefix(nEnd == std::string_view::npos ? text.size() : nEnd + 1);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            continue;
        }
        const auto nFirst = line.find(' ');
        const auto nSecond = nFirst == std::string_view::npos ? nFirst : line.find(' ', nFirst + 1);
        std::uint64_t nOffset = 0;
        // A line is its seconds, a space, its kind, a space and the rest; fewer than two spaces is
        // not a trace line.
        if (nSecond == std::string_view::npos || !ParseSeconds(line.substr(0, nFirst), nOffset)) {
            error = std::to_string(nLine) + ": not a trace line: " + EscapeUnprintable(line);
            return false;
        }
        const std::string_view kind = line.substr(nFirst + 1, nSecond - nFirst - 1);
        const std::string_view rest = line.substr(nSecond + 1);
        if (kind == "note") {
            // Each start note begins a new run. A valid time after " at " becomes the anchor,
            // while a start note without one sets the anchor to 0 and leaves the lines after it
            // unanchored.
            if (rest.starts_with("start ")) {
                const auto nAt = rest.find(" at ");
                std::uint64_t nStart = 0;
                bAnchorSeen =
                    nAt != std::string_view::npos && ParseUtc(rest.substr(nAt + 4, 27), nStart);
                nAnchor = bAnchorSeen ? nStart : 0;
            }
            // A note's text is both the packet's data and its comment, with no direction.
            result.pcapng.append(
                PacketBlock(nAnchor + nOffset, rest, PacketDirection::kNone, rest));
        } else if (kind == "in" || kind == "out") {
            std::string_view meaning;
            if (!ParseReport(rest, bytes, meaning)) {
                error = std::to_string(nLine) + ": not a report: " + EscapeUnprintable(line);
                return false;
            }
            result.pcapng.append(PacketBlock(
                nAnchor + nOffset, bytes,
                kind == "in" ? PacketDirection::kInbound : PacketDirection::kOutbound, meaning));
        } else {
            error = std::to_string(nLine) + ": not a trace line: " + EscapeUnprintable(line);
            return false;
        }
        // A single unanchored line clears bAnchored for the whole result.
        result.bAnchored &= bAnchorSeen;
        ++result.nPackets;
    }
    return true;
}

}  // namespace sonvik
