/*
 * Checks that each call state from 0 to kCallStateCount - 1 maps to its own text, that values
 * outside that range and an out-of-range dongle state map to empty text, and the searching banner.
 */
#include "panel/state_texts.h"

#include <gtest/gtest.h>

namespace sonvik {
namespace {

TEST(StateTexts, EachCallStateHasItsTextAndAnyOtherValueNone) {
    const char16_t* kTexts[kCallStateCount] = {u"No Call",
                                               u"Incoming Call",
                                               u"Outgoing Call",
                                               u"Active Call",
                                               u"Active Call with Call Waiting",
                                               u"Active Call with Call Held",
                                               u"Held Call"};
    for (int nState = 0; nState < kCallStateCount; ++nState) {
        EXPECT_EQ(GetCallStateText(nState), kTexts[nState]);
    }
    // Both values just outside the range must give empty text rather than a neighbouring entry.
    EXPECT_EQ(GetCallStateText(kCallStateCount), u"");
    EXPECT_EQ(GetCallStateText(-1), u"");
    EXPECT_EQ(GetDongleStateText(-1), u"");
    EXPECT_EQ(GetSearchingText(), u"*** Searching for USB Device ***");
}

}  // namespace
}  // namespace sonvik
