#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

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

// "serial 00A1B2 location 1-2.3", a dash for what the dongle does not give: how --list and the
// trace tell one dongle from another.
inline std::string DescribeDongleIdentity(const DongleListing& dongle) {
    return "serial " + (dongle.serialNumber.empty() ? std::string("-") : dongle.serialNumber) +
           " location " + (dongle.location.empty() ? std::string("-") : dongle.location);
}

// The longest --device ID taken; paths are far shorter.
inline constexpr std::size_t kMaxDeviceIdLength = 512;

// A --device ID: not empty, not too long, and without blanks or control characters, which no
// serial number, path or location has.
inline bool IsWellFormedDeviceId(std::string_view id) {
    return !id.empty() && id.size() <= kMaxDeviceIdLength &&
           std::none_of(id.begin(), id.end(),
                        [](char c) { return static_cast<unsigned char>(c) <= ' ' || c == 0x7F; });
}

// Whether the ID names this dongle: its serial number, its path or its location.
inline bool NamesDongle(std::string_view id, const DongleListing& dongle) {
    return !id.empty() && (id == dongle.serialNumber || id == dongle.path || id == dongle.location);
}

}  // namespace sonvik
