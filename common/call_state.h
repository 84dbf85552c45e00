#pragma once

#include <cstdint>

#include "common/code_name.h"

namespace sonvik {

// The simulated phone's call states: (name, value, name in traces, whether its CallStatus
// carries the caller's number). The value is also the CallStatus sub-code that announces it.
#define SONVIK_CALL_STATES(X)                                  \
    X(NoCall, 0, "NoCall", false)                              \
    X(IncomingCall, 1, "IncomingCall", true)                   \
    X(OutgoingCall, 2, "OutgoingCall", false)                  \
    X(ActiveCall, 3, "ActiveCall", false)                      \
    X(ActiveCallWithWaiting, 4, "ActiveCallWithWaiting", true) \
    X(ActiveCallWithHeld, 5, "ActiveCallWithHeld", false)      \
    X(HeldCall, 6, "HeldCall", false)

enum CallState : std::int32_t { SONVIK_CALL_STATES(SONVIK_ENUM_MEMBER) };

inline constexpr int kCallStateCount = 0
#define SONVIK_COUNT_ONE(...) +1
    SONVIK_CALL_STATES(SONVIK_COUNT_ONE)
#undef SONVIK_COUNT_ONE
    ;

inline constexpr CodeName kCallStateNames[] = {SONVIK_CALL_STATES(SONVIK_CODE_NAME)};

// True for the states whose announcement carries the caller's number.
inline constexpr bool CallStateCarriesNumber(std::int32_t nState) {
#define SONVIK_CARRIES_NUMBER(name, value, text, bNumber) \
    if (nState == (value)) {                              \
        return bNumber;                                   \
    }
    SONVIK_CALL_STATES(SONVIK_CARRIES_NUMBER)
#undef SONVIK_CARRIES_NUMBER
    return false;
}

}  // namespace sonvik
