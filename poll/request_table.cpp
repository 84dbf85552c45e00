#include "poll/request_table.h"

namespace sonvik {

namespace {

struct RequestRow {
    std::string_view name;
    int nControlId;
};

constexpr RequestRow kRequestRows[kPanelRequestCount] = {
#define SONVIK_REQUEST(name, control, action) {#name, control},
#include "poll/panel_requests.def"
#undef SONVIK_REQUEST
};

template <typename Matches>
std::optional<PanelRequest> FindRequest(Matches matches) {
    for (int i = 0; i < kPanelRequestCount; ++i) {
        if (matches(kRequestRows[i])) {
            return static_cast<PanelRequest>(i);
        }
    }
    return std::nullopt;
}

}  // namespace

int GetRequestControlId(PanelRequest nRequest) {
    return kRequestRows[static_cast<std::size_t>(nRequest)].nControlId;
}

std::optional<PanelRequest> FindRequestOfControl(int nControlId) {
    return FindRequest([&](const RequestRow& row) { return row.nControlId == nControlId; });
}

std::optional<PanelRequest> FindPanelRequest(std::string_view name) {
    return FindRequest([&](const RequestRow& row) { return row.name == name; });
}

}  // namespace sonvik
