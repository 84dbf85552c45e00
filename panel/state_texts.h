#pragma once

#include <cstdint>

#include "common/call_state.h"
#include "common/wide_text.h"

namespace sonvik {

// The texts the panel's read-only fields show for the values the poll loop hands it. A value
// without a text gives the empty text.
WideText GetSearchingText();  // "*** Searching for USB Device ***"
WideText GetDongleStateText(std::int32_t nDongleState);
WideText GetAudioStateText(std::int32_t nAudioState);
WideText GetCallStateText(std::int32_t nCallState);

}  // namespace sonvik
