/*
 * Builds and drives the dialog's log pane in Win32: the pane's buttons, a status line, and an
 * owner-data list view whose rows are fetched from the CTrafficLog when drawn. Posting threads
 * wake the dialog with kPendingMessage; OnPending arms a one-shot frame timer, and OnTimer takes
 * the pending events, resizes the list, restores the selection and scroll position, and refreshes
 * the button texts and status from m_state. Showing or hiding the log resizes the dialog and lays
 * its controls out again. A button may first ask for files through a common file dialog, and then
 * m_state carries out its action.
 */
#include "panel/win32/log_pane.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>

#include "common/utf8_text.h"

namespace sonvik::win32 {

namespace {

// A 16 ms period gives at most about sixty takes a second, however fast events are posted.
constexpr UINT_PTR kFrameTimer = 0x5f4c;
constexpr UINT kFrameMilliseconds = 16;

std::wstring Wide(std::string_view utf8) {
    const WideText text = Utf8ToWide(utf8, utf8.size());
    return {text.begin(), text.end()};
}

// Reinterprets wchar_t as char16_t, which are the same size on Windows.
std::string Narrow(const wchar_t* pszText) {
    return EncodeUtf8({reinterpret_cast<const char16_t*>(pszText), wcslen(pszText)});
}

// Splits a 0xRRGGBB value into channels, since COLORREF keeps them in the opposite order; 0x112233
// becomes RGB(0x11, 0x22, 0x33).
COLORREF ColourOf(unsigned nRgb) {
    return RGB((nRgb >> 16) & 0xff, (nRgb >> 8) & 0xff, nRgb & 0xff);
}

// A file dialog's filter: pairs of name and pattern, each ended by a null, the whole by two.
std::wstring Filter(std::initializer_list<const TraceFileType*> types) {
    // Two types give name\0pattern\0name\0pattern\0\0; the explicit nulls are part of the string,
    // so c_str keeps them for the dialog.
    std::wstring filter;
    for (const TraceFileType* pType : types) {
        filter.append(reinterpret_cast<const wchar_t*>(pType->pszName)).push_back(L'\0');
        filter.append(reinterpret_cast<const wchar_t*>(pType->pszPattern)).push_back(L'\0');
    }
    filter.push_back(L'\0');
    return filter;
}

}  // namespace

CLogPane::CLogPane(HWND hDialog, CTrafficLog& log, IWindowActions& actions)
    : m_hDialog(hDialog), m_log(log), m_state(log, actions) {
    const HINSTANCE hInstance = GetModuleHandleW(nullptr);
    // Every control the pane creates uses the dialog's own font.
    const auto hFont = static_cast<WPARAM>(SendMessageW(hDialog, WM_GETFONT, 0, 0));
    for (const LogPaneButton& button : kLogPaneButtons) {
        // Buttons start with zero size; Layout places them later.
        const HWND hButton = CreateWindowExW(
            0, L"BUTTON", reinterpret_cast<const wchar_t*>(button.pszText),
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0, hDialog,
            reinterpret_cast<HMENU>(static_cast<INT_PTR>(button.nId)), hInstance, nullptr);
        SendMessageW(hButton, WM_SETFONT, hFont, FALSE);
    }
    m_hStatus = CreateWindowExW(
        0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFTNOWORDWRAP, 0, 0, 0, 0, hDialog,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_LOG_STATUS)), hInstance, nullptr);
    SendMessageW(m_hStatus, WM_SETFONT, hFont, FALSE);
    // The list starts hidden; ApplyLogShown shows it. LVS_OWNERDATA means the list holds no text
    // and asks for it through LVN_GETDISPINFOW.
    m_hList = CreateWindowExW(
        WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
        WS_CHILD | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_NOCOLUMNHEADER | LVS_SHOWSELALWAYS,
        0, 0, 0, 0, hDialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_LOG)), hInstance,
        nullptr);
    ListView_SetExtendedListViewStyle(m_hList, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
    // The fixed font keeps the dialog font's height and weight and only changes to a fixed-pitch
    // face, so that columns of report bytes line up.
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HGDIOBJ>(hFont), sizeof(font), &font);
    font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    wcscpy(font.lfFaceName, L"Courier New");
    m_hFixedFont = CreateFontIndirectW(&font);
    SendMessageW(m_hList, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFixedFont), FALSE);
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH;
    column.cx = 1600;  // wider than any line, so that the list scrolls sideways
    ListView_InsertColumn(m_hList, 0, &column);
    // The notice only posts a message and returns, because it runs on the posting thread under the
    // log's lock.
    m_log.SetPendingNotice([hDialog] { PostMessageW(hDialog, kPendingMessage, 0, 0); });
    // Events logged before the pane existed are taken at once.
    TakePending();
    ApplyLogShown();
}

