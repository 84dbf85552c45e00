#include "programs/windows/registry_ids.h"

#include <array>

namespace sonvik::win32 {

namespace {

std::optional<std::uint32_t> QueryNumber(HKEY hKey, LPCWSTR pszName) {
    std::array<BYTE, 4> data{};
    DWORD nSize = sizeof(data);
    if (RegQueryValueExW(hKey, pszName, nullptr, nullptr, data.data(), &nSize) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return std::uint32_t{data[0]} | std::uint32_t{data[1]} << 8 | std::uint32_t{data[2]} << 16 |
           std::uint32_t{data[3]} << 24;
}

}  // namespace

ConfigFile ReadRegistryUsbIds(HKEY hRoot, LPCWSTR pszPath) {
    ConfigFile ids;
    HKEY hKey = nullptr;
    // Values set for a 32-bit host program sit in the registry's 32-bit view; they are read
    // there when the 64-bit view has no such key.
    if (RegOpenKeyExW(hRoot, pszPath, 0, KEY_READ, &hKey) != ERROR_SUCCESS &&
        RegOpenKeyExW(hRoot, pszPath, 0, KEY_READ | KEY_WOW64_32KEY, &hKey) != ERROR_SUCCESS) {
        return ids;
    }
    ids.vendorId = QueryNumber(hKey, L"vid");
    ids.productId = QueryNumber(hKey, L"pid");
    RegCloseKey(hKey);
    return ids;
}

namespace {

constexpr const wchar_t* kLogHiddenValue = L"LogHidden";

// The key in whichever view holds it, as the IDs are read.
HKEY OpenSettingsKey(HKEY hRoot, LPCWSTR pszPath, REGSAM nAccess) {
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(hRoot, pszPath, 0, nAccess, &hKey) != ERROR_SUCCESS &&
        RegOpenKeyExW(hRoot, pszPath, 0, nAccess | KEY_WOW64_32KEY, &hKey) != ERROR_SUCCESS) {
        return nullptr;
    }
    return hKey;
}

}  // namespace

std::optional<bool> ReadRegistryLogHidden(HKEY hRoot, LPCWSTR pszPath) {
    const HKEY hKey = OpenSettingsKey(hRoot, pszPath, KEY_QUERY_VALUE);
    if (hKey == nullptr) {
        return std::nullopt;
    }
    DWORD nType = 0;
    DWORD nValue = 0;
    DWORD nSize = sizeof(nValue);
    const bool bRead =
        RegQueryValueExW(hKey, kLogHiddenValue, nullptr, &nType, reinterpret_cast<BYTE*>(&nValue),
                         &nSize) == ERROR_SUCCESS &&
        nType == REG_DWORD && nValue <= 1;
    RegCloseKey(hKey);
    return bRead ? std::optional(nValue == 1) : std::nullopt;
}

void WriteRegistryLogHidden(bool bHidden, HKEY hRoot, LPCWSTR pszPath) {
    const HKEY hKey = OpenSettingsKey(hRoot, pszPath, KEY_SET_VALUE);
    if (hKey == nullptr) {
        return;  // no key, or no right to write it: the choice is not kept
    }
    const DWORD nValue = bHidden ? 1 : 0;
    RegSetValueExW(hKey, kLogHiddenValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&nValue),
                   sizeof(nValue));
    RegCloseKey(hKey);
}

}  // namespace sonvik::win32
