/*
 * The panel as a Win32 dialog: a message map sends window messages to handlers, and the log's
 * messages go to a CLogPane that exists only between OnInitDialog and WM_DESTROY. Calls from other
 * threads reach the controls through OnWindow, which sends kTaskMessage with the address of a
 * std::function and blocks until the dialog's thread has run it. WaitForWorker keeps answering
 * those sends while it joins the worker, so neither thread waits on the other forever. Reads check
 * afterwards that the control still exists, so a read that the window's end overtook gives
 * nullopt. Icons are loaded for the window's DPI and replaced when the monitor's scale changes.
 */
#include "panel/win32/sonvik_dlg.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <utility>

#include "panel/panel_layout.h"
#include "panel/panel_start.h"
#include "panel/win32/framework/resource_string.h"
#include "poll/request_table.h"

namespace sonvik::win32 {

namespace {

// WideText's 16-bit units have the layout of Windows' wchar_t, so the buffer is passed on
// unchanged.
const wchar_t* AsWin(const WideText& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

// The buffer has one unit more than nMaxUnits for the terminator that GetWindowTextW writes; it is
// then cut to the count returned, so a failed read (zero) gives empty text.
WideText ReadControlText(HWND hControl, int nMaxUnits) {
    WideText text(static_cast<std::size_t>(nMaxUnits) + 1, u'\0');
    const int nLength =
        GetWindowTextW(hControl, reinterpret_cast<wchar_t*>(text.data()), nMaxUnits + 1);
    text.resize(static_cast<std::size_t>(std::max(nLength, 0)));
    return text;
}

// Whether a control is of a window class, to tell what the operator can do with it.
bool IsOfClass(HWND hControl, const wchar_t* pszClass) {
    // Longer class names are cut to 31 units plus the terminator; the names compared against
    // ("Button", "Edit") fit.
    wchar_t szName[32] = {};
    GetClassNameW(hControl, szName, 32);
    return lstrcmpiW(szName, pszClass) == 0;
}

// BS_TYPEMASK keeps only the button-type bits. The -1 for other classes equals no BS_ constant, so
// every caller's type test rejects them.
LONG_PTR ButtonType(HWND hControl) {
    return IsOfClass(hControl, L"Button") ? GetWindowLongPtrW(hControl, GWL_STYLE) & BS_TYPEMASK
                                          : -1;
}

// The start-up values onto the new dialog, its texts from the string resources.
class CDialogStart : public IPanelStartTarget {
  public:
    explicit CDialogStart(HWND hWnd) : m_hWnd(hWnd) {}

    void SetTitleText(const WideText& text) override { SetWindowTextW(m_hWnd, AsWin(text)); }
    void SetStartText(int nId, const WideText& text) override {
        SetDlgItemTextW(m_hWnd, nId, AsWin(text));
    }
    void SetStartCheck(int nId, bool bChecked) override {
        CheckDlgButton(m_hWnd, nId, bChecked ? BST_CHECKED : BST_UNCHECKED);
    }
    WideText LoadPanelString(unsigned nStringId) override { return LoadResourceString(nStringId); }

  private:
    HWND m_hWnd;
};

// The DPI functions of Windows 10 (1607 on), looked up so that older systems run with the
// system's metrics.
template <typename Function>
Function FindUser32Function(const char* pszName) {
    // GetProcAddress gives null where user32 has no such export; the callers below then fall back
    // to the system-wide calls.
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"user32.dll"), pszName)));
}

}  // namespace

UINT WindowDpi(HWND hWnd) {
    // A static local, so the lookup is done once, on the first call.
    static const auto pfnGetDpiForWindow =
        FindUser32Function<UINT(WINAPI*)(HWND)>("GetDpiForWindow");
    const UINT nDpi = pfnGetDpiForWindow != nullptr ? pfnGetDpiForWindow(hWnd) : 0;
    // GetDpiForWindow answers 0 for a window it cannot resolve, so both a missing function and a
    // failed call give 96.
    return nDpi != 0 ? nDpi : USER_DEFAULT_SCREEN_DPI;
}

int MetricForDpi(int nIndex, UINT nDpi) {
    static const auto pfnGetSystemMetricsForDpi =
        FindUser32Function<int(WINAPI*)(int, UINT)>("GetSystemMetricsForDpi");
    // Without the per-DPI function the metric is the one for the system's DPI, whatever nDpi is.
    return pfnGetSystemMetricsForDpi != nullptr ? pfnGetSystemMetricsForDpi(nIndex, nDpi)
                                                : GetSystemMetrics(nIndex);
}

