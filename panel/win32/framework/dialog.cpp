/*
 * Runs modal dialogs through one static dialog procedure, which finds the CDialog object through
 * the pointer passed at creation and kept in DWLP_USER. Each message is looked up in the
 * subclass's message map and dispatched to the matching member. Unmatched OK and Cancel clicks end
 * the dialog, and every other unmatched message answers FALSE so that the system's default
 * handling applies.
 */
#include "panel/win32/framework/dialog.h"

#include <utility>

namespace sonvik::win32 {

INT_PTR CDialog::DoModal() {
    // Passing this as the creation parameter is what lets DialogProc reach the object on
    // WM_INITDIALOG.
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(m_nTemplateId), m_hParent,
                           &CDialog::DialogProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT nMessage, WPARAM wParam, LPARAM lParam) {
    if (nMessage == WM_INITDIALOG) {
        auto* pDialog = reinterpret_cast<CDialog*>(lParam);
        // Stored in the window so that later messages can find the object; the release store pairs
        // with the acquire in GetSafeHwnd on other threads.
        SetWindowLongPtrW(hWnd, DWLP_USER, lParam);
        pDialog->m_hWnd.store(hWnd, std::memory_order_release);
        return pDialog->OnInitDialog();
    }
    // Messages that come before WM_INITDIALOG find no pointer yet.
    auto* pDialog = reinterpret_cast<CDialog*>(GetWindowLongPtrW(hWnd, DWLP_USER));
    if (pDialog == nullptr) {
        return FALSE;  // messages before WM_INITDIALOG
    }
    // WM_NCDESTROY is the window's last message; clearing m_hWnd here makes GetSafeHwnd answer
    // null once the window is gone.
    if (nMessage == WM_NCDESTROY) {
        pDialog->m_hWnd.store(nullptr, std::memory_order_release);
        return FALSE;
    }
    if (const MessageMapEntry* pEntry = pDialog->FindEntry(nMessage, wParam)) {
        // A handler may cause messages that are handled before it returns (a resize sends
        // WM_SIZE): each handler sees its own parameters and its own default.
        const WPARAM outerWParam = std::exchange(pDialog->m_wParam, wParam);
        const LPARAM outerLParam = std::exchange(pDialog->m_lParam, lParam);
        const bool bOuterDefault = pDialog->m_bDefault;
        const INT_PTR nResult = pDialog->Dispatch(*pEntry);
        pDialog->m_wParam = outerWParam;
        pDialog->m_lParam = outerLParam;
        pDialog->m_bDefault = bOuterDefault;
        return nResult;
    }
    return pDialog->DispatchEnding(nMessage, wParam) ? TRUE : FALSE;
}

bool CDialog::DispatchEnding(UINT nMessage, WPARAM wParam) {
    // Only button clicks can end the dialog here; any other WM_COMMAND keeps default handling.
    if (nMessage != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) {
        return false;
    }
    switch (LOWORD(wParam)) {
        case IDOK:
            OnOK();
            return true;
        case IDCANCEL:
            OnCancel();
            return true;
        default:
            return false;
    }
}

const MessageMapEntry* CDialog::FindEntry(UINT nMessage, WPARAM wParam) const {
    for (const MessageMapEntry& entry : GetMessageMap()) {
        if (entry.nMessage != nMessage) {
            continue;
        }
        // Other messages match on the message alone, while WM_COMMAND also needs the notification
        // code and control id; the first matching entry in map order wins.
        if (nMessage != WM_COMMAND ||
            (entry.nNotifyCode == HIWORD(wParam) && entry.nControlId == LOWORD(wParam))) {
            return &entry;
        }
    }
    return nullptr;
}

INT_PTR CDialog::Dispatch(const MessageMapEntry& entry) {
    // The icon handle itself becomes the dialog procedure's result, which is how WM_QUERYDRAGICON
    // answers.
    if (entry.pfnIconHandler != nullptr) {
        return reinterpret_cast<INT_PTR>((this->*entry.pfnIconHandler)());
    }
    // Reset before each call, so only a Default() inside this handler lets default handling
    // follow.
    m_bDefault = false;
    (this->*entry.pfnHandler)();
    return m_bDefault ? FALSE : TRUE;  // FALSE: the system's default handling follows
}

}  // namespace sonvik::win32
