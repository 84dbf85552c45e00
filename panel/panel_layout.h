#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/wide_text.h"
#include "panel/panel_ids.h"
#include "poll/panel_request.h"

namespace sonvik {

// What every panel binding builds its window from: the controls, the texts and values it starts
// with, and which control raises which request.
enum ControlKind : int {
    READONLY_EDIT,  // bordered single line the operator cannot change; scrolls sideways
    NUMBER_EDIT,    // the same, changeable, digits only from the keyboard
    EDIT,           // the same, any text
    STATIC_TEXT,    // left-aligned text that wraps
    PUSH_BUTTON,    // its text wraps onto several lines
    GROUP_BOX,      // a titled frame
    CHECK_BOX,      // toggles itself when clicked
};

struct ControlItem {
    ControlKind nKind;
    int nId;
    int x, y, cx, cy;  // dialog units
    const char16_t* pszTemplateText;
    unsigned nStringId;  // the text set at start-up, 0 to keep the template's
    int nStartPlace;     // when start-up sets that text: 1 first, 0 never
    int nRequest;        // the PanelRequest its click raises, or kNoRequest
};

inline constexpr int kNoRequest = -1;

// Every control by its name in the control table.
enum ControlId : int {
#define SONVIK_CONTROL(kind, name, id, x, y, cx, cy, text, stringId, startPlace, request) name = id,
#include "panel/panel_controls.def"
#undef SONVIK_CONTROL
};

inline constexpr int kDialogTemplateId = SONVIK_DIALOG_TEMPLATE_ID;
inline constexpr int kIconId = SONVIK_ICON_ID;
inline constexpr int kDialogWidth = SONVIK_DIALOG_WIDTH;  // client area, dialog units
inline constexpr int kDialogHeight = SONVIK_DIALOG_HEIGHT;
inline constexpr std::size_t kMaxOperatorLength = 9;

// All controls in template order.
std::span<const ControlItem> GetPanelControls();
const ControlItem* FindPanelControl(int nId);

// The controls whose text start-up sets, in the order it sets them.
std::vector<const ControlItem*> GetInitialTextOrder();

// The control whose click raises a request.
int GetRequestControlId(PanelRequest nRequest);
// The request a control's click raises, if any.
std::optional<PanelRequest> FindRequestOfControl(int nControlId);

struct InitialNumber {
    int nId;
    std::uint32_t nValue;
};
struct InitialCheck {
    int nId;
    bool bChecked;
};
std::span<const InitialNumber> GetInitialNumbers();
std::span<const InitialCheck> GetInitialChecks();

// A number field's text as an unsigned 32-bit decimal: leading blanks skipped, then digits to
// the end. Anything else, an empty text or a number past 32 bits gives 0.
std::uint32_t ParsePanelNumber(std::u16string_view text);

// The operator name as the panel hands it out: its first 9 code units.
WideText TruncateOperatorName(std::u16string_view text);

// Dialog units to pixels, rounded as the window system rounds them: base units are the dialog
// font's average character width and height.
struct DialogBaseUnits {
    int cx;
    int cy;
};
struct PixelRect {
    int x, y, cx, cy;
};
PixelRect MapDialogRect(int x, int y, int cx, int cy, DialogBaseUnits base);

}  // namespace sonvik
