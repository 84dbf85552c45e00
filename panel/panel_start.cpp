/*
 * Writes the start-up values into a window through IPanelStartTarget, and puts the operator's
 * settings back through IConsolePanel. Both take their numbers and box states from the layout's
 * tables.
 */
#include "panel/panel_start.h"

#include <string>

#include "common/string_table.h"
#include "common/utf8_text.h"
#include "hid/dongle_listing.h"
#include "panel/panel_layout.h"

namespace sonvik {

namespace {

WideText DecimalText(std::uint32_t nValue) {
    const std::string digits = std::to_string(nValue);
    // std::to_string yields ASCII digits, so each char widens to the same char16_t.
    return WideText(digits.begin(), digits.end());
}

}  // namespace

WideText IPanelStartTarget::LoadPanelString(unsigned nStringId) {
    return LoadStringText(nStringId);
}

void SetPanelStartValues(IPanelStartTarget& target, RequestFlags& flags,
                         const std::string& chosenDevice) {
    WideText title = target.LoadPanelString(IDS_WINDOW_TITLE);
    if (!chosenDevice.empty()) {
        // The device name is converted from UTF-8 and capped at kMaxDeviceIdLength, then joined to
        // the title with " - ".
        title += u" - " + Utf8ToWide(chosenDevice, kMaxDeviceIdLength);
    }
    target.SetTitleText(title);
    for (const ControlItem* pControl : GetInitialTextOrder()) {
        // Each control's text is loaded by its string ID, in nStartPlace order.
        target.SetStartText(pControl->nId, target.LoadPanelString(pControl->nStringId));
    }
    for (const InitialNumber& number : GetInitialNumbers()) {
        target.SetStartText(number.nId, DecimalText(number.nValue));
    }
    for (const InitialCheck& check : GetInitialChecks()) {
        target.SetStartCheck(check.nId, check.bChecked);
    }
    // Runs last, after every SetStartCheck, so the box settings above cannot leave any request
    // raised.
    flags.ClearAll();
}

void ResetPanelSettings(IConsolePanel& operatorSide) {
    for (const ControlItem& control : GetPanelControls()) {
        // Only EDIT controls are emptied. Number fields get their values in the next loop, and
        // read-only fields are not touched.
        if (control.nKind == EDIT) {
            operatorSide.SetControlText(control.nId, u"");
        } else if (control.nKind == CHECK_BOX) {
            operatorSide.SetCheck(control.nId, false);
        }
    }
    for (const InitialNumber& number : GetInitialNumbers()) {
        operatorSide.SetControlText(number.nId, DecimalText(number.nValue));
    }
    // Every box was unchecked above, so a box missing from the start-up checks, such as roaming,
    // ends up unchecked.
    for (const InitialCheck& check : GetInitialChecks()) {
        operatorSide.SetCheck(check.nId, check.bChecked);
    }
}

}  // namespace sonvik
