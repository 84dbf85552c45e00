#pragma once

#include <initializer_list>

#include "common/call_state.h"

namespace sonvik::test {

// What the operator sees and what the dongle must then receive, written out by hand so that it
// owes nothing to the request table it checks: each control by its caption, the call state it
// is clicked in, and the leading bytes of the one output report that follows.
struct CaptionClick {
    const char16_t* pszCaption;
    CallState nFrom;
    std::initializer_list<int> report;
};

// The caption of a check box without one is the label beside it.
inline const CaptionClick kCaptionClicks[] = {
    {u"Enter DUT", NoCall, {2, 1, 2}},
    {u"Enter DFU", NoCall, {2, 1, 1}},
    {u"Enter Inquiry", NoCall, {2, 1, 3}},
    {u"Enter Inquiry Scan", NoCall, {2, 1, 4}},
    {u"Enter Page", NoCall, {2, 1, 5}},
    {u"Enter Page Scan", NoCall, {2, 1, 6}},
    {u"Place Incoming Call",
     NoCall,
     {2, 2, 1, 0x81, 9, '"', '1', '2', '3', '4', '5', '6', '7', '"'}},
    {u"Place Outgoing Call", NoCall, {2, 2, 2}},
    {u"Answer Call", IncomingCall, {2, 2, 3}},
    {u"End Call", ActiveCall, {2, 2, 0}},
    {u"Send Signal Strength", NoCall, {2, 3, 0, 5}},
    {u"Send Battery Level", NoCall, {2, 4, 0, 5}},
    {u"Transfer Audio", NoCall, {2, 5, 1}},
    {u"Send Network Operator", NoCall, {2, 6, 0, 0}},
    {u"Available", NoCall, {2, 6, 1, 0}},  // starts checked; the click clears it
    {u"Roam", NoCall, {2, 6, 2, 1}},
    {u"Hold Call", ActiveCall, {2, 2, 6}},
    {u"Voice Recognition Enable", NoCall, {2, 10, 1}},
};

// Every caption above clicked before one poll cycle, starting in NoCall: the reports in the
// order the requests are carried out. Outgoing and hold do not apply once the earlier call
// requests have moved the state.
inline const std::initializer_list<int> kAllClickedReports[] = {
    {2, 1, 2},
    {2, 1, 1},
    {2, 1, 3},
    {2, 1, 4},
    {2, 1, 5},
    {2, 1, 6},
    {2, 2, 1, 0x81, 9, '"', '1', '2', '3', '4', '5', '6', '7', '"'},
    {2, 2, 3},
    {2, 2, 0},
    {2, 3, 0, 5},
    {2, 4, 0, 5},
    {2, 5, 1},
    {2, 6, 0, 0},
    {2, 6, 1, 0},
    {2, 6, 2, 1},
    {2, 10, 1},
};

}  // namespace sonvik::test
