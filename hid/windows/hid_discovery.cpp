/*
 * Finds dongle interfaces among the present HID interfaces. A lister yields each path with a
 * deferred location reader; VisitInterfaces opens each path and lets a callback keep the handle or
 * have it closed. FindDongleInterface keeps the first match that accept takes, while
 * ListDongleInterfaces keeps none and describes each match. A location comes from climbing the
 * device tree to the node that names a USB port.
 */
#include "hid/windows/hid_discovery.h"

// clang-format off
#include <windows.h>
#include <setupapi.h>
#include <cfgmgr32.h>
// clang-format on

#include <algorithm>

#include "hid/dongle_recognition.h"
#include "hid/windows/device_claim.h"
#include "hid/windows/win_handle.h"

namespace sonvik::windows_hid {

namespace {

constexpr DWORD kPresentInterfaces = DIGCF_PRESENT | DIGCF_DEVICEINTERFACE;  // 18

// The HID collection, the composite device's interface, the USB device: far enough up to reach
// the node that names the port.
constexpr int kLocationLevels = 3;

// The node's location property as ASCII; empty when the node has none or the call fails.
std::string ReadDevNodeLocation(DEVINST devInst) {
    wchar_t szLocation[256] = {};
    // The length is in bytes, 510 of the 512, so one wide character is never written and the
    // zero-filled buffer stays terminated.
    ULONG nLength = sizeof szLocation - sizeof(wchar_t);
    if (CM_Get_DevNode_Registry_PropertyW(devInst, CM_DRP_LOCATION_INFORMATION, nullptr, szLocation,
                                          &nLength, 0) != CR_SUCCESS) {
        return {};
    }
    return NarrowPath(szLocation);
}

std::string ReadUsbLocation(DEVINST devInst) {
    std::vector<std::string> locations;
    // Up to three locations, nearest first; empty ones are kept, and a failing parent lookup ends
    // the climb early with fewer.
    for (int nLevel = 0; nLevel < kLocationLevels; ++nLevel) {
        locations.push_back(ReadDevNodeLocation(devInst));
        DEVINST parent = 0;
        if (CM_Get_Parent(&parent, devInst, 0) != CR_SUCCESS) {
            break;
        }
        devInst = parent;
    }
    return ChooseUsbLocation(locations);
}

// The interface's path and its device's location; false when the system cannot give the path.
bool ReadInterface(HDEVINFO hInfoSet, SP_DEVICE_INTERFACE_DATA& interfaceData,
                   PresentInterface& present) {
    DWORD nRequired = 0;
    // The first call passes no buffer, only to learn the detail's size in nRequired; its own
    // result is ignored.
    SetupDiGetDeviceInterfaceDetailW(hInfoSet, &interfaceData, nullptr, 0, &nRequired, nullptr);
    if (nRequired < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) {
        return false;
    }
    const HANDLE hHeap = GetProcessHeap();
    auto* pDetail = static_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(
        HeapAlloc(hHeap, HEAP_ZERO_MEMORY, nRequired));
    if (pDetail == nullptr) {
        return false;
    }
    // cbSize must be the fixed structure's size, not the allocation's, or the second call rejects
    // it.
    pDetail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    SP_DEVINFO_DATA deviceData{};
    deviceData.cbSize = sizeof(deviceData);
    const bool bRead = SetupDiGetDeviceInterfaceDetailW(hInfoSet, &interfaceData, pDetail,
                                                        nRequired, nullptr, &deviceData);
    if (bRead) {
        present.path = pDetail->DevicePath;
        // Only the device instance is captured; the location is read when the reader is called.
        present.readLocation = [devInst = deviceData.DevInst] { return ReadUsbLocation(devInst); };
    }
    HeapFree(hHeap, 0, pDetail);
    return bRead;
}

HANDLE OpenInterface(const std::wstring& path) {
    // Opened shared for reading and writing, so holders on other handles do not block it;
    // FILE_FLAG_OVERLAPPED makes every I/O on the handle asynchronous.
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED, nullptr);
}

// The top-level collection's usage page and usage; false when they cannot be read.
bool ReadCollection(const HidApi& api, HANDLE hInterface, HIDP_CAPS& caps) {
    // A partly bound table answers false rather than calling a null entry.
    if (api.pGetPreparsedData == nullptr || api.pGetCaps == nullptr) {
        return false;
    }
    PHIDP_PREPARSED_DATA pPreparsed = nullptr;
    if (!api.pGetPreparsedData(hInterface, &pPreparsed)) {
        return false;
    }
    const NTSTATUS nStatus = api.pGetCaps(pPreparsed, &caps);
    // Held only until the capabilities are read; discovery runs every 250 ms while searching.
    if (api.pFreePreparsedData != nullptr) {
        api.pFreePreparsedData(pPreparsed);
    }
    // The data is freed even when GetCaps failed; only the status decides.
    return nStatus == HIDP_STATUS_SUCCESS;
}

// Vendor ID, product ID, usage, usage page: tested in that order.
bool IsDongle(const HidApi& api, HANDLE hInterface, const DongleDevice& device) {
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof(attributes);
    if (api.pGetAttributes == nullptr || !api.pGetAttributes(hInterface, &attributes)) {
        return false;
    }
    if (!HasDongleIds(attributes.VendorID, attributes.ProductID, device.m_nVendorId,
                      device.m_nProductId)) {
        return false;
    }
    HIDP_CAPS caps{};
    // Preparsed data is read only after the cheaper ID check passes.
    return ReadCollection(api, hInterface, caps) && IsDongleCollection(caps.UsagePage, caps.Usage);
}

// A HID string of the interface (product name, serial number) as UTF-8; empty when it has none.
std::string ReadHidString(BOOLEAN(__stdcall* pRead)(HANDLE, PVOID, ULONG), HANDLE hInterface) {
    wchar_t szText[kLongestHidStringUnits] = {};
    if (pRead == nullptr || !pRead(hInterface, szText, sizeof szText)) {
        return {};
    }
    // Terminated by hand, since a string filling the whole buffer may come back without one.
    szText[kLongestHidStringUnits - 1] = L'\0';
    const int nBytes = WideCharToMultiByte(CP_UTF8, 0, szText, -1, nullptr, 0, nullptr, nullptr);
    // nBytes counts the terminator, so "AB" gives 3 bytes and pop_back leaves "AB"; a zero count
    // still sizes one byte, so pop_back leaves an empty string.
    std::string text(static_cast<std::size_t>(nBytes > 0 ? nBytes : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, szText, -1, text.data(), nBytes, nullptr, nullptr);
    text.pop_back();  // the terminator
    return text;
}

}  // namespace

std::vector<PresentInterface> ListPresentInterfaces(const HidApi& api) {
    std::vector<PresentInterface> interfaces;
    // Without the class GUID no enumeration can start; the list is empty.
    if (api.pGetHidGuid == nullptr) {
        return interfaces;
    }
    GUID hidClass{};
    api.pGetHidGuid(&hidClass);
    const HDEVINFO hInfoSet = SetupDiGetClassDevsW(&hidClass, nullptr, nullptr, kPresentInterfaces);
    if (hInfoSet == INVALID_HANDLE_VALUE) {
        return interfaces;
    }
    SP_DEVICE_INTERFACE_DATA interfaceData{};
    interfaceData.cbSize = sizeof(interfaceData);
    // SetupDiEnumDeviceInterfaces fails once the index passes the last interface, ending the loop.
    for (DWORD nIndex = 0;
         SetupDiEnumDeviceInterfaces(hInfoSet, nullptr, &hidClass, nIndex, &interfaceData);
         ++nIndex) {
        PresentInterface present;
        if (ReadInterface(hInfoSet, interfaceData, present)) {
            interfaces.push_back(std::move(present));
        }
    }
    SetupDiDestroyDeviceInfoList(hInfoSet);
    return interfaces;
}

std::string ChooseUsbLocation(const std::vector<std::string>& locations) {
    // rfind at position 0 tests for a prefix: "Port_#0002.Hub_#0001" matches, "Port" alone does
    // not.
    const auto port = std::find_if(locations.begin(), locations.end(),
                                   [](const std::string& l) { return l.rfind("Port_#", 0) == 0; });
    if (port != locations.end()) {
        return *port;
    }
    // With no port named, the nearest non-empty location wins; with none, empty.
    const auto any = std::find_if(locations.begin(), locations.end(),
                                  [](const std::string& l) { return !l.empty(); });
    return any != locations.end() ? *any : std::string();
}

DongleListing DescribeInterface(const HidApi& api, HANDLE hInterface,
                                const PresentInterface& present) {
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof(attributes);
    if (api.pGetAttributes != nullptr) {
        api.pGetAttributes(hInterface, &attributes);
    }
    // The claim test only opens the mutex by name, so it reports a claim held by this process as
    // well as by others.
    return {NarrowPath(present.path),
            attributes.VendorID,
            attributes.ProductID,
            ReadHidString(api.pGetProductString, hInterface),
            ReadHidString(api.pGetSerialNumberString, hInterface),
            present.readLocation ? present.readLocation() : std::string(),
            IsInterfaceClaimed(present.path)};
}

std::string NarrowPath(const std::wstring& path) {
    std::string narrow;
    for (const wchar_t c : path) {
        // Each code unit at 0x80 or above becomes one '?', so the length in characters is kept.
        narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return narrow;
}

namespace {

// Opens each listed interface in turn and hands it to visit, which answers whether it keeps the
// handle (and the walk ends there); every handle not kept is closed again.
bool VisitInterfaces(const HidApi& api, const InterfaceLister& list,
                     const std::function<bool(const PresentInterface&, HANDLE)>& visit) {
    for (const PresentInterface& present : list(api)) {
        const HANDLE hInterface = OpenInterface(present.path);
        if (hInterface == INVALID_HANDLE_VALUE) {
            continue;  // held by another without sharing, or not ours to write: passed over
        }
        // A kept handle is not closed here; it now belongs to the visitor.
        if (visit(present, hInterface)) {
            return true;
        }
        CloseHandle(hInterface);
    }
    return false;
}

}  // namespace

std::vector<DongleListing> ListDongleInterfaces(const HidApi& api, const InterfaceLister& list,
                                                std::uint32_t nVendorId, std::uint32_t nProductId) {
    std::vector<DongleListing> dongles;
    const DongleDevice wanted{nVendorId, nProductId, kInvalidDeviceHandle};
    VisitInterfaces(api, list, [&](const PresentInterface& present, HANDLE hInterface) {
        if (IsDongle(api, hInterface, wanted)) {
            dongles.push_back(DescribeInterface(api, hInterface, present));
        }
        // Always false, so every interface is visited and every handle closed again.
        return false;
    });
    return dongles;
}

bool FindDongleInterface(const HidApi& api, const InterfaceLister& list, DongleDevice& device,
                         std::wstring& path, const AcceptInterface& accept) {
    return VisitInterfaces(api, list, [&](const PresentInterface& present, HANDLE hInterface) {
        // accept runs only for a matching dongle and may lay a claim; refusing closes the handle.
        if (!IsDongle(api, hInterface, device) || !accept(present, hInterface)) {
            return false;
        }
        path = present.path;
        // device is written only on success, so a false result leaves it unchanged.
        device.m_hDevice = ToDeviceHandle(hInterface);
        return true;
    });
}

}  // namespace sonvik::windows_hid
