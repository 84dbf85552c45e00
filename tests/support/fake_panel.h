/*
 * Stands in for a real panel: every getter returns a public field the test sets beforehand, and
 * every show call appends the text that the state_texts functions give to a vector, so a test can
 * check the whole sequence shown. The request flags are handed out by reference, so requests
 * raised by the code under test land in m_bRequest.
 */
#pragma once

#include <string>
#include <vector>

#include "panel/state_texts.h"
#include "poll/panel.h"

namespace sonvik::test {

// A panel whose values the test sets directly and whose text fields record the texts they were
// given, as the real panels would show them.
class FakePanel : public IPanel {
  public:
    void ShowSearching() override { m_usbName.push_back(GetSearchingText()); }
    void SetUsbNameText(const WideText& text) override { m_usbName.push_back(text); }
    void ShowDongleState(std::int32_t n) override {
        m_dongleState.push_back(GetDongleStateText(n));
    }
    void ShowAudioState(std::int32_t n) override { m_audioState.push_back(GetAudioStateText(n)); }
    void ShowCallState(CallState n) override { m_callState.push_back(GetCallStateText(n)); }
    std::uint32_t GetSignalStrength() override { return m_nSignal; }
    std::uint32_t GetBatteryLevel() override { return m_nBattery; }
    std::uint32_t GetMemoryDialLocation() override { return m_nMemoryLocation; }
    WideText GetNetworkOperator() override { return m_operator; }
    bool IsNetworkAvailable() override { return m_bAvailable; }
    bool IsRoaming() override { return m_bRoaming; }
    bool IsLastDialEnabled() override { return m_bLastDial; }
    bool IsVoiceRecognitionEnabled() override { return m_bVoiceRecognition; }
    // Writes the same field that IsVoiceRecognitionEnabled reads, so a check set by the code under
    // test is seen on the next read.
    void SetVoiceRecognitionCheck(bool bChecked) override { m_bVoiceRecognition = bChecked; }
    RequestFlags& GetRequestFlags() override { return m_bRequest; }

    std::uint32_t m_nSignal = 0;
    std::uint32_t m_nBattery = 0;
    std::uint32_t m_nMemoryLocation = 0;
    WideText m_operator;
    bool m_bAvailable = false;
    bool m_bRoaming = false;
    bool m_bLastDial = false;
    bool m_bVoiceRecognition = false;
    RequestFlags m_bRequest;
    // Each vector keeps every text in order, repeats included; ShowSearching and SetUsbNameText
    // both append to m_usbName.
    std::vector<WideText> m_usbName, m_dongleState, m_callState, m_audioState;
};

}  // namespace sonvik::test