CLogPane::~CLogPane() {
    // Removed first, so that no thread posts to the dialog once the pane is gone.
    m_log.SetPendingNotice(nullptr);
    if (m_hFixedFont != nullptr) {
        DeleteObject(m_hFixedFont);
    }
}

// Converts dialog units to pixels for this dialog's font.
RECT CLogPane::DialogRect(int x, int y, int cx, int cy) const {
    RECT rect{x, y, x + cx, y + cy};
    MapDialogRect(m_hDialog, &rect);
    return rect;
}

void CLogPane::OnPending() {
    // Many kPendingMessage posts within one frame arm the timer only once.
    if (!m_bFramePending) {
        m_bFramePending = true;
        SetTimer(m_hDialog, kFrameTimer, kFrameMilliseconds, nullptr);
    }
}

void CLogPane::OnTimer() {
    // Killed on its first tick, so it acts as a one-shot.
    KillTimer(m_hDialog, kFrameTimer);
    m_bFramePending = false;
    TakePending();
}

// The newest line stays in sight unless the operator has scrolled away from it; then the lines
// in sight stay, even as older ones go.
void CLogPane::TakePending() {
    // Measured before the take against the old row count. Example: top row 90, 20 rows per page,
    // 105 rows, and 110 >= 105, so the list follows the newest line.
    const int nTop = ListView_GetTopIndex(m_hList);
    const bool bFollow = nTop + ListView_GetCountPerPage(m_hList) >= static_cast<int>(m_nRows);
    const CTrafficLog::Change change = m_log.TakePending();
    const std::size_t nRows = m_log.LineCount();
    // Rows shift only when lines leave the top or the dropped line appears; plain appends keep
    // every row number.
    const bool bRowsMoved = change.nRemoved > 0 || change.bDroppedLineAdded;
    const Selection selection = bRowsMoved ? CurrentSelection() : Selection{};
    if (nRows != m_nRows || bRowsMoved) {
        m_nRows = nRows;
        // LVSICF_NOSCROLL keeps the list where it is; scrolling is decided below.
        ListView_SetItemCountEx(m_hList, static_cast<int>(nRows), LVSICF_NOSCROLL);
        InvalidateRect(m_hList, nullptr, FALSE);
    }
    if (!selection.rows.empty() || selection.nFocus >= 0) {
        MoveSelection(selection, change);
    }
    if (nRows > 0 && bFollow) {
        ListView_EnsureVisible(m_hList, static_cast<int>(nRows) - 1, FALSE);
    } else if (change.nRemoved > 0 || change.bDroppedLineAdded) {
        const int nWanted = std::max(
            nTop - static_cast<int>(change.nRemoved) + (change.bDroppedLineAdded ? 1 : 0), 0);
        RECT item{};
        ListView_GetItemRect(m_hList, 0, &item, LVIR_BOUNDS);
        ListView_Scroll(m_hList, 0,
                        (nWanted - ListView_GetTopIndex(m_hList)) * (item.bottom - item.top));
    }
    UpdateState();
}

// Collects every selected row and the focused row before the row count changes.
CLogPane::Selection CLogPane::CurrentSelection() const {
    Selection selection;
    for (int nRow = ListView_GetNextItem(m_hList, -1, LVNI_SELECTED); nRow >= 0;
         nRow = ListView_GetNextItem(m_hList, nRow, LVNI_SELECTED)) {
        selection.rows.push_back(nRow);
    }
    selection.nFocus = ListView_GetNextItem(m_hList, -1, LVNI_FOCUSED);
    return selection;
}

