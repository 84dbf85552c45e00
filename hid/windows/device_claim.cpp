/*
 * Lays, tests and drops claims on dongle interfaces as named mutexes: ClaimName maps a path to one
 * name, ClaimInterface keeps the mutex only when it created it, and IsInterfaceClaimed just opens
 * the name.
 */
#include "hid/windows/device_claim.h"

#include <cwctype>

namespace sonvik::windows_hid {

std::wstring ClaimName(std::wstring_view interfacePath) {
    // A backslash would start a namespace, and paths differ in case alone for the same device.
    std::wstring name = L"Local\\Sonvik-dongle-";
    for (const wchar_t c : interfacePath) {
        name.push_back(c == L'\\' ? L'#' : static_cast<wchar_t>(std::towlower(c)));
    }
    // The name is cut to MAX_PATH characters.
    return name.substr(0, MAX_PATH);
}

HANDLE ClaimInterface(std::wstring_view interfacePath) {
    const HANDLE hClaim = CreateMutexW(nullptr, FALSE, ClaimName(interfacePath).c_str());
    // Creating an existing mutex still yields a handle; only the last error shows it was
    // another's.
    if (hClaim != nullptr && GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(hClaim);  // another's
        return nullptr;
    }
    return hClaim;
}

void ReleaseClaim(HANDLE hClaim) {
    if (hClaim != nullptr) {
        CloseHandle(hClaim);
    }
}

bool IsInterfaceClaimed(std::wstring_view interfacePath) {
    const HANDLE hClaim = OpenMutexW(SYNCHRONIZE, FALSE, ClaimName(interfacePath).c_str());
    if (hClaim == nullptr) {
        return false;
    }
    CloseHandle(hClaim);
    return true;
}

}  // namespace sonvik::windows_hid