// The paint, DPI and drag-icon entries, then one click entry per request in request order.
template <std::size_t... N>
struct PanelMessageMap {
    static std::span<const MessageMapEntry> Get() {
        static const std::array<MessageMapEntry, 17 + sizeof...(N)> entries{
            OnMessage(WM_PAINT, &CSonvikDlg::OnPaint),
            OnMessage(WM_DPICHANGED, &CSonvikDlg::OnDpiChanged),
            OnQueryDragIconEntry(&CSonvikDlg::OnQueryDragIcon),
            OnMessage(CLogPane::kPendingMessage, &CSonvikDlg::OnLogPending),
            OnMessage(CLogPane::kTaskMessage, &CSonvikDlg::OnTask),
            OnMessage(WM_TIMER, &CSonvikDlg::OnLogTimer),
            OnMessage(WM_NOTIFY, &CSonvikDlg::OnLogNotify),
            OnMessage(WM_SIZE, &CSonvikDlg::OnSize),
            OnMessage(WM_GETMINMAXINFO, &CSonvikDlg::OnMinMaxInfo),
            OnMessage(WM_DESTROY, &CSonvikDlg::OnDestroy),
            OnClicked(static_cast<UINT>(kLogPaneButtons[0].nId), &CSonvikDlg::OnLogButton),
            OnClicked(static_cast<UINT>(kLogPaneButtons[1].nId), &CSonvikDlg::OnLogButton),
            OnClicked(static_cast<UINT>(kLogPaneButtons[2].nId), &CSonvikDlg::OnLogButton),
            OnClicked(static_cast<UINT>(kLogPaneButtons[3].nId), &CSonvikDlg::OnLogButton),
            OnClicked(static_cast<UINT>(kLogPaneButtons[4].nId), &CSonvikDlg::OnLogButton),
            OnClicked(static_cast<UINT>(kLogPaneButtons[5].nId), &CSonvikDlg::OnLogButton),
            OnClicked(static_cast<UINT>(GetRequestControlId(static_cast<PanelRequest>(N))),
                      &CSonvikDlg::OnRequestClicked<static_cast<PanelRequest>(N)>)...};
        // Ties the six hand-written click entries to the button table, so adding a button fails to
        // compile until it has an entry here.
        static_assert(kLogPaneButtons.size() == 6);
        return entries;
    }
};

// Deduces the pack from the index sequence; each pack has its own static array, built on the first
// call.
template <std::size_t... N>
std::span<const MessageMapEntry> GetPanelMessageMap(std::index_sequence<N...>) {
    return PanelMessageMap<N...>::Get();
}

CSonvikDlg::CSonvikDlg() : CDialog(kDialogTemplateId, nullptr) {}

CSonvikDlg::~CSonvikDlg() {
    DestroyIcons();
}

void CSonvikDlg::DestroyIcons() {
    // exchange clears each handle before it is destroyed, so a second call destroys nothing again.
    for (HICON* phIcon : {&m_hIcon, &m_hSmallIcon}) {
        if (*phIcon != nullptr) {
            DestroyIcon(std::exchange(*phIcon, nullptr));
        }
    }
}

// The window's icons drawn for its monitor's scale: Windows picks the image of the icon group
// nearest each size at that DPI, and scales it.
void CSonvikDlg::LoadIconsForDpi(UINT nDpi) {
    const HWND hWnd = GetSafeHwnd();
    const auto load = [nDpi](int nWidthMetric, int nHeightMetric) {
        return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconId),
                                             IMAGE_ICON, MetricForDpi(nWidthMetric, nDpi),
                                             MetricForDpi(nHeightMetric, nDpi), LR_DEFAULTCOLOR));
    };
    // The old handles stay alive until WM_SETICON has given the window the new ones, since the
    // window may still be drawing with them.
    const HICON hOldIcon = m_hIcon;
    const HICON hOldSmallIcon = m_hSmallIcon;
    m_hIcon = load(SM_CXICON, SM_CYICON);
    m_hSmallIcon = load(SM_CXSMICON, SM_CYSMICON);
    SendMessageW(hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageW(hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon));
    for (const HICON hOld : {hOldIcon, hOldSmallIcon}) {
        if (hOld != nullptr) {
            DestroyIcon(hOld);
        }
    }
}

