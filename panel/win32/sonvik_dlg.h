#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "panel/control_panel.h"
#include "panel/win32/framework/dialog.h"
#include "panel/win32/log_pane.h"

namespace sonvik::win32 {

// The control panel as a Win32 dialog from template 102. The worker's panel operations reach
// the controls through the window system, which carries each one over to the dialog's thread
// and holds the worker until it is done; without a window they do nothing.
class CSonvikDlg : public CDialog, public CControlPanel {
  public:
    CSonvikDlg();
    ~CSonvikDlg() override;

    void DoModal() override { CDialog::DoModal(); }
    // Keeps handing the worker's control accesses to the system while it waits, so that one
    // sent just as the window went is still answered.
    void WaitForWorker(std::thread& worker) override;

    // The operator's side, from any thread, as the keyboard and mouse would do it.
    WideText GetControlText(int nId) override;
    bool SetControlText(int nId, const WideText& text) override;
    bool SetCheck(int nId, bool bChecked) override;
    bool ClickControl(int nId) override;
    bool CloseWindow() override;
    void SetWindowTitle(const WideText& title) override;
    // What the window's title bar shows; empty without a window.
    WideText GetWindowTitle();
    std::vector<std::string> GetLogLines() override;
    bool IsControlEnabled(int nId) override;
    std::string DoLogAction(LogAction action, const std::vector<std::string>& paths) override;

  protected:
    std::span<const MessageMapEntry> GetMessageMap() const override;
    BOOL OnInitDialog() override;

  private:
    template <std::size_t... N>
    friend struct PanelMessageMap;

    void OnPaint();
    void OnDpiChanged();
    // The log's messages: its frame, its list's notifications, its buttons, the window's size.
    void OnLogPending();
    void OnLogTimer();
    void OnLogNotify();
    void OnLogButton();
    void OnSize();
    void OnMinMaxInfo();
    void OnDestroy();
    void OnTask();
    // Runs fn on the dialog's thread and waits for it; false without a window.
    bool OnWindow(const std::function<void()>& fn);
    HICON OnQueryDragIcon() { return m_hIcon; }
    void LoadIconsForDpi(UINT nDpi);
    void DestroyIcons();
    template <PanelRequest nRequest>
    void OnRequestClicked() {
        m_bRequest.Raise(nRequest);
    }

    // The control of that ID while the window exists, else null.
    HWND FindControl(int nId);
    std::optional<WideText> ReadFieldText(int nId, std::size_t nMaxUnits) override;
    void WriteFieldText(int nId, const WideText& text) override;
    std::optional<bool> ReadBoxCheck(int nId) override;
    void SetBoxCheck(int nId, bool bChecked) override;

    // A title set before the window existed (the first dongle is often found before it opens),
    // given to the window when it opens.
    std::mutex m_titleMutex;
    WideText m_title;
    HICON m_hIcon = nullptr;
    HICON m_hSmallIcon = nullptr;
    std::unique_ptr<CLogPane> m_pLogPane;  // the dialog's thread only, while the window exists
};

// A window's DPI (96 where Windows cannot tell), and a system metric at a DPI.
UINT WindowDpi(HWND hWnd);
int MetricForDpi(int nIndex, UINT nDpi);

}  // namespace sonvik::win32
