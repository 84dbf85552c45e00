/*
 * Turns the integer states handed over by the poll loop into display texts loaded from the string
 * table. Dongle and call states index fixed tables of string ids through one bounds-checked
 * lookup, and the audio state is matched case by case. Any value outside a table or switch gives
 * the empty text.
 */
#include "panel/state_texts.h"

#include <iterator>

#include "common/string_table.h"
#include "poll/dongle_state.h"

namespace sonvik {

namespace {

constexpr unsigned kDongleStateTextIds[] = {
    IDS_INQUIRING, IDS_INQUIRY_SCAN, IDS_PAGING, IDS_PAGE_SCAN, IDS_CONNECTED,
};

// The table is sized by kCallStateCount, so the lookup's bound follows that constant rather than
// how many ids are listed.
constexpr unsigned kCallStateTextIds[kCallStateCount] = {
    IDS_NO_CALL,
    IDS_INCOMING_CALL,
    IDS_OUTGOING_CALL,
    IDS_ACTIVE_CALL,
    IDS_ACTIVE_CALL_WITH_WAITING,
    IDS_ACTIVE_CALL_WITH_HELD,
    IDS_HELD_CALL,
};

// The table is taken by reference so that N is its real length. A negative index, or one at or
// past N (for example 5 with the five dongle ids), gives the empty text.
template <std::size_t N>
WideText TextOfIndex(const unsigned (&ids)[N], std::int32_t nIndex) {
    return nIndex >= 0 && static_cast<std::size_t>(nIndex) < N
               ? LoadStringText(ids[static_cast<std::size_t>(nIndex)])
               : WideText();
}

}  // namespace

WideText GetSearchingText() {
    return u"*** " + LoadStringText(IDS_SEARCHING) + u" ***";
}

WideText GetDongleStateText(std::int32_t nDongleState) {
    return TextOfIndex(kDongleStateTextIds, nDongleState);
}

WideText GetAudioStateText(std::int32_t nAudioState) {
    switch (nAudioState) {
        case kAudioDisconnected:
            return LoadStringText(IDS_DISCONNECTED);
        case kAudioConnected:
            return LoadStringText(IDS_CONNECTED);
        default:
            return WideText();
    }
}

WideText GetCallStateText(std::int32_t nCallState) {
    return TextOfIndex(kCallStateTextIds, nCallState);
}

}  // namespace sonvik
