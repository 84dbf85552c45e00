#include "hid/windows/hid_discovery.h"

// clang-format off
#include <windows.h>
#include <setupapi.h>
// clang-format on

#include "hid/dongle_recognition.h"
#include "hid/windows/device_claim.h"
#include "hid/windows/win_handle.h"

namespace sonvik::windows_hid {

namespace {

constexpr DWORD kPresentInterfaces = DIGCF_PRESENT | DIGCF_DEVICEINTERFACE;  // 18

// The interface's path, opened at once and kept in path; the path's buffer goes whatever the
// outcome.
HANDLE OpenInterface(HDEVINFO hInfoSet, SP_DEVICE_INTERFACE_DATA& interfaceData, std::wstring& path,
                     SP_DEVINFO_DATA* pDeviceData = nullptr) {
    DWORD nRequired = 0;
    SetupDiGetDeviceInterfaceDetailW(hInfoSet, &interfaceData, nullptr, 0, &nRequired, nullptr);
    if (nRequired < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) {
        return INVALID_HANDLE_VALUE;
    }
    const HANDLE hHeap = GetProcessHeap();
    auto* pDetail = static_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(
        HeapAlloc(hHeap, HEAP_ZERO_MEMORY, nRequired));
    if (pDetail == nullptr) {
        return INVALID_HANDLE_VALUE;
    }
    pDetail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
    HANDLE hInterface = INVALID_HANDLE_VALUE;
    if (SetupDiGetDeviceInterfaceDetailW(hInfoSet, &interfaceData, pDetail, nRequired, nullptr,
                                         pDeviceData)) {
        path = pDetail->DevicePath;
        hInterface = CreateFileW(pDetail->DevicePath, GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OVERLAPPED, nullptr);
    }
    HeapFree(hHeap, 0, pDetail);
    return hInterface;
}

// The top-level collection's usage page and usage; false when they cannot be read.
bool ReadCollection(const HidApi& api, HANDLE hInterface, HIDP_CAPS& caps) {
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
    return ReadCollection(api, hInterface, caps) && IsDongleCollection(caps.UsagePage, caps.Usage);
}

// A HID string of the interface (product name, serial number) as UTF-8; empty when it has none.
std::string ReadHidString(BOOLEAN(__stdcall* pRead)(HANDLE, PVOID, ULONG), HANDLE hInterface) {
    wchar_t szText[127] = {};  // the longest USB string descriptor
    if (pRead == nullptr || !pRead(hInterface, szText, sizeof szText)) {
        return {};
    }
    szText[126] = L'\0';
    const int nBytes = WideCharToMultiByte(CP_UTF8, 0, szText, -1, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(nBytes > 0 ? nBytes : 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, szText, -1, text.data(), nBytes, nullptr, nullptr);
    text.pop_back();  // the terminator
    return text;
}

// Where the device sits on the USB, as Windows tells it ("Port_#0002.Hub_#0001").
std::string ReadLocation(HDEVINFO hInfoSet, SP_DEVINFO_DATA& deviceData) {
    wchar_t szLocation[256] = {};
    if (!SetupDiGetDeviceRegistryPropertyW(hInfoSet, &deviceData, SPDRP_LOCATION_INFORMATION,
                                           nullptr, reinterpret_cast<BYTE*>(szLocation),
                                           sizeof szLocation - sizeof(wchar_t), nullptr)) {
        return {};
    }
    return NarrowPath(szLocation);
}

DongleListing DescribeInterface(const HidApi& api, HANDLE hInterface, const std::wstring& path,
                                HDEVINFO hInfoSet, SP_DEVINFO_DATA& deviceData) {
    HIDD_ATTRIBUTES attributes{};
    attributes.Size = sizeof(attributes);
    api.pGetAttributes(hInterface, &attributes);
    return {NarrowPath(path),
            attributes.VendorID,
            attributes.ProductID,
            ReadHidString(api.pGetProductString, hInterface),
            ReadHidString(api.pGetSerialNumberString, hInterface),
            ReadLocation(hInfoSet, deviceData),
            IsInterfaceClaimed(path)};
}

}  // namespace

std::string NarrowPath(const std::wstring& path) {
    std::string narrow;
    for (const wchar_t c : path) {
        narrow.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return narrow;
}

namespace {

// One present HID interface, opened: its path, its device's record and the set it is in.
struct OpenedInterface {
    HANDLE hInterface;
    const std::wstring& path;
    HDEVINFO hInfoSet;
    SP_DEVINFO_DATA& deviceData;
};

// Opens each present HID interface in turn and hands it to visit, which answers whether it
// keeps the handle (and the walk ends there); every handle not kept is closed again.
bool VisitInterfaces(const HidApi& api, const std::function<bool(OpenedInterface&)>& visit) {
    if (api.pGetHidGuid == nullptr) {
        return false;
    }
    GUID hidClass{};
    api.pGetHidGuid(&hidClass);
    const HDEVINFO hInfoSet = SetupDiGetClassDevsW(&hidClass, nullptr, nullptr, kPresentInterfaces);
    if (hInfoSet == INVALID_HANDLE_VALUE) {
        return false;
    }
    bool bKept = false;
    SP_DEVICE_INTERFACE_DATA interfaceData{};
    interfaceData.cbSize = sizeof(interfaceData);
    for (DWORD nIndex = 0; !bKept && SetupDiEnumDeviceInterfaces(hInfoSet, nullptr, &hidClass,
                                                                 nIndex, &interfaceData);
         ++nIndex) {
        std::wstring path;
        SP_DEVINFO_DATA deviceData{};
        deviceData.cbSize = sizeof(deviceData);
        const HANDLE hInterface = OpenInterface(hInfoSet, interfaceData, path, &deviceData);
        if (hInterface == INVALID_HANDLE_VALUE) {
            continue;  // held by another without sharing, or not ours to write: passed over
        }
        OpenedInterface opened{hInterface, path, hInfoSet, deviceData};
        bKept = visit(opened);
        if (!bKept) {
            CloseHandle(hInterface);
        }
    }
    SetupDiDestroyDeviceInfoList(hInfoSet);
    return bKept;
}

}  // namespace

std::vector<DongleListing> ListDongleInterfaces(const HidApi& api, std::uint32_t nVendorId,
                                                std::uint32_t nProductId) {
    std::vector<DongleListing> dongles;
    const DongleDevice wanted{nVendorId, nProductId, kInvalidDeviceHandle};
    VisitInterfaces(api, [&](OpenedInterface& opened) {
        if (IsDongle(api, opened.hInterface, wanted)) {
            dongles.push_back(DescribeInterface(api, opened.hInterface, opened.path,
                                                opened.hInfoSet, opened.deviceData));
        }
        return false;
    });
    return dongles;
}

bool FindDongleInterface(const HidApi& api, DongleDevice& device, std::wstring& path,
                         const AcceptInterface& accept) {
    return VisitInterfaces(api, [&](OpenedInterface& opened) {
        if (!IsDongle(api, opened.hInterface, device) || !accept(opened.path, opened.hInterface)) {
            return false;
        }
        path = opened.path;
        device.m_hDevice = ToDeviceHandle(opened.hInterface);
        return true;
    });
}

}  // namespace sonvik::windows_hid
