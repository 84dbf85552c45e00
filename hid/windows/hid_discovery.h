#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/dongle_device.h"
#include "hid/dongle_listing.h"
#include "hid/windows/hid_api.h"

namespace sonvik::windows_hid {

// A present HID interface as the system lists it: its path, and where its device sits on the
// USB. The location is read only when asked for (the listing, --device), since discovery runs
// every 250 ms while searching.
struct PresentInterface {
    std::wstring path;
    std::function<std::string()> readLocation;
};

// Lists the present HID interfaces. The system's is ListPresentInterfaces; tests hand in their
// own, since no HID interface exists where they run.
using InterfaceLister = std::function<std::vector<PresentInterface>(const HidApi&)>;

// SetupAPI's present interfaces of the HID class, in its order.
std::vector<PresentInterface> ListPresentInterfaces(const HidApi& api);

// Of a device's own location and its ancestors' (nearest first), the one naming a USB port
// ("Port_#0002.Hub_#0001"): a HID collection often has none of its own, and a composite
// device's interface names no port. Failing that, the first there is.
std::string ChooseUsbLocation(const std::vector<std::string>& locations);

// Whether to take a dongle interface found, given its open handle (the wanted device, the
// claim).
using AcceptInterface = std::function<bool(const PresentInterface& present, HANDLE hInterface)>;

// Opens the first listed HID interface whose IDs and top-level collection are the dongle's and
// that accept takes, for reading and writing, shared and overlapped, and stores its handle in
// device. Every other interface it opened is closed again; false leaves device unchanged. The
// interface's path is left in path.
bool FindDongleInterface(const HidApi& api, const InterfaceLister& list, DongleDevice& device,
                         std::wstring& path, const AcceptInterface& accept);

// The matching dongle interfaces listed, in the order FindDongleInterface tries them, with
// their product name, serial number, location and claim.
std::vector<DongleListing> ListDongleInterfaces(const HidApi& api, const InterfaceLister& list,
                                                std::uint32_t nVendorId, std::uint32_t nProductId);

// What --list shows of an open dongle interface.
DongleListing DescribeInterface(const HidApi& api, HANDLE hInterface,
                                const PresentInterface& present);

// An interface path as the listing and --device give it (paths are ASCII).
std::string NarrowPath(const std::wstring& path);

}  // namespace sonvik::windows_hid
