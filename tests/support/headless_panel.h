#pragma once

#include <condition_variable>
#include <map>
#include <mutex>

#include "panel/control_panel.h"
#include "panel/panel_start.h"
#include "poll/request_table.h"

namespace sonvik::test {

// The whole panel with no window system: the start-up values, the fields and boxes kept in
// memory, clicks raising their requests as the real panels' do, and a modal run that lasts until
// CloseWindow. What scenarios run on in-process, fast and under the sanitizers.
class HeadlessPanel : public CControlPanel, private IPanelStartTarget {
  public:
    void DoModal() override {
        {
            std::lock_guard lock(m_mutex);
            m_texts.clear();
            m_checks.clear();
            m_bOpen = true;
            m_bCloseAsked = false;
        }
        SetPanelStartValues(*this, m_bRequest);
        if (m_onWindowOpened) {
            m_onWindowOpened();
        }
        std::unique_lock lock(m_mutex);
        m_closed.wait(lock, [this] { return m_bCloseAsked; });
        m_bOpen = false;
    }

    WideText GetControlText(int nId) override {
        std::lock_guard lock(m_mutex);
        return m_texts[nId];
    }
    bool SetControlText(int nId, const WideText& text) override {
        std::lock_guard lock(m_mutex);
        m_texts[nId] = text;
        return m_bOpen;
    }
    bool SetCheck(int nId, bool bChecked) override {
        std::lock_guard lock(m_mutex);
        m_checks[nId] = bChecked;
        return m_bOpen;
    }
    bool ClickControl(int nId) override {
        {
            std::lock_guard lock(m_mutex);
            if (!m_bOpen) {
                return false;
            }
            if (IsCheckBox(nId)) {
                m_checks[nId] = !m_checks[nId];
            }
        }
        if (const auto request = FindRequestOfControl(nId)) {
            m_bRequest.Raise(*request);
        }
        return true;
    }
    bool CloseWindow() override {
        // Told under the lock: once the modal run sees the request, the panel may be destroyed.
        std::lock_guard lock(m_mutex);
        if (!m_bOpen) {
            return false;
        }
        m_bCloseAsked = true;
        m_closed.notify_all();
        return true;
    }

  private:
    static bool IsCheckBox(int nId) {
        return nId == IDC_AVAILABLE || nId == IDC_ROAM || nId == IDC_LAST_DIAL ||
               nId == IDC_VOICE_RECOGNITION;
    }

    WideText ReadFieldText(int nId, std::size_t nMaxUnits) override {
        return GetControlText(nId).substr(0, nMaxUnits);
    }
    void WriteFieldText(int nId, const WideText& text) override {
        std::lock_guard lock(m_mutex);
        if (m_bOpen) {
            m_texts[nId] = text;
        }
    }
    bool IsBoxChecked(int nId) override {
        std::lock_guard lock(m_mutex);
        return m_checks[nId];
    }
    void SetBoxCheck(int nId, bool bChecked) override { SetCheck(nId, bChecked); }

    void SetTitleText(const WideText&) override {}
    void SetStartText(int nId, const WideText& text) override { SetControlText(nId, text); }
    void SetStartCheck(int nId, bool bChecked) override { SetCheck(nId, bChecked); }

    std::mutex m_mutex;
    std::condition_variable m_closed;
    std::map<int, WideText> m_texts;
    std::map<int, bool> m_checks;
    bool m_bOpen = false;
    bool m_bCloseAsked = false;
};

}  // namespace sonvik::test
