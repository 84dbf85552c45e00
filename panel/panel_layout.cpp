/*
 * Builds the panel's control table from panel_controls.def by expanding SONVIK_CONTROL for each
 * entry, and answers lookups on it by ID, by request and by start-up order. It also holds the
 * start-up numbers and box states, parses number fields, shortens operator names and turns dialog
 * units into pixels. Each lookup is a linear search of the compile-time table, so where several
 * entries match, the first one in template order is the answer.
 */
#include "panel/panel_layout.h"

#include <algorithm>
#include <iterator>

namespace sonvik {

namespace {

constexpr int NoRequest = kNoRequest;

// Each SONVIK_CONTROL entry becomes one ControlItem. Writing u"" before the narrow text literal
// joins the two into one UTF-16 literal.
constexpr ControlItem kControls[] = {
#define SONVIK_CONTROL(kind, name, id, x, y, cx, cy, text, stringId, startPlace, request) \
    {kind, id, x, y, cx, cy, u"" text, stringId, startPlace, request},
#include "panel/panel_controls.def"
#undef SONVIK_CONTROL
};

// Numbers that the start-up values and ResetPanelSettings write into their fields as decimal text.
constexpr InitialNumber kInitialNumbers[] = {
    {IDC_SIGNAL, 5}, {IDC_BATTERY, 5}, {IDC_MEMORY_LOCATION, 1}};

// The roaming box keeps the unchecked state it is created with.
constexpr InitialCheck kInitialChecks[] = {
    {IDC_AVAILABLE, true}, {IDC_LAST_DIAL, true}, {IDC_VOICE_RECOGNITION, false}};

// MulDiv's rounding: to the nearest, halves away from zero.
int MulDivRounded(int nValue, int nNumerator, int nDenominator) {
    // The product is formed in 64 bits so that it cannot overflow int. For example,
    // MulDivRounded(7, 6, 4) gives 42 + 2 = 44, then 44 / 4 = 11, so 10.5 rounds up to 11. For -7
    // it gives -42 - 2 = -44, then -11. The denominator must not be 0; the callers here pass 4 and
    // 8.
    const long long nProduct = static_cast<long long>(nValue) * nNumerator;
    const long long nHalf = nDenominator / 2;
    return static_cast<int>((nProduct >= 0 ? nProduct + nHalf : nProduct - nHalf) / nDenominator);
}

}  // namespace

std::span<const ControlItem> GetPanelControls() {
    return kControls;
}

const ControlItem* FindPanelControl(int nId) {
    const auto* pFound = std::find_if(std::begin(kControls), std::end(kControls),
                                      [&](const ControlItem& c) { return c.nId == nId; });
    return pFound != std::end(kControls) ? pFound : nullptr;
}

std::vector<const ControlItem*> GetInitialTextOrder() {
    std::vector<const ControlItem*> order;
    for (const ControlItem& control : kControls) {
        // Controls with nStartPlace 0 or below are left out.
        if (control.nStartPlace > 0) {
            order.push_back(&control);
        }
    }
    // std::sort is not stable, so two controls with the same place come out in an unspecified
    // order.
    std::sort(order.begin(), order.end(), [](const ControlItem* a, const ControlItem* b) {
        return a->nStartPlace < b->nStartPlace;
    });
    return order;
}

int GetRequestControlId(PanelRequest nRequest) {
    const auto* pFound = std::find_if(std::begin(kControls), std::end(kControls),
                                      [&](const ControlItem& c) { return c.nRequest == nRequest; });
    // Answers 0 when no control raises the request.
    return pFound != std::end(kControls) ? pFound->nId : 0;
}

std::optional<PanelRequest> FindRequestOfControl(int nControlId) {
    const ControlItem* pControl = FindPanelControl(nControlId);
    // An unknown ID or kNoRequest gives nothing, so only real request values are cast.
    if (pControl == nullptr || pControl->nRequest == kNoRequest) {
        return std::nullopt;
    }
    return static_cast<PanelRequest>(pControl->nRequest);
}

std::span<const InitialNumber> GetInitialNumbers() {
    return kInitialNumbers;
}

std::span<const InitialCheck> GetInitialChecks() {
    return kInitialChecks;
}

// For example, u"  42" gives 42, while u"4 2", u"42 ", u"", an all-blank text and u"4294967296"
// each give 0.
std::uint32_t ParsePanelNumber(std::u16string_view text) {
    std::size_t nPos = 0;
    while (nPos < text.size() && text[nPos] == u' ') {
        ++nPos;
    }
    if (nPos == text.size()) {
        return 0;
    }
    std::uint64_t nValue = 0;
    for (; nPos < text.size(); ++nPos) {
        const char16_t c = text[nPos];
        if (c < u'0' || c > u'9') {
            return 0;
        }
        nValue = nValue * 10 + static_cast<std::uint64_t>(c - u'0');
        // Checking after every digit keeps the 64-bit value below 0xFFFFFFFF * 10 + 9, so it can
        // never wrap.
        if (nValue > 0xFFFFFFFFu) {
            return 0;
        }
    }
    return static_cast<std::uint32_t>(nValue);
}

WideText TruncateOperatorName(std::u16string_view text) {
    // A name of 9 code units or fewer is returned whole.
    return WideText(text.substr(0, std::min(text.size(), kMaxOperatorLength)));
}

PixelRect MapDialogRect(int x, int y, int cx, int cy, DialogBaseUnits base) {
    // Horizontal values are scaled by base.cx / 4 and vertical ones by base.cy / 8. For example,
    // with base.cx 8, x 7 becomes 14 pixels.
    return {MulDivRounded(x, base.cx, 4), MulDivRounded(y, base.cy, 8),
            MulDivRounded(cx, base.cx, 4), MulDivRounded(cy, base.cy, 8)};
}

}  // namespace sonvik
