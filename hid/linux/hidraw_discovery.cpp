/*
 * Lists hidraw nodes by walking the class folder named in HidrawRoots and describes each from its
 * resolved sysfs folder: the uevent file's HID_ID, HID_UNIQ, HID_PHYS and HID_NAME lines, and the
 * top-level collections parsed from its report descriptor. IsDongleNode filters that list by IDs
 * and collection. For a chosen node, FindUsbDeviceDir climbs the resolved path to the USB device
 * folder, which is the first ancestor holding idVendor, and product, serial and location are read
 * from there. Nothing is cached, so every call reads sysfs again.
 */
#include "hid/linux/hidraw_discovery.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "hid/dongle_recognition.h"

namespace sonvik::linux_hid {

namespace fs = std::filesystem;

namespace {

// True only when the whole text is hex that fits in 32 bits: "0003" gives 3, while "", "3g" or
// "0x3" fail.
bool ParseHex(std::string_view text, std::uint32_t& nValue) {
    const auto [pEnd, error] = std::from_chars(text.data(), text.data() + text.size(), nValue, 16);
    return error == std::errc() && pEnd == text.data() + text.size() && !text.empty();
}

std::optional<std::string> ReadWholeFile(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// "hidraw12" gives 12; anything else is not a hidraw node.
std::optional<unsigned> NodeNumber(std::string_view name) {
    constexpr std::string_view kPrefix = "hidraw";
    // A bare "hidraw" is rejected, and from_chars must use every remaining character, so
    // "hidraw3x" or "hidraw-1" give nothing.
    if (!name.starts_with(kPrefix) || name.size() == kPrefix.size()) {
        return std::nullopt;
    }
    unsigned nNumber = 0;
    const char* pBegin = name.data() + kPrefix.size();
    const char* pEnd = name.data() + name.size();
    const auto [pStop, error] = std::from_chars(pBegin, pEnd, nNumber);
    return error == std::errc() && pStop == pEnd ? std::optional(nNumber) : std::nullopt;
}

std::optional<HidrawNode> DescribeNode(const fs::path& entry, unsigned nNumber,
                                       const HidrawRoots& roots) {
    std::error_code error;
    // The class entry is a link. Resolving it gives the device-tree path that FindUsbDeviceDir
    // climbs, and that uevent and report_descriptor are read relative to.
    const fs::path sysPath = fs::canonical(entry, error);
    if (error) {
        return std::nullopt;
    }
    const auto uevent = ReadWholeFile(sysPath / "device" / "uevent");
    const auto descriptor = ReadWholeFile(sysPath / "device" / "report_descriptor");
    if (!uevent || !descriptor) {
        return std::nullopt;
    }
    const auto id = ParseHidIdFromUevent(*uevent);
    if (!id) {
        return std::nullopt;
    }
    HidrawNode node;
    node.nNumber = nNumber;
    node.name = entry.filename().string();
    node.devicePath = (fs::path(roots.dev) / node.name).string();
    node.sysPath = sysPath.string();
    node.id = *id;
    node.hidUniq = ReadUeventValue(*uevent, "HID_UNIQ");
    node.hidPhys = ReadUeventValue(*uevent, "HID_PHYS");
    node.hidName = ReadUeventValue(*uevent, "HID_NAME");
    const auto* pBytes = reinterpret_cast<const std::uint8_t*>(descriptor->data());
    node.collections = ParseTopLevelCollections({pBytes, descriptor->size()});
    return node;
}

}  // namespace

// The first line whose key is followed at once by '=' wins, so key "HID_NAME" does not match
// "HID_NAMEX=a". A line "HID_UNIQ=" gives an empty value, the same as an absent key.
std::string ReadUeventValue(std::string_view uevent, std::string_view key) {
    std::size_t nStart = 0;
    while (nStart < uevent.size()) {
        // On a last line with no line end, find gives npos; clamping it to the size lets nStart
        // move past the end, which stops the loop.
        const std::size_t nEnd = std::min(uevent.find('\n', nStart), uevent.size());
        const std::string_view line = uevent.substr(nStart, nEnd - nStart);
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == '=') {
            return std::string(line.substr(key.size() + 1));
        }
        nStart = nEnd + 1;
    }
    return {};
}

// Splits the value of the first HID_ID line at its first two colons: "0003:00001234:00005678"
// gives bus 3, vendor 0x1234, product 0x5678. A malformed first HID_ID line gives nullopt, and
// later lines are not tried.
std::optional<HidId> ParseHidIdFromUevent(std::string_view uevent) {
    constexpr std::string_view kKey = "HID_ID=";
    std::size_t nStart = 0;
    while (nStart < uevent.size()) {
        std::size_t nEnd = uevent.find('\n', nStart);
        if (nEnd == std::string_view::npos) {
            nEnd = uevent.size();
        }
        const std::string_view line = uevent.substr(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        if (!line.starts_with(kKey)) {
            continue;
        }
        const std::string_view value = line.substr(kKey.size());
        const std::size_t nFirst = value.find(':');
        const std::size_t nSecond = value.find(':', nFirst + 1);
        if (nFirst == std::string_view::npos || nSecond == std::string_view::npos) {
            return std::nullopt;
        }
        HidId id;
        if (!ParseHex(value.substr(0, nFirst), id.nBus) ||
            !ParseHex(value.substr(nFirst + 1, nSecond - nFirst - 1), id.nVendorId) ||
            !ParseHex(value.substr(nSecond + 1), id.nProductId)) {
            return std::nullopt;
        }
        return id;
    }
    return std::nullopt;
}

std::vector<HidrawNode> ListHidrawNodes(const HidrawRoots& roots) {
    std::vector<HidrawNode> nodes;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(roots.sysClassHidraw, error)) {
        const auto nNumber = NodeNumber(entry.path().filename().string());
        if (!nNumber) {
            continue;
        }
        if (auto node = DescribeNode(entry.path(), *nNumber, roots)) {
            nodes.push_back(std::move(*node));
        }
    }
    // Directory order is unspecified. Sorting by number keeps the listing and FindDongle's choice
    // stable, and puts hidraw2 before hidraw10, which a name sort would not.
    std::sort(nodes.begin(), nodes.end(),
              [](const HidrawNode& a, const HidrawNode& b) { return a.nNumber < b.nNumber; });
    return nodes;
}

bool IsDongleNode(const HidrawNode& node, std::uint32_t nVendorId, std::uint32_t nProductId) {
    // The uevent line widens the device's 16-bit IDs to 32 bits.
    const HidId& id = node.id;
    // Values above 0xFFFF are refused before the narrowing casts, so 0x10000 cannot truncate to 0
    // and match.
    if (id.nVendorId > 0xFFFF || id.nProductId > 0xFFFF ||
        !HasDongleIds(static_cast<std::uint16_t>(id.nVendorId),
                      static_cast<std::uint16_t>(id.nProductId), nVendorId, nProductId)) {
        return false;
    }
    return std::any_of(
        node.collections.begin(), node.collections.end(),
        [](const TopLevelCollection& c) { return IsDongleCollection(c.nUsagePage, c.nUsage); });
}

namespace {

// The node sits below its HID device, which sits below a USB interface, below the USB device
// with its idVendor attribute; a device with no USB parent has none.
std::optional<fs::path> FindUsbDeviceDir(const std::string& nodeSysPath) {
    std::error_code error;
    // Checks the node's grandparent and at most five more ancestors above it. has_relative_path
    // stops the climb at the root, and an error from exists counts as absent.
    fs::path dir = fs::path(nodeSysPath).parent_path();
    for (int nLevel = 0; nLevel < 6 && dir.has_relative_path(); ++nLevel) {
        dir = dir.parent_path();
        if (fs::exists(dir / "idVendor", error)) {
            return dir;
        }
    }
    return std::nullopt;
}

// A sysfs attribute's text without its line end; empty when absent.
std::string ReadAttribute(const fs::path& path) {
    std::string text = ReadWholeFile(path).value_or(std::string());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.pop_back();
    }
    return text;
}

}  // namespace

std::string FindUsbProductFile(const std::string& nodeSysPath) {
    std::error_code error;
    const auto dir = FindUsbDeviceDir(nodeSysPath);
    return dir && fs::exists(*dir / "product", error) ? (*dir / "product").string() : std::string();
}

// Product and serial are read independently, so either may be empty while location, the folder's
// own name, is set.
UsbDeviceFacts ReadUsbDeviceFacts(const std::string& nodeSysPath) {
    const auto dir = FindUsbDeviceDir(nodeSysPath);
    if (!dir) {
        return {};
    }
    return {ReadAttribute(*dir / "product"), ReadAttribute(*dir / "serial"),
            dir->filename().string()};
}

}  // namespace sonvik::linux_hid
