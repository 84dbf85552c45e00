/*
 * Holds the process's single table of hid.dll entry points and fills it. LoadHidLibrary loads the
 * module, BindHidModule turns it into a resolver over GetProcAddress, and BindHidEntries resolves
 * each name through that resolver into its field. Taking the resolver as a parameter lets the
 * binding run against any lookup, not only a loaded module.
 */
#include "hid/windows/hid_api.h"

#include "common/debug_output.h"

namespace sonvik::windows_hid {

namespace {

template <typename Entry>
bool Resolve(const ResolveEntry& resolve, const char* pszName, Entry& entry) {
    // Function pointers of different types convert through a generic one without a warning.
    entry = reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(resolve(pszName)));
    return entry != nullptr;
}

}  // namespace

HidApi& GetHidApi() {
    // A function-local static: built on the first call, then the same table for the whole process.
    static HidApi api;
    return api;
}

HMODULE LoadHidLibrary() {
    const HMODULE hModule = LoadLibraryW(L"hid.dll");
    if (hModule == nullptr) {
        DebugWrite("Failed to open hid.dll\n");
    }
    return hModule;
}

bool BindHidEntries(HidApi& api, const ResolveEntry& resolve) {
    // Every entry is resolved even after one is missing, so that the rest stay usable.
    bool bComplete = Resolve(resolve, "HidD_GetHidGuid", api.pGetHidGuid);
    bComplete &= Resolve(resolve, "HidD_GetAttributes", api.pGetAttributes);
    bComplete &= Resolve(resolve, "HidD_SetFeature", api.pSetFeature);
    bComplete &= Resolve(resolve, "HidD_GetFeature", api.pGetFeature);
    bComplete &= Resolve(resolve, "HidD_GetProductString", api.pGetProductString);
    bComplete &= Resolve(resolve, "HidD_SetOutputReport", api.pSetOutputReport);
    bComplete &= Resolve(resolve, "HidD_GetInputReport", api.pGetInputReport);
    bComplete &= Resolve(resolve, "HidD_GetPreparsedData", api.pGetPreparsedData);
    bComplete &= Resolve(resolve, "HidP_GetCaps", api.pGetCaps);
    // These last two do not count toward the result; a missing one just stays null, and callers
    // test it before use.
    Resolve(resolve, "HidD_FreePreparsedData", api.pFreePreparsedData);
    Resolve(resolve, "HidD_GetSerialNumberString", api.pGetSerialNumberString);
    if (!bComplete) {
        DebugWrite("Failed to obtain process address for some HID function\n");
    }
    return bComplete;
}

bool BindHidModule(HidApi& api, HMODULE hModule) {
    return BindHidEntries(
        api, [hModule](const char* pszName) { return GetProcAddress(hModule, pszName); });
}

}  // namespace sonvik::windows_hid
