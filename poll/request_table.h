#pragma once

#include <optional>
#include <string_view>

#include "poll/panel_request.h"

namespace sonvik {

// The control whose click raises a request.
int GetRequestControlId(PanelRequest nRequest);

// The request a control's click raises, if any.
std::optional<PanelRequest> FindRequestOfControl(int nControlId);

// A request by its name in the code ("PlaceIncomingCall"), as scripts name it.
std::optional<PanelRequest> FindPanelRequest(std::string_view name);

}  // namespace sonvik