// An owner-data list keeps its selection by row number: when old lines go from the top, the
// selection would slide onto other lines. It is put back on its own lines; a line that went
// leaves it.
void CLogPane::MoveSelection(const Selection& selection, const CTrafficLog::Change& change) {
    // Clears the selection and focus of every row, then sets them again only on rows whose lines
    // survived.
    ListView_SetItemState(m_hList, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    for (const int nRow : selection.rows) {
        if (const auto after = change.RowAfter(static_cast<std::size_t>(nRow))) {
            ListView_SetItemState(m_hList, static_cast<int>(*after), LVIS_SELECTED, LVIS_SELECTED);
        }
    }
    if (selection.nFocus >= 0) {
        if (const auto after = change.RowAfter(static_cast<std::size_t>(selection.nFocus))) {
            ListView_SetItemState(m_hList, static_cast<int>(*after), LVIS_FOCUSED, LVIS_FOCUSED);
        }
    }
}

void CLogPane::UpdateState() {
    // Button texts come from m_state on each update, so a button can change its label with the
    // state.
    for (const LogPaneButton& button : kLogPaneButtons) {
        SetDlgItemTextW(m_hDialog, button.nId,
                        reinterpret_cast<const wchar_t*>(m_state.ButtonText(button)));
    }
    SetWindowTextW(m_hStatus, Wide(m_state.StatusText()).c_str());
    // The state answers a value only when the lock changed, so controls are enabled or disabled
    // only at the change.
    if (const auto bLocked = m_state.TakeRunLockChange()) {
        for (const int nId : RunLockedControls()) {
            EnableWindow(GetDlgItem(m_hDialog, nId), !*bLocked);
        }
    }
}

void CLogPane::ApplyLogShown() {
    // Only a shown log gets a sizing border, so the dialog can be resized only while the log
    // shows.
    const bool bHidden = m_state.IsLogHidden();
    LONG_PTR nStyle = GetWindowLongPtrW(m_hDialog, GWL_STYLE);
    nStyle = bHidden ? nStyle & ~static_cast<LONG_PTR>(WS_THICKFRAME) : nStyle | WS_THICKFRAME;
    SetWindowLongPtrW(m_hDialog, GWL_STYLE, nStyle);
    ShowWindow(m_hList, bHidden ? SW_HIDE : SW_SHOWNA);
    // The client size is worked out in dialog units, widened to fit a log line, then grown to the
    // window size for the current style.
    RECT client =
        DialogRect(0, 0, kDialogWidth, bHidden ? kHiddenLogClientHeight : kShownLogClientHeight);
    if (!bHidden) {
        client.right = std::max(client.right, LineWidth());
    }
    AdjustWindowRectEx(&client, static_cast<DWORD>(nStyle), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(m_hDialog, GWL_EXSTYLE)));
    // SWP_FRAMECHANGED makes the style change above take effect with the new size.
    SetWindowPos(m_hDialog, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    Layout();
    UpdateState();
}

// A report's line and its meaning in the log's font, within the screen's work area.
LONG CLogPane::LineWidth() const {
    // Every character has the same width in the fixed font, so a string of zeros of
    // kLogLineCharacters length measures one full line.
    const HDC hDc = GetDC(m_hList);
    const HGDIOBJ hOld = SelectObject(hDc, m_hFixedFont);
    const std::wstring line(static_cast<std::size_t>(kLogLineCharacters), L'0');
    SIZE size{};
    GetTextExtentPoint32W(hDc, line.c_str(), static_cast<int>(line.size()), &size);
    SelectObject(hDc, hOld);
    ReleaseDC(m_hList, hDc);
    const RECT margins = DialogRect(0, 0, 2 * kLogMargin, 0);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    // Adds the scroll bar, both margins and 8 pixels, and keeps the result 16 pixels short of the
    // work area's width.
    const LONG nWanted = size.cx + GetSystemMetrics(SM_CXVSCROLL) + margins.right + 8;
    return work.right > work.left ? std::min(nWanted, work.right - work.left - 16) : nWanted;
}

// Buttons and status sit at fixed dialog-unit positions, and the list fills what remains of the
// client area.
void CLogPane::Layout() {
    RECT client{};
    GetClientRect(m_hDialog, &client);
    for (const LogPaneButton& button : kLogPaneButtons) {
        const RECT rect = DialogRect(button.x, kLogStripTop, kLogButtonWidth, kLogButtonHeight);
        MoveWindow(GetDlgItem(m_hDialog, button.nId), rect.left, rect.top, rect.right - rect.left,
                   rect.bottom - rect.top, TRUE);
    }
    // The width given in dialog units here is only the margin; the status line actually stretches
    // across the client width less a margin on each side.
    const RECT status = DialogRect(kLogMargin, kLogStatusTop, kLogMargin, kLogStatusHeight);
    MoveWindow(m_hStatus, status.left, status.top, client.right - 2 * status.left,
               status.bottom - status.top, TRUE);
    const RECT log = DialogRect(kLogMargin, kLogTop, kLogMargin, kLogMargin);
    // The rectangle's size stands for the right and bottom margins; the height is held at zero
    // when the dialog is shorter than the list's top.
    MoveWindow(m_hList, log.left, log.top, client.right - log.left - (log.right - log.left),
               std::max(client.bottom - log.top - (log.bottom - log.top), 0L), TRUE);
}

void CLogPane::OnMinMaxInfo(MINMAXINFO& info) {
    // Without the log the dialog has no sizing border, so no minimum is needed.
    if (m_state.IsLogHidden()) {
        return;
    }
    // The least window size that still leaves kLogLeastHeight for the list below its top.
    RECT least = DialogRect(0, 0, kDialogWidth, kLogTop + kLogLeastHeight + kLogMargin);
    AdjustWindowRectEx(&least, static_cast<DWORD>(GetWindowLongPtrW(m_hDialog, GWL_STYLE)), FALSE,
                       static_cast<DWORD>(GetWindowLongPtrW(m_hDialog, GWL_EXSTYLE)));
    info.ptMinTrackSize = {least.right - least.left, least.bottom - least.top};
}

bool CLogPane::OnNotify(const NMHDR& header, LRESULT& result) {
    // Notifications from other controls answer false, so that the dialog handles them.
    if (header.hwndFrom != m_hList) {
        return false;
    }
    result = 0;
    switch (header.code) {
        case LVN_GETDISPINFOW: {
            auto& info = reinterpret_cast<NMLVDISPINFOW&>(const_cast<NMHDR&>(header));
            const auto nRow = static_cast<std::size_t>(info.item.iItem);
            // The text is cut to the list's buffer with room for the null: with cchTextMax 260, at
            // most 259 characters are copied.
            if ((info.item.mask & LVIF_TEXT) != 0 && info.item.cchTextMax > 0 &&
                nRow < m_log.LineCount()) {
                const std::wstring text = Wide(ShownLogLine(m_log, nRow));
                const std::size_t nCopied =
                    std::min(text.size(), static_cast<std::size_t>(info.item.cchTextMax - 1));
                std::copy_n(text.begin(), nCopied, info.item.pszText);
                info.item.pszText[nCopied] = L'\0';
            }
            return true;
        }
        case NM_CUSTOMDRAW: {
            auto& draw = reinterpret_cast<NMLVCUSTOMDRAW&>(const_cast<NMHDR&>(header));
            // Asks for a notification per row, then colours each row's text by its line kind.
            if (draw.nmcd.dwDrawStage == CDDS_PREPAINT) {
                result = CDRF_NOTIFYITEMDRAW;
            } else if (draw.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
                const auto nRow = static_cast<std::size_t>(draw.nmcd.dwItemSpec);
                if (nRow < m_log.LineCount()) {
                    draw.clrText = ColourOf(GetLogLineStyle(m_log.LineKind(nRow)).nColour);
                }
                result = CDRF_DODEFAULT;
            }
            return true;
        }
        case LVN_KEYDOWN: {
            const auto& key = reinterpret_cast<const NMLVKEYDOWN&>(header);
            // The high bit of GetKeyState is set while the key is down; Ctrl+A selects every row
            // through index -1.
            if ((GetKeyState(VK_CONTROL) & 0x8000) != 0 && key.wVKey == 'C') {
                CopySelection();
            } else if ((GetKeyState(VK_CONTROL) & 0x8000) != 0 && key.wVKey == 'A') {
                ListView_SetItemState(m_hList, -1, LVIS_SELECTED, LVIS_SELECTED);
            }
            return true;
        }
        default:
            return false;
    }
}

// Joins the selected lines with CRLF and puts them on the clipboard as Unicode text.
void CLogPane::CopySelection() {
    std::wstring text;
    for (int nRow = ListView_GetNextItem(m_hList, -1, LVNI_SELECTED); nRow >= 0;
         nRow = ListView_GetNextItem(m_hList, nRow, LVNI_SELECTED)) {
        if (static_cast<std::size_t>(nRow) < m_log.LineCount()) {
            text.append(Wide(m_log.LineText(static_cast<std::size_t>(nRow)))).append(L"\r\n");
        }
    }
    if (text.empty() || !OpenClipboard(m_hDialog)) {
        return;
    }
    EmptyClipboard();
    // Counts the terminating null, which is copied as well.
    const std::size_t nBytes = (text.size() + 1) * sizeof(wchar_t);
    if (const HGLOBAL hMemory = GlobalAlloc(GMEM_MOVEABLE, nBytes)) {
        std::copy_n(text.c_str(), text.size() + 1, static_cast<wchar_t*>(GlobalLock(hMemory)));
        GlobalUnlock(hMemory);
        // After a successful SetClipboardData the clipboard owns the memory; only on failure is it
        // freed here.
        if (SetClipboardData(CF_UNICODETEXT, hMemory) == nullptr) {
            GlobalFree(hMemory);
        }
    }
    CloseClipboard();
}

// Only the m_nRows rows the list shows, which may lag the log until the next take.
std::vector<std::string> CLogPane::Lines() const {
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < m_nRows; ++i) {
        lines.push_back(ShownLogLine(m_log, i));
    }
    return lines;
}