// Moved to a monitor of another scale: the system has laid the dialog out again (per-monitor
// awareness, version 2); the window takes the size it suggests and icons drawn for the scale.
void CSonvikDlg::OnDpiChanged() {
    // For WM_DPICHANGED the lParam points to the system's suggested window rectangle, and the
    // wParam's high word holds the new vertical DPI.
    const auto* pSuggested = reinterpret_cast<const RECT*>(MessageLParam());
    SetWindowPos(GetSafeHwnd(), nullptr, pSuggested->left, pSuggested->top,
                 pSuggested->right - pSuggested->left, pSuggested->bottom - pSuggested->top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
    LoadIconsForDpi(HIWORD(MessageWParam()));
}

std::span<const MessageMapEntry> CSonvikDlg::GetMessageMap() const {
    // Indexes 0 to kPanelRequestCount-1 give each request its own click entry, bound to
    // OnRequestClicked for that request.
    return GetPanelMessageMap(std::make_index_sequence<kPanelRequestCount>());
}

BOOL CSonvikDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    const HWND hWnd = GetSafeHwnd();
    LoadIconsForDpi(WindowDpi(hWnd));
    CDialogStart start(hWnd);
    SetPanelStartValues(start, m_bRequest, m_chosenDevice);
    {
        // The worker may call SetWindowTitle at the same time. A title it stored before the window
        // existed replaces the one the start values set.
        std::lock_guard lock(m_titleMutex);
        if (!m_title.empty()) {
            SetWindowTextW(hWnd, reinterpret_cast<const wchar_t*>(m_title.c_str()));
        }
    }
    // Without both a log and window actions there is no pane: the log handlers then do nothing,
    // and DoLogAction reports that there is no log.
    if (m_pTrafficLog != nullptr && m_pWindowActions != nullptr) {
        m_pLogPane = std::make_unique<CLogPane>(hWnd, *m_pTrafficLog, *m_pWindowActions);
    }
    // Runs last, once the pane and the title are in place.
    if (m_onWindowOpened) {
        m_onWindowOpened();
    }
    return TRUE;  // the focus goes to the first tab stop, the USB name field
}

void CSonvikDlg::OnLogPending() {
    if (m_pLogPane) {
        m_pLogPane->OnPending();
    }
}

void CSonvikDlg::OnLogTimer() {
    if (m_pLogPane) {
        m_pLogPane->OnTimer();
    }
}

// A notification the pane does not claim goes to default handling. A claimed one returns its
// answer through DWLP_MSGRESULT, which is how a dialog procedure gives a value back.
void CSonvikDlg::OnLogNotify() {
    LRESULT result = 0;
    if (!m_pLogPane ||
        !m_pLogPane->OnNotify(*reinterpret_cast<const NMHDR*>(MessageLParam()), result)) {
        Default();
        return;
    }
    SetWindowLongPtrW(GetSafeHwnd(), DWLP_MSGRESULT, result);
}

void CSonvikDlg::OnLogButton() {
    if (m_pLogPane) {
        m_pLogPane->OnButton(LOWORD(MessageWParam()));
    }
}

void CSonvikDlg::OnSize() {
    if (m_pLogPane) {
        m_pLogPane->Layout();
    }
    // The pane is laid out before the default handling.
    Default();
}

void CSonvikDlg::OnMinMaxInfo() {
    if (m_pLogPane) {
        m_pLogPane->OnMinMaxInfo(*reinterpret_cast<MINMAXINFO*>(MessageLParam()));
    }
    Default();
}

// The pane lets go of the log before its window does.
void CSonvikDlg::OnDestroy() {
    // After the reset, any log message still queued finds no pane and is ignored.
    m_pLogPane.reset();
    Default();
}

void CSonvikDlg::OnTask() {
    (*reinterpret_cast<const std::function<void()>*>(MessageLParam()))();
}

