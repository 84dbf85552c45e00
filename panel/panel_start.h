#pragma once

#include <string>

#include "common/wide_text.h"
#include "panel/console_panel.h"
#include "poll/panel_request.h"

namespace sonvik {

// How a binding sets its window's controls when the window opens; the values and their order
// are the core's.
class IPanelStartTarget {
  public:
    virtual ~IPanelStartTarget() = default;
    virtual void SetTitleText(const WideText& text) = 0;
    // A control's text: a field's, a label's, a button's or a group box's title.
    virtual void SetStartText(int nId, const WideText& text) = 0;
    virtual void SetStartCheck(int nId, bool bChecked) = 0;
    // The text of a string ID; the Windows binding reads its resources.
    virtual WideText LoadPanelString(unsigned nStringId);
};

// The title, the texts in their order, the numbers and the check boxes; then the request flags
// are cleared, since setting a box must not count as a click. A dongle chosen with --device is
// named in the title, so that windows side by side can be told apart.
void SetPanelStartValues(IPanelStartTarget& target, RequestFlags& flags,
                         const std::string& chosenDevice = {});

// The operator's settings back to their start-up values through the operator's side, from any
// thread, as if the window had just opened: the numbers, an empty operator name, the boxes.
void ResetPanelSettings(IConsolePanel& operatorSide);

}  // namespace sonvik