std::vector<std::string> CLogPane::ChooseFiles(LogAction action) {
    // A large buffer, because a multiple selection returns every chosen name in it.
    std::vector<wchar_t> buffer(32 * 1024, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = m_hDialog;
    dialog.lpstrFile = buffer.data();
    dialog.nMaxFile = static_cast<DWORD>(buffer.size());
    if (action == LogAction::RunScenarios) {
        const TraceFileType all{u"All files (*.*)", u"*.*", ""};
        const std::wstring filter = Filter({&kScenarioFileType, &all});
        dialog.lpstrFilter = filter.c_str();
        dialog.lpstrTitle = L"Run scenarios";
        dialog.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
        if (!GetOpenFileNameW(&dialog)) {
            return {};
        }
        // One file: its path. Several: the folder, then each name, each ended by a null.
        const std::wstring first = buffer.data();
        std::vector<std::string> paths;
        // Names follow the folder, each after its own null, and the loop stops at the empty name
        // of the closing double null.
        for (const wchar_t* pszName = buffer.data() + first.size() + 1; *pszName != L'\0';
             pszName += wcslen(pszName) + 1) {
            paths.push_back(Narrow((first + L"\\" + pszName).c_str()));
        }
        // With no names after the first string, it was a single file's full path.
        return paths.empty() ? std::vector<std::string>{Narrow(first.c_str())} : paths;
    }
    // A session is saved with the scenario type, a log or trace with either of the two trace
    // types.
    const bool bSession = action == LogAction::RecordSession;
    const std::wstring filter = bSession ? Filter({&kScenarioFileType})
                                         : Filter({&kTraceFileTypes[0], &kTraceFileTypes[1]});
    dialog.lpstrFilter = filter.c_str();
    dialog.lpstrTitle = bSession                       ? L"Record the session"
                        : action == LogAction::SaveLog ? L"Save log"
                                                       : L"Record trace";
    dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY;
    if (!GetSaveFileNameW(&dialog)) {
        return {};
    }
    if (bSession) {
        return {WithTypeEnding(Narrow(buffer.data()), kScenarioFileType)};
    }
    // nFilterIndex counts from 1; clamping to 1 through 2 keeps the index inside the two types
    // offered, so 2 picks kTraceFileTypes[1].
    const std::size_t nType = std::clamp<std::size_t>(dialog.nFilterIndex, 1, 2) - 1;
    return {WithTypeEnding(Narrow(buffer.data()), kTraceFileTypes[nType])};
}

void CLogPane::OnButton(int nId) {
    const LogPaneButton* pButton = FindLogPaneButton(nId);
    if (pButton == nullptr) {
        return;
    }
    std::vector<std::string> paths;
    // Actions that need files get none on a cancel, and then nothing is carried out.
    if (m_state.NeedsFiles(pButton->action)) {
        paths = ChooseFiles(pButton->action);
        if (paths.empty()) {
            return;  // the dialog was cancelled
        }
    }
    const std::string error = CarryOut(pButton->action, paths);
    if (!error.empty()) {
        // The message box reuses the dialog's own title.
        wchar_t szTitle[256] = {};
        GetWindowTextW(m_hDialog, szTitle, 256);
        MessageBoxW(m_hDialog, Wide(error).c_str(), szTitle, MB_OK | MB_ICONWARNING);
    }
}

std::string CLogPane::CarryOut(LogAction action, const std::vector<std::string>& paths) {
    const std::string error = m_state.CarryOut(action, paths);
    // The list is emptied directly and m_nRows reset, so that the next take counts from zero rows.
    if (action == LogAction::ClearLog) {
        m_nRows = 0;
        ListView_SetItemCountEx(m_hList, 0, 0);
    }
    // Toggling the log resizes the dialog and relays out its controls.
    if (action == LogAction::ToggleLog) {
        ApplyLogShown();
    }
    UpdateState();
    return error;
}

}  // namespace sonvik::win32