bool CSonvikDlg::OnWindow(const std::function<void()>& fn) {
    const HWND hWnd = GetSafeHwnd();
    if (hWnd == nullptr) {
        return false;
    }
    // On the window's own thread fn runs directly.
    if (GetWindowThreadProcessId(hWnd, nullptr) == GetCurrentThreadId()) {
        fn();
        return true;
    }
    // bRan stays false if the window is gone before the message is handled, for instance when it
    // closes between the check above and the send. The caller then learns that fn did not run.
    std::atomic<bool> bRan{false};
    const std::function<void()> task = [&] {
        fn();
        bRan = true;
    };
    // Blocks the calling thread until the dialog's thread has run the task; WaitForWorker relies
    // on that thread still answering sends.
    SendMessageW(hWnd, CLogPane::kTaskMessage, 0, reinterpret_cast<LPARAM>(&task));
    return bRan;
}

// Empty when there is no window or no pane.
std::vector<std::string> CSonvikDlg::GetLogLines() {
    std::vector<std::string> lines;
    OnWindow([&] {
        if (m_pLogPane) {
            lines = m_pLogPane->Lines();
        }
    });
    return lines;
}

bool CSonvikDlg::IsControlEnabled(int nId) {
    const HWND hControl = FindControl(nId);
    return hControl != nullptr && IsWindowEnabled(hControl);
}

std::string CSonvikDlg::DoLogAction(LogAction action, const std::vector<std::string>& paths) {
    std::string error = "the window has no log";
    OnWindow([&] {
        if (m_pLogPane) {
            error = m_pLogPane->CarryOut(action, paths);
        }
    });
    return error;
}

// Draws only while minimized; any other paint goes to the default handling. The icon is centred
// with rounding up: a client area 37 wide and an icon 32 wide give x = (37 - 32 + 1) / 2 = 3.
void CSonvikDlg::OnPaint() {
    const HWND hWnd = GetSafeHwnd();
    if (!IsIconic(hWnd)) {
        Default();
        return;
    }
    PAINTSTRUCT paint;
    const HDC hDc = BeginPaint(hWnd, &paint);
    SendMessageW(hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(hDc), 0);
    const UINT nDpi = WindowDpi(hWnd);
    const int cxIcon = MetricForDpi(SM_CXICON, nDpi);
    const int cyIcon = MetricForDpi(SM_CYICON, nDpi);
    RECT client;
    GetClientRect(hWnd, &client);
    const int x = (client.right - client.left - cxIcon + 1) / 2;
    const int y = (client.bottom - client.top - cyIcon + 1) / 2;
    DrawIcon(hDc, x, y, m_hIcon);
    EndPaint(hWnd, &paint);
}

void CSonvikDlg::WaitForWorker(std::thread& worker) {
    // With no thread handle the loop is skipped, and the call simply joins.
    HANDLE hThread = static_cast<HANDLE>(pthread_gethandle(worker.native_handle()));
    // WAIT_OBJECT_0 means the worker has ended; WAIT_OBJECT_0 + 1 means a message was sent to this
    // thread. Without answering it, a worker stuck in SendMessageW would never end, and join would
    // never return.
    while (hThread != nullptr && MsgWaitForMultipleObjects(1, &hThread, FALSE, INFINITE,
                                                           QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);  // answers them
    }
    worker.join();
}

void CSonvikDlg::WriteFieldText(int nId, const WideText& text) {
    if (const HWND hWnd = GetSafeHwnd()) {
        SetDlgItemTextW(hWnd, nId, AsWin(text));
    }
}

// A read that the window's end overtook answers nothing, not the empty text the gone control
// gives: the text is taken as read only while the control still exists after it.
std::optional<WideText> CSonvikDlg::ReadFieldText(int nId, std::size_t nMaxUnits) {
    const HWND hField = FindControl(nId);
    if (hField == nullptr) {
        return std::nullopt;
    }
    // The operator name is read through a buffer of 10 units, so at most 9 arrive.
    const std::size_t nLength = static_cast<std::size_t>(GetWindowTextLengthW(hField));
    // With 15 units of text and nMaxUnits 9, the buffer has 10 units and 9 are read.
    WideText text = ReadControlText(hField, static_cast<int>(std::min(nLength, nMaxUnits)));
    if (!IsWindow(hField)) {
        return std::nullopt;
    }
    return text;
}

std::optional<bool> CSonvikDlg::ReadBoxCheck(int nId) {
    const HWND hBox = FindControl(nId);
    if (hBox == nullptr) {
        return std::nullopt;
    }
    // Any state other than unchecked, indeterminate included, counts as checked.
    const bool bChecked = SendMessageW(hBox, BM_GETCHECK, 0, 0) != BST_UNCHECKED;
    if (!IsWindow(hBox)) {
        return std::nullopt;
    }
    return bChecked;
}

