/*
 * A panel that answers every query with fixed values and ignores every setter, so a test can drive
 * many poll cycles without a real window. DoModal returns at once, after calling m_onWindowOpened
 * if one is set. The only state it keeps is the request flags, where requests are raised and read
 * back.
 */
#pragma once

#include "panel/panel_window.h"

namespace sonvik::test {

// A panel with fixed values that keeps nothing it is told, and a modal run that ends at once:
// for runs of many cycles.
class NullPanel : public IDialogPanel {
  public:
    void DoModal() override {
        if (m_onWindowOpened) {
            m_onWindowOpened();
        }
    }
    void ShowSearching() override {}
    void SetUsbNameText(const WideText&) override {}
    void ShowDongleState(std::int32_t) override {}
    void ShowAudioState(std::int32_t) override {}
    void ShowCallState(CallState) override {}
    // These fixed values are the ones a real window starts with: 5 for signal and battery, 1 for
    // the memory location, network available, not roaming, last dial on.
    std::uint32_t GetSignalStrength() override { return 5; }
    std::uint32_t GetBatteryLevel() override { return 5; }
    std::uint32_t GetMemoryDialLocation() override { return 1; }
    WideText GetNetworkOperator() override { return u"Sonvik"; }
    bool IsNetworkAvailable() override { return true; }
    bool IsRoaming() override { return false; }
    bool IsLastDialEnabled() override { return true; }
    bool IsVoiceRecognitionEnabled() override { return false; }
    void SetVoiceRecognitionCheck(bool) override {}
    RequestFlags& GetRequestFlags() override { return m_bRequest; }
    // Each operator-side call reports failure or empty text, as if no control had that ID.
    bool ClickControl(int) override { return false; }
    bool SetControlText(int, const WideText&) override { return false; }
    bool SetCheck(int, bool) override { return false; }
    WideText GetControlText(int) override { return {}; }
    bool CloseWindow() override { return false; }

    RequestFlags m_bRequest;
};

}  // namespace sonvik::test
