/*
 * Names each panel request by its enumerator's spelling, generated from the same list as the enum,
 * and looks requests up by that name.
 */
#include "poll/request_table.h"

namespace sonvik {

namespace {

constexpr std::string_view kRequestNames[kPanelRequestCount] = {
#define SONVIK_REQUEST(name, action) #name,
#include "poll/panel_requests.def"
#undef SONVIK_REQUEST
};

}  // namespace

std::optional<PanelRequest> FindPanelRequest(std::string_view name) {
    // Exact, case-sensitive match: "placeincomingcall" finds nothing.
    for (int i = 0; i < kPanelRequestCount; ++i) {
        if (kRequestNames[i] == name) {
            return static_cast<PanelRequest>(i);
        }
    }
    return std::nullopt;
}

std::string_view PanelRequestName(PanelRequest nRequest) {
    return kRequestNames[static_cast<int>(nRequest)];
}

}  // namespace sonvik
