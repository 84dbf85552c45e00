#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "panel/log_pane.h"

namespace sonvik::win32 {

// The strip below the template and the log under it, in the panel's dialog: the buttons, the
// status line and a virtual list view that asks for each line's text as it draws it. Lines are
// taken in at most once a display frame; on the dialog's thread only.
class CLogPane {
  public:
    // The message the log posts when lines wait, and the one that runs a task for another
    // thread on the dialog's.
    static constexpr UINT kPendingMessage = WM_APP + 1;
    static constexpr UINT kTaskMessage = WM_APP + 2;

    CLogPane(HWND hDialog, CTrafficLog& log, IWindowActions& actions);
    ~CLogPane();
    CLogPane(const CLogPane&) = delete;
    CLogPane& operator=(const CLogPane&) = delete;

    void OnPending();
    void OnTimer();
    void Layout();
    void OnMinMaxInfo(MINMAXINFO& info);
    // The answer to a notification from the list, if it is the list's.
    bool OnNotify(const NMHDR& header, LRESULT& result);
    void OnButton(int nId);

    std::vector<std::string> Lines() const;
    std::string CarryOut(LogAction action, const std::vector<std::string>& paths);

  private:
    void TakePending();
    // The selected and focused rows, as the list keeps them by row number.
    struct Selection {
        std::vector<int> rows;
        int nFocus = -1;
    };
    Selection CurrentSelection() const;
    void MoveSelection(const Selection& selection, const CTrafficLog::Change& change);
    void UpdateState();
    void ApplyLogShown();
    std::vector<std::string> ChooseFiles(LogAction action);
    void CopySelection();
    RECT DialogRect(int x, int y, int cx, int cy) const;
    LONG LineWidth() const;

    HWND m_hDialog;
    CTrafficLog& m_log;
    CLogPaneState m_state;
    HWND m_hStatus = nullptr;
    HWND m_hList = nullptr;
    HFONT m_hFixedFont = nullptr;
    std::size_t m_nRows = 0;
    bool m_bFramePending = false;
};

}  // namespace sonvik::win32
