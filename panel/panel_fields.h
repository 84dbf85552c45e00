#pragma once

#include <algorithm>
#include <iterator>
#include <string_view>

#include "panel/panel_layout.h"

namespace sonvik {

// The four read-only fields, by the names the console's `panel` shows and a scenario's
// `expect panel` takes.
struct NamedPanelField {
    std::string_view name;
    int nId;
};

inline constexpr NamedPanelField kNamedPanelFields[] = {{"usb", IDC_USB_NAME},
                                                        {"state", IDC_DONGLE_STATE},
                                                        {"call", IDC_CALL_STATE},
                                                        {"audio", IDC_AUDIO_STATE}};

// The field of that name, or null.
inline const NamedPanelField* FindPanelField(std::string_view name) {
    const auto* pField =
        std::find_if(std::begin(kNamedPanelFields), std::end(kNamedPanelFields),
                     [&](const NamedPanelField& field) { return field.name == name; });
    return pField != std::end(kNamedPanelFields) ? pField : nullptr;
}

// The name of the field of that control ID; empty for any other control.
inline std::string_view PanelFieldName(int nId) {
    const auto* pField =
        std::find_if(std::begin(kNamedPanelFields), std::end(kNamedPanelFields),
                     [&](const NamedPanelField& field) { return field.nId == nId; });
    return pField != std::end(kNamedPanelFields) ? pField->name : std::string_view();
}

}  // namespace sonvik
