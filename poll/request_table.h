#pragma once

#include <optional>
#include <string_view>

#include "poll/panel_request.h"

namespace sonvik {

// A request by its name in the code ("PlaceIncomingCall"), as scripts name it.
std::optional<PanelRequest> FindPanelRequest(std::string_view name);
std::string_view PanelRequestName(PanelRequest nRequest);

}  // namespace sonvik
