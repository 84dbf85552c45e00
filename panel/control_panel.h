#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "panel/log_pane.h"
#include "panel/panel_layout.h"
#include "panel/panel_window.h"
#include "panel/state_texts.h"

namespace sonvik {

// The panel operations as every binding has them: which control each one reaches, and how a
// field's text becomes a number or an operator name. A binding supplies the four control
// accesses; a write does nothing and a read answers nothing while the window does not exist.
// The worker may still be synchronising the dongle when the window closes: a read then answers
// what the control last showed, not the zeros of a window that is gone.
class CControlPanel : public IDialogPanel {
  public:
    void ShowSearching() override { SetUsbNameText(GetSearchingText()); }
    void ShowDongleState(std::int32_t nDongleState) override {
        SetDongleStateText(GetDongleStateText(nDongleState));
    }
    void ShowAudioState(std::int32_t nAudioState) override {
        SetAudioStateText(GetAudioStateText(nAudioState));
    }
    void ShowCallState(CallState nCallState) override {
        SetCallStateText(GetCallStateText(nCallState));
    }

    // The fields' texts as they are to be shown.
    void SetUsbNameText(const WideText& text) override { ShowField(IDC_USB_NAME, text); }
    void SetDongleStateText(const WideText& text) { ShowField(IDC_DONGLE_STATE, text); }
    void SetCallStateText(const WideText& text) { ShowField(IDC_CALL_STATE, text); }
    void SetAudioStateText(const WideText& text) { ShowField(IDC_AUDIO_STATE, text); }

    std::uint32_t GetSignalStrength() override { return ReadFieldNumber(IDC_SIGNAL); }
    std::uint32_t GetBatteryLevel() override { return ReadFieldNumber(IDC_BATTERY); }
    std::uint32_t GetMemoryDialLocation() override { return ReadFieldNumber(IDC_MEMORY_LOCATION); }
    WideText GetNetworkOperator() override {
        return TruncateOperatorName(FieldText(IDC_OPERATOR, kMaxOperatorLength));
    }

    bool IsNetworkAvailable() override { return IsBoxChecked(IDC_AVAILABLE); }
    bool IsRoaming() override { return IsBoxChecked(IDC_ROAM); }
    bool IsLastDialEnabled() override { return IsBoxChecked(IDC_LAST_DIAL); }
    bool IsVoiceRecognitionEnabled() override { return IsBoxChecked(IDC_VOICE_RECOGNITION); }
    void SetVoiceRecognitionCheck(bool bChecked) override {
        SetBoxCheck(IDC_VOICE_RECOGNITION, bChecked);
    }

    RequestFlags& GetRequestFlags() override { return m_bRequest; }

    // The dongle chosen with --device, named in the title; empty: none chosen.
    std::string m_chosenDevice;
    // The traffic log and what its buttons do; without them (a scenario file's own window) the
    // window has no log. Set before DoModal, kept until it returns.
    CTrafficLog* m_pTrafficLog = nullptr;
    IWindowActions* m_pWindowActions = nullptr;
    // Told on the worker of every text the four read-only fields are given, whether or not a
    // window shows it; set before DoModal, kept until it returns.
    std::function<void(int nId, const WideText& text)> m_onFieldShown;

  protected:
    static constexpr std::size_t kWholeText = std::u16string::npos;

    // A field's text, nothing without a window; a binding may stop after nMaxUnits code units.
    virtual std::optional<WideText> ReadFieldText(int nId, std::size_t nMaxUnits) = 0;
    virtual void WriteFieldText(int nId, const WideText& text) = 0;
    // True for any state but unchecked; nothing without a window.
    virtual std::optional<bool> ReadBoxCheck(int nId) = 0;
    // Sets the state from code: no request is raised.
    virtual void SetBoxCheck(int nId, bool bChecked) = 0;

    RequestFlags m_bRequest;

  private:
    void ShowField(int nId, const WideText& text) {
        if (m_onFieldShown) {
            m_onFieldShown(nId, text);
        }
        WriteFieldText(nId, text);
    }
    std::uint32_t ReadFieldNumber(int nId) { return ParsePanelNumber(FieldText(nId, kWholeText)); }
    // The control's state now, or as it was last read while the window existed.
    WideText FieldText(int nId, std::size_t nMaxUnits);
    bool IsBoxChecked(int nId);

    std::mutex m_lastReadMutex;
    std::map<int, WideText> m_lastTexts;  // guarded by m_lastReadMutex
    std::map<int, bool> m_lastChecks;     // guarded by m_lastReadMutex
};

}  // namespace sonvik
