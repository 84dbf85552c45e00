#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/dongle_device.h"
#include "hid/dongle_listing.h"
#include "hid/windows/hid_api.h"

namespace sonvik::windows_hid {

// Whether to take a dongle interface found, given its path and open handle (the wanted device,
// the claim).
using AcceptInterface = std::function<bool(const std::wstring& path, HANDLE hInterface)>;

// Opens the first present HID interface whose IDs and top-level collection are the dongle's and
// that accept takes, for reading and writing, shared and overlapped, and stores its handle in
// device. Every other interface it opened is closed again; false leaves device unchanged. The
// interface's path is left in path.
bool FindDongleInterface(const HidApi& api, DongleDevice& device, std::wstring& path,
                         const AcceptInterface& accept);

// The matching dongle interfaces present, in the order FindDongleInterface tries them, with
// their product name, serial number, location and claim.
std::vector<DongleListing> ListDongleInterfaces(const HidApi& api, std::uint32_t nVendorId,
                                                std::uint32_t nProductId);

// An interface path as the listing and --device give it (paths are ASCII).
std::string NarrowPath(const std::wstring& path);

}  // namespace sonvik::windows_hid
