#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/utf8_text.h"
#include "panel/control_panel.h"
#include "panel/panel_start.h"

namespace sonvik::test {

// The whole panel with no window system, as the real panels behave: the start-up values and the
// title, the fields and boxes kept in memory while the window is open, texts only in fields,
// checks only on boxes, clicks only on buttons and boxes (raising their requests), and a modal
// run that lasts until CloseWindow. What scenarios run on in-process, fast and under the
// sanitizers; the panel contract holds it to the real panels' behaviour.
class HeadlessPanel : public CControlPanel, private IPanelStartTarget {
  public:
    void DoModal() override {
        {
            std::lock_guard lock(m_mutex);
            m_texts.clear();
            for (const ControlItem& control : GetPanelControls()) {
                m_texts[control.nId] = control.pszTemplateText;
            }
            m_checks.clear();
            m_bCloseAsked = false;
            m_locked.clear();
            if (m_pTrafficLog != nullptr && m_pWindowActions != nullptr) {
                m_logState.emplace(*m_pTrafficLog, *m_pWindowActions);
            }
        }
        SetPanelStartValues(*this, m_bRequest, m_chosenDevice);
        {
            // Open with all its start-up values at once, as a real window first shows.
            std::lock_guard lock(m_mutex);
            if (!m_pendingTitle.empty()) {
                m_title = m_pendingTitle;
            }
            m_bOpen = true;
        }
        if (m_onWindowOpened) {
            m_onWindowOpened();
        }
        std::unique_lock lock(m_mutex);
        m_closed.wait(lock, [this] { return m_bCloseAsked; });
        m_bOpen = false;
        m_title.clear();
        m_logState.reset();
    }

    // The log as a window with no frames shows it: every line taken in when asked for.
    std::vector<std::string> GetLogLines() override {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> lines;
        if (!m_bOpen || !m_logState) {
            return lines;
        }
        m_pTrafficLog->TakePending();
        UpdateRunLock();
        for (std::size_t i = 0; i < m_pTrafficLog->LineCount(); ++i) {
            lines.push_back(ShownLogLine(*m_pTrafficLog, i));
        }
        return lines;
    }
    std::string DoLogAction(LogAction action, const std::vector<std::string>& paths) override {
        std::lock_guard lock(m_mutex);
        if (!m_bOpen || !m_logState) {
            return "the window has no log";
        }
        m_pTrafficLog->TakePending();
        std::string error = m_logState->CarryOut(action, paths);
        UpdateRunLock();
        return error;
    }
    // The template's buttons and boxes are locked while a run goes on, as the log last showed.
    bool IsControlEnabled(int nId) override {
        std::lock_guard lock(m_mutex);
        return m_bOpen && FindPanelControl(nId) != nullptr && !m_locked.contains(nId);
    }

    WideText GetControlText(int nId) override {
        std::lock_guard lock(m_mutex);
        if (m_bOpen && m_logState) {
            if (const LogPaneButton* pButton = FindLogPaneButton(nId)) {
                return m_logState->ButtonText(*pButton);
            }
            if (nId == IDC_LOG_STATUS) {
                return Utf8ToWide(m_logState->StatusText(), kWholeText);
            }
        }
        return m_bOpen && FindPanelControl(nId) != nullptr ? m_texts[nId] : WideText();
    }
    bool SetControlText(int nId, const WideText& text) override {
        std::lock_guard lock(m_mutex);
        if (!m_bOpen || !IsField(nId)) {
            return false;
        }
        m_texts[nId] = text;
        return true;
    }
    bool SetCheck(int nId, bool bChecked) override {
        std::lock_guard lock(m_mutex);
        if (!m_bOpen || !IsKind(nId, CHECK_BOX)) {
            return false;
        }
        m_checks[nId] = bChecked;
        return true;
    }
    bool ClickControl(int nId) override {
        {
            std::lock_guard lock(m_mutex);
            if (!m_bOpen || !(IsKind(nId, PUSH_BUTTON) || IsKind(nId, CHECK_BOX))) {
                return false;
            }
            if (IsKind(nId, CHECK_BOX)) {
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
    void SetWindowTitle(const WideText& title) override {
        std::lock_guard lock(m_mutex);
        m_pendingTitle = title;
        if (m_bOpen) {
            m_title = title;
        }
    }
    WideText GetWindowTitle() {
        std::lock_guard lock(m_mutex);
        return m_bOpen ? m_title : WideText();
    }

  private:
    static bool IsKind(int nId, ControlKind nKind) {
        const ControlItem* pControl = FindPanelControl(nId);
        return pControl != nullptr && pControl->nKind == nKind;
    }
    static bool IsField(int nId) {
        return IsKind(nId, READONLY_EDIT) || IsKind(nId, NUMBER_EDIT) || IsKind(nId, EDIT);
    }

    std::optional<WideText> ReadFieldText(int nId, std::size_t nMaxUnits) override {
        std::lock_guard lock(m_mutex);
        if (!m_bOpen) {
            return std::nullopt;
        }
        return m_texts[nId].substr(0, nMaxUnits);
    }
    void WriteFieldText(int nId, const WideText& text) override { SetControlText(nId, text); }
    std::optional<bool> ReadBoxCheck(int nId) override {
        std::lock_guard lock(m_mutex);
        if (!m_bOpen) {
            return std::nullopt;
        }
        return m_checks[nId];
    }
    void SetBoxCheck(int nId, bool bChecked) override { SetCheck(nId, bChecked); }

    void SetTitleText(const WideText& text) override {
        std::lock_guard lock(m_mutex);
        m_title = text;
    }
    void SetStartText(int nId, const WideText& text) override {
        std::lock_guard lock(m_mutex);
        m_texts[nId] = text;  // labels and buttons too, as the template gives them
    }
    void SetStartCheck(int nId, bool bChecked) override {
        std::lock_guard lock(m_mutex);
        m_checks[nId] = bChecked;
    }

    std::mutex m_mutex;
    std::condition_variable m_closed;
    std::map<int, WideText> m_texts;
    std::map<int, bool> m_checks;
    WideText m_title;
    WideText m_pendingTitle;  // the last one set, given to the window when it opens
    bool m_bOpen = false;
    bool m_bCloseAsked = false;
    // Under m_mutex.
    void UpdateRunLock() {
        if (const auto bLocked = m_logState->TakeRunLockChange()) {
            m_locked.clear();
            if (*bLocked) {
                const std::vector<int> ids = RunLockedControls();
                m_locked.insert(ids.begin(), ids.end());
            }
        }
    }

    std::optional<CLogPaneState> m_logState;
    std::set<int> m_locked;
};

}  // namespace sonvik::test
