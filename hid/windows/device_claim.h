#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace sonvik::windows_hid {

// The claims Sonvik instances lay on dongles, so that two never share one: the interface stays
// opened shared, and the claim is a named mutex in the session's namespace whose name comes from
// the interface's path. It exists while its holder has the dongle open, and goes with the
// holder's handle, also when the holder ends without closing it.
std::wstring ClaimName(std::wstring_view interfacePath);

// The claim's handle, or null when another holds the dongle (or the claim cannot be made).
HANDLE ClaimInterface(std::wstring_view interfacePath);
void ReleaseClaim(HANDLE hClaim);

// Whether another holds a claim on the interface.
bool IsInterfaceClaimed(std::wstring_view interfacePath);

}  // namespace sonvik::windows_hid