void CSonvikDlg::SetBoxCheck(int nId, bool bChecked) {
    if (const HWND hWnd = GetSafeHwnd()) {
        CheckDlgButton(hWnd, nId, bChecked ? BST_CHECKED : BST_UNCHECKED);
    }
}

HWND CSonvikDlg::FindControl(int nId) {
    const HWND hWnd = GetSafeHwnd();
    return hWnd != nullptr ? GetDlgItem(hWnd, nId) : nullptr;
}

WideText CSonvikDlg::GetControlText(int nId) {
    const HWND hControl = FindControl(nId);
    if (hControl == nullptr) {
        return {};
    }
    // The length is read before the text, so text that grows in between is cut to the earlier
    // length.
    const std::size_t nLength = static_cast<std::size_t>(GetWindowTextLengthW(hControl));
    return ReadControlText(hControl, static_cast<int>(nLength));
}

bool CSonvikDlg::SetControlText(int nId, const WideText& text) {
    const HWND hControl = FindControl(nId);
    // Only edit controls take text; for other classes nothing is written and the answer is false.
    return hControl != nullptr && IsOfClass(hControl, L"Edit") &&
           SetWindowTextW(hControl, AsWin(text));
}

bool CSonvikDlg::SetCheck(int nId, bool bChecked) {
    const HWND hControl = FindControl(nId);
    // Only auto check boxes. BM_SETCHECK changes the box without sending BN_CLICKED, so the
    // dialog's click handlers do not run.
    if (hControl == nullptr || ButtonType(hControl) != BS_AUTOCHECKBOX) {
        return false;
    }
    SendMessageW(hControl, BM_SETCHECK, bChecked ? BST_CHECKED : BST_UNCHECKED, 0);
    return true;
}

bool CSonvikDlg::ClickControl(int nId) {
    const HWND hControl = FindControl(nId);
    const LONG_PTR nType = hControl != nullptr ? ButtonType(hControl) : -1;
    // Push buttons, default push buttons and auto check boxes only; a missing control gives -1 and
    // is rejected.
    if (nType != BS_PUSHBUTTON && nType != BS_DEFPUSHBUTTON && nType != BS_AUTOCHECKBOX) {
        return false;
    }
    // A run from the window disables the buttons against the operator, not against its own
    // steps.
    OnWindow([hControl] {
        // BM_CLICK has no effect on a disabled button, so the button is enabled for the click and
        // its earlier state is then put back.
        const BOOL bEnabled = IsWindowEnabled(hControl);
        EnableWindow(hControl, TRUE);
        SendMessageW(hControl, BM_CLICK, 0, 0);
        EnableWindow(hControl, bEnabled);
    });
    return true;
}

void CSonvikDlg::SetWindowTitle(const WideText& title) {
    {
        std::lock_guard lock(m_titleMutex);
        // Stored for OnInitDialog in case the window does not exist yet.
        m_title = title;
    }
    if (const HWND hWnd = GetSafeHwnd()) {
        SetWindowTextW(hWnd, reinterpret_cast<const wchar_t*>(title.c_str()));
    }
}

WideText CSonvikDlg::GetWindowTitle() {
    const HWND hWnd = GetSafeHwnd();
    if (hWnd == nullptr) {
        return {};
    }
    const int nLength = GetWindowTextLengthW(hWnd);
    // Same scheme as ReadControlText: one extra unit for the terminator, then cut to the count
    // read.
    WideText title(static_cast<std::size_t>(nLength) + 1, u'\0');
    const int nRead = GetWindowTextW(hWnd, reinterpret_cast<wchar_t*>(title.data()), nLength + 1);
    title.resize(static_cast<std::size_t>(std::max(nRead, 0)));
    return title;
}

bool CSonvikDlg::CloseWindow() {
    const HWND hWnd = GetSafeHwnd();
    // Posted, so the call does not wait for the window to close; IDCANCEL ends the dialog the way
    // its Cancel command does.
    return hWnd != nullptr && PostMessageW(hWnd, WM_COMMAND, IDCANCEL, 0);
}

}  // namespace sonvik::win32
