#pragma once

#include <optional>
#include <string_view>

#include "poll/panel_request.h"

namespace sonvik {

// A request's name in the code ("PlaceIncomingCall"), as scripts name it.
std::string_view GetPanelRequestName(PanelRequest nRequest);

// A request by that name.
std::optional<PanelRequest> FindPanelRequest(std::string_view name);

}  // namespace sonvik
