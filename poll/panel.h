#pragma once

#include <cstdint>

#include "common/call_state.h"
#include "common/wide_text.h"
#include "phone/dial_settings.h"
#include "poll/panel_request.h"

namespace sonvik {

// The seam between the core and the control panel. The poll loop and the phone call these from
// the worker thread. Each operation is complete when it returns, and harmless while the window
// does not exist: setters do nothing, getters give 0, empty text or false.
class IPanel : public IDialSettings {
  public:
    // The four read-only fields, given what they show; the panel has the texts. The USB name
    // field shows the searching text, or the dongle's product name.
    virtual void ShowSearching() = 0;
    virtual void SetUsbNameText(const WideText& text) = 0;
    virtual void ShowDongleState(std::int32_t nDongleState) = 0;
    virtual void ShowAudioState(std::int32_t nAudioState) = 0;
    virtual void ShowCallState(CallState nCallState) = 0;

    // A field's text as an unsigned 32-bit decimal, 0 when it holds none.
    virtual std::uint32_t GetSignalStrength() = 0;
    virtual std::uint32_t GetBatteryLevel() = 0;
    // GetMemoryDialLocation and IsLastDialEnabled come from IDialSettings.

    // At most the first 9 characters of the operator name.
    virtual WideText GetNetworkOperator() = 0;

    virtual bool IsNetworkAvailable() = 0;
    virtual bool IsRoaming() = 0;
    virtual bool IsVoiceRecognitionEnabled() = 0;
    virtual void SetVoiceRecognitionCheck(bool bChecked) = 0;

    // The operator's one-shot requests.
    virtual RequestFlags& GetRequestFlags() = 0;
};

}  // namespace sonvik
