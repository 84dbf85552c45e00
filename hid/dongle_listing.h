#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/file_io.h"

namespace sonvik {

// One matching dongle present: what --list shows of it, and what --device picks it by.
struct DongleListing {
    std::string path;  // the node or device interface path
    std::uint32_t nVendorId = 0;
    std::uint32_t nProductId = 0;
    std::string productName;   // UTF-8; empty when it cannot be read
    std::string serialNumber;  // empty when the dongle has none
    std::string location;      // the USB bus and port path, as the system names it
    bool bClaimed = false;     // another Sonvik holds it
};

// A value as --list shows it: as it is when it is one plain word; in double quotes, with \" and
// \\ inside, when it holds a blank, a quote or a backslash, as a USB string descriptor may;
// control bytes escaped (\x1b) either way. A dash for none.
inline std::string ShowListedValue(std::string_view value) {
    if (value.empty()) {
        return "-";
    }
    if (value.find_first_of(" \"\\") == std::string_view::npos) {
        return EscapeUnprintable(value);
    }
    std::string quoted;
    for (const char c : value) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
        }
        quoted += c;
    }
    // Built by appending, which GCC 12 at -O3 does not misread as overlapping copies.
    std::string shown = "\"";
    shown.append(EscapeUnprintable(quoted)).append("\"");
    return shown;
}

// A device path as the listing and the trace show it: in double quotes when it holds a blank
// (Wine's paths carry the serial number), with its backslashes as they are, so that it can be
// given to --device as shown. No system's HID path holds a double quote.
inline std::string ShowListedPath(std::string_view path) {
    std::string shown = EscapeUnprintable(path);
    if (path.find(' ') == std::string_view::npos) {
        return shown;
    }
    std::string quoted = "\"";
    quoted.append(shown).append("\"");
    return quoted;
}

// "serial 00A1B2 location 1-2.3": how --list and the trace tell one dongle from another. A
// serial number with a blank is quoted (serial "GADGET 1"), so the line stays unambiguous.
inline std::string DescribeDongleIdentity(const DongleListing& dongle) {
    std::string text = "serial ";
    text.append(ShowListedValue(dongle.serialNumber))
        .append(" location ")
        .append(ShowListedValue(dongle.location));
    return text;
}

// The longest --device ID taken; paths are far shorter.
inline constexpr std::size_t kMaxDeviceIdLength = 512;

// A --device ID: not empty, not too long, no control characters, and no blank at either end. A
// blank inside is allowed: a USB serial number may hold one ("GADGET 1").
inline bool IsWellFormedDeviceId(std::string_view id) {
    return !id.empty() && id.size() <= kMaxDeviceIdLength && id.front() != ' ' &&
           id.back() != ' ' && std::none_of(id.begin(), id.end(), [](char c) {
               return static_cast<unsigned char>(c) < ' ' || c == 0x7F;
           });
}

// Whether the ID names this dongle: its serial number, its path or its location.
inline bool NamesDongle(std::string_view id, const DongleListing& dongle) {
    return !id.empty() && (id == dongle.serialNumber || id == dongle.path || id == dongle.location);
}

}  // namespace sonvik
