/*
 * Turns the dongle's link and audio report values into the panel's texts from the string table; a
 * value with no text gives empty text.
 */
#include "poll/dongle_state.h"

#include <iterator>

#include "common/string_table.h"

namespace sonvik {

namespace {

constexpr unsigned kDongleStateTextIds[] = {
    IDS_INQUIRING, IDS_INQUIRY_SCAN, IDS_PAGING, IDS_PAGE_SCAN, IDS_CONNECTED,
};

}  // namespace

WideText GetDongleStateText(std::int32_t nDongleState) {
    // A negative state would wrap to a huge index, so the sign is checked too: 4 gives the
    // connected text, while 5 or -1 give empty text.
    const auto nIndex = static_cast<std::size_t>(nDongleState);
    return nDongleState >= 0 && nIndex < std::size(kDongleStateTextIds)
               ? LoadStringText(kDongleStateTextIds[nIndex])
               : WideText();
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

}  // namespace sonvik
