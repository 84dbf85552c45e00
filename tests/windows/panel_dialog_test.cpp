// The Win32 control panel under Wine: the window its template makes, what it shows at start-up,
// the panel operations from the worker's thread, the operator's clicks and keys, and the end.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "common/string_table.h"
#include "panel/panel_layout.h"
#include "panel_fixture.h"
#include "poll/request_table.h"

namespace sonvik::win32 {
namespace {

using test::ControlText;
using test::RunPanel;

// The control's window class, cut to 63 characters; compared against "Edit" and "Static".
std::wstring ClassName(HWND hControl) {
    wchar_t szName[64] = {};
    GetClassNameW(hControl, szName, 64);
    return szName;
}

// The window's style bits, as GWL_STYLE gives them.
LONG_PTR Style(HWND hWnd) {
    return GetWindowLongPtrW(hWnd, GWL_STYLE);
}

// The client area must equal the template's size, mapped from dialog units to pixels. The window
// must have a minimize box, no maximize box, and a taskbar button (WS_EX_APPWINDOW).
TEST(Win32Panel, TheTemplateMakesEveryControlOfTheTableWhereTheTablePutsIt) {
    CSonvikDlg dlg;
    RunPanel(dlg, [](HWND hWnd) {
        RECT client{0, 0, kDialogWidth, kDialogHeight};
        MapDialogRect(hWnd, &client);
        RECT actual;
        GetClientRect(hWnd, &actual);
        EXPECT_EQ(actual.right, client.right);
        EXPECT_EQ(actual.bottom, client.bottom);
        EXPECT_TRUE(Style(hWnd) & WS_MINIMIZEBOX);
        EXPECT_FALSE(Style(hWnd) & WS_MAXIMIZEBOX);
        EXPECT_TRUE(GetWindowLongPtrW(hWnd, GWL_EXSTYLE) & WS_EX_APPWINDOW);

        // Counts only first-level children; the template's controls, group boxes included, are all
        // direct children of the dialog.
        int nChildren = 0;
        for (HWND h = GetWindow(hWnd, GW_CHILD); h != nullptr; h = GetWindow(h, GW_HWNDNEXT)) {
            ++nChildren;
        }
        EXPECT_EQ(nChildren, 40);
        for (const ControlItem& item : GetPanelControls()) {
            SCOPED_TRACE(item.nId);
            const HWND hControl = GetDlgItem(hWnd, item.nId);
            ASSERT_NE(hControl, nullptr);
            // Position and size are mapped each on its own, as the dialog manager maps them.
            RECT mapped{item.x, item.y, item.cx, item.cy};
            MapDialogRect(hWnd, &mapped);
            // The mapped right and bottom hold the mapped width and height, so the expected corner
            // is the mapped position plus the mapped size.
            const RECT expected{mapped.left, mapped.top, mapped.left + mapped.right,
                                mapped.top + mapped.bottom};
            RECT placed;
            GetWindowRect(hControl, &placed);
            // Converts the two corners from screen to client coordinates, to compare with the
            // template's placement.
            MapWindowPoints(nullptr, hWnd, reinterpret_cast<POINT*>(&placed), 2);
            EXPECT_EQ(placed.left, expected.left);
            EXPECT_EQ(placed.top, expected.top);
            EXPECT_EQ(placed.right, expected.right);
            EXPECT_EQ(placed.bottom, expected.bottom);
            const LONG_PTR nStyle = Style(hControl);
            // Each kind of control is checked by class or by the style bits that set its
            // behaviour; BS_TYPEMASK isolates a button's type from its other style bits.
            switch (item.nKind) {
                case READONLY_EDIT:
                    EXPECT_EQ(ClassName(hControl), L"Edit");
                    EXPECT_TRUE(nStyle & ES_READONLY);
                    EXPECT_TRUE(nStyle & ES_AUTOHSCROLL);
                    break;
                case NUMBER_EDIT:
                    EXPECT_TRUE(nStyle & ES_NUMBER);
                    EXPECT_FALSE(nStyle & ES_READONLY);
                    break;
                case EDIT:
                    EXPECT_EQ(ClassName(hControl), L"Edit");
                    EXPECT_FALSE(nStyle & (ES_NUMBER | ES_READONLY));
                    break;
                case STATIC_TEXT:
                    EXPECT_EQ(ClassName(hControl), L"Static");
                    break;
                case PUSH_BUTTON:
                    // Exactly BS_PUSHBUTTON and not BS_DEFPUSHBUTTON, so no button is the default
                    // one that Enter would press.
                    EXPECT_EQ(nStyle & BS_TYPEMASK, BS_PUSHBUTTON);
                    EXPECT_TRUE(nStyle & BS_MULTILINE);
                    break;
                case GROUP_BOX:
                    EXPECT_EQ(nStyle & BS_TYPEMASK, BS_GROUPBOX);
                    break;
                case CHECK_BOX:
                    EXPECT_EQ(nStyle & BS_TYPEMASK, BS_AUTOCHECKBOX);
                    break;
            }
        }
    });
}

TEST(Win32Panel, StartsWithItsTitleFocusAndIcon) {
    CSonvikDlg dlg;
    RunPanel(dlg, [&](HWND hWnd) {
        wchar_t szTitle[128] = {};
        GetWindowTextW(hWnd, szTitle, 128);
        EXPECT_STREQ(szTitle, L"USB Dongle PELKO 2.5 Host Application");
        GUITHREADINFO gui{};
        gui.cbSize = sizeof(gui);
        // GetGUIThreadInfo reads the focus of the window's own thread, whichever thread this
        // callback runs on.
        GetGUIThreadInfo(GetWindowThreadProcessId(hWnd, nullptr), &gui);
        EXPECT_EQ(gui.hwndFocus, GetDlgItem(hWnd, IDC_USB_NAME));
        const auto hIcon = reinterpret_cast<HICON>(SendMessageW(hWnd, WM_GETICON, ICON_BIG, 0));
        EXPECT_NE(hIcon, nullptr);
        // Dragging the minimized window must show the same big icon.
        EXPECT_EQ(reinterpret_cast<HICON>(SendMessageW(hWnd, WM_QUERYDRAGICON, 0, 0)), hIcon);
    });
}

// Answers 0 for a null icon or one whose info cannot be read. Otherwise it gives the colour
// bitmap's width, or the mask's for a monochrome icon; GetIconInfo hands back bitmaps the caller
// owns, so both are deleted.
int IconWidth(HICON hIcon) {
    ICONINFO info{};
    if (hIcon == nullptr || !GetIconInfo(hIcon, &info)) {
        return 0;
    }
    BITMAP bitmap{};
    GetObjectW(info.hbmColor != nullptr ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return bitmap.bmWidth;
}

// Each icon is drawn for its place at the window's scale, small for the title bar, large for
// Alt+Tab; and again, for the new scale, when the window moves to a monitor of another.
TEST(Win32Panel, ItsIconsAreSizedForTheWindowsDpiAndFollowADpiChange) {
    CSonvikDlg dlg;
    RunPanel(dlg, [&](HWND hWnd) {
        const auto icon = [hWnd](WPARAM nWhich) {
            return reinterpret_cast<HICON>(SendMessageW(hWnd, WM_GETICON, nWhich, 0));
        };
        const UINT nDpi = WindowDpi(hWnd);
        EXPECT_EQ(IconWidth(icon(ICON_SMALL)), MetricForDpi(SM_CXSMICON, nDpi));
        EXPECT_EQ(IconWidth(icon(ICON_BIG)), MetricForDpi(SM_CXICON, nDpi));

        // 192 dpi is twice 96. The suggested rectangle is 500 by 900 (510 − 10, 920 − 20), and the
        // window must take those bounds.
        RECT suggested{10, 20, 510, 920};
        SendMessageW(hWnd, WM_DPICHANGED, MAKEWPARAM(192, 192),
                     reinterpret_cast<LPARAM>(&suggested));
        EXPECT_EQ(IconWidth(icon(ICON_SMALL)), MetricForDpi(SM_CXSMICON, 192));
        RECT window{};
        GetWindowRect(hWnd, &window);
        EXPECT_EQ(window.right - window.left, 500);
        EXPECT_EQ(window.bottom - window.top, 900);
    });
}

TEST(Win32Panel, EachRequestControlRaisesItsOwnRequestOnceHoweverOftenClicked) {
    CSonvikDlg dlg;
    RunPanel(dlg, [&](HWND hWnd) {
        RequestFlags& flags = dlg.GetRequestFlags();
        // Two clicks on control n must raise only request n, and raise it once: the first Take
        // answers true, the second false. Taking it also clears it before the next control.
        for (int n = 0; n < kPanelRequestCount; ++n) {
            const auto nRequest = static_cast<PanelRequest>(n);
            const HWND hControl = GetDlgItem(hWnd, GetRequestControlId(nRequest));
            SendMessageW(hControl, BM_CLICK, 0, 0);
            SendMessageW(hControl, BM_CLICK, 0, 0);
            for (int m = 0; m < kPanelRequestCount; ++m) {
                EXPECT_EQ(flags.IsRaised(static_cast<PanelRequest>(m)), m == n) << n << " " << m;
            }
            EXPECT_TRUE(flags.Take(nRequest));
            EXPECT_FALSE(flags.Take(nRequest));
        }
        // The clicks toggled the boxes twice; one more shows the toggle and its request.
        SendMessageW(GetDlgItem(hWnd, IDC_AVAILABLE), BM_CLICK, 0, 0);
        // The box ends unchecked after three toggles, so it started checked;
        // ToggleNetworkAvailable was taken in the loop and is raised again here.
        EXPECT_FALSE(dlg.IsNetworkAvailable());
        EXPECT_TRUE(flags.IsRaised(ToggleNetworkAvailable));
    });
}

TEST(Win32Panel, EnterEndsTheDialogUnlessAPushButtonHasTheFocusAndEscapeCancels) {
    struct Case {
        int nFocus;
        WPARAM nKey;
        INT_PTR nEnding;
    };
    // Enter on a control that is not a push button ends the dialog with IDOK, and Escape ends it
    // with IDCANCEL.
    const Case cases[] = {{IDC_USB_NAME, VK_RETURN, IDOK},
                          {IDC_OPERATOR, VK_RETURN, IDOK},
                          {IDC_ROAM, VK_RETURN, IDOK},
                          {IDC_SIGNAL, VK_ESCAPE, IDCANCEL}};
    for (const Case& c : cases) {
        CSonvikDlg dlg;
        std::atomic<bool> bEnded{false};
        // RunPanel returns the code the dialog ended with. The callback polls for up to about 2000
        // ms for the window to be destroyed.
        const INT_PTR nEnding = RunPanel(dlg, [&](HWND hWnd) {
            test::PressKey(hWnd, c.nFocus, c.nKey);
            for (int i = 0; i < 2000 && IsWindow(hWnd); ++i) {
                Sleep(1);
            }
            bEnded = !IsWindow(hWnd);
        });
        EXPECT_TRUE(bEnded) << c.nFocus;
        EXPECT_EQ(nEnding, c.nEnding) << c.nFocus;
    }

    CSonvikDlg dlg;
    RunPanel(dlg, [&](HWND hWnd) {
        // Enter on a push button clicks that button instead, raising PlaceIncomingCall, and the
        // window stays open.
        test::PressKey(hWnd, IDC_INCOMING_CALL, VK_RETURN);
        for (int i = 0; i < 2000 && !dlg.GetRequestFlags().IsRaised(PlaceIncomingCall); ++i) {
            Sleep(1);
        }
        EXPECT_TRUE(dlg.GetRequestFlags().IsRaised(PlaceIncomingCall));
        EXPECT_TRUE(IsWindow(hWnd));
    });
}

// Posts IDCANCEL, then keeps writing and reading controls until the window is gone and at least 50
// calls have run. A call that blocked on the vanishing window would stall the loop, and twenty
// rounds vary the timing.
TEST(Win32Panel, AWorkerBusyWithTheControlsAsTheWindowGoesIsNeverLeftWaiting) {
    for (int nRound = 0; nRound < 20; ++nRound) {
        CSonvikDlg dlg;
        std::atomic<int> nWrites{0};
        RunPanel(dlg, [&](HWND hWnd) {
            PostMessageW(hWnd, WM_COMMAND, IDCANCEL, 0);
            while (dlg.GetSafeHwnd() != nullptr || nWrites < 50) {
                dlg.SetUsbNameText(u"busy");
                dlg.IsRoaming();
                ++nWrites;
            }
        });
        EXPECT_GE(nWrites.load(), 50);
    }
}

TEST(Win32Resources, TheStringTableAndIconAreInTheProgram) {
    for (const StringEntry& entry : GetStringTable()) {
        const wchar_t* pszText = nullptr;
        // With a buffer length of 0, LoadStringW points pszText at the resource's own text and
        // returns its length, which has no terminator. The text is therefore compared by length.
        const int nLength = LoadStringW(GetModuleHandleW(nullptr), entry.nId,
                                        reinterpret_cast<LPWSTR>(&pszText), 0);
        ASSERT_GT(nLength, 0) << entry.nId;
        EXPECT_EQ(std::u16string(pszText, pszText + nLength), entry.pszText) << entry.nId;
    }
    wchar_t szNone[8] = {};
    // An ID with no entry in the table (174) must load nothing.
    EXPECT_EQ(LoadStringW(GetModuleHandleW(nullptr), 174, szNone, 8), 0);

    const HICON hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconId));
    ASSERT_NE(hIcon, nullptr);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(hIcon, &info));
    BITMAP colour{};
    GetObjectW(info.hbmColor, sizeof(colour), &colour);
    // The program's icon must have a 32 by 32 colour bitmap.
    EXPECT_EQ(colour.bmWidth, 32);
    EXPECT_EQ(colour.bmHeight, 32);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
}

// The program's manifest, linked in here as well, is the process's activation context: it
// sends comctl32 to the common controls of version 6 (visual styles), so the cases above run
// on those.
TEST(Win32Resources, TheManifestMapsTheCommonControlsToVersion6) {
    ACTCTX_SECTION_KEYED_DATA data{};
    data.cbSize = sizeof data;
    // Looks up comctl32's redirection in the active activation context, which the linked manifest
    // supplies.
    ASSERT_TRUE(FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION,
                                         L"comctl32.dll", &data));
    ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION* pInfo = nullptr;
    SIZE_T nSize = 0;
    DWORD nIndex = data.ulAssemblyRosterIndex;
    // The first call passes no buffer and only learns the size needed; the second fills the
    // buffer.
    QueryActCtxW(0, data.hActCtx, &nIndex, AssemblyDetailedInformationInActivationContext, nullptr,
                 0, &nSize);
    std::vector<char> buffer(nSize);
    ASSERT_TRUE(QueryActCtxW(0, data.hActCtx, &nIndex,
                             AssemblyDetailedInformationInActivationContext, buffer.data(),
                             buffer.size(), &nSize));
    pInfo = reinterpret_cast<ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(buffer.data());
    // The encoded identity is searched for the common-controls assembly name and a version
    // beginning with 6.
    const std::wstring identity(pInfo->lpAssemblyEncodedAssemblyIdentity,
                                pInfo->ulEncodedAssemblyIdentityLength / sizeof(wchar_t));
    EXPECT_NE(identity.find(L"Microsoft.Windows.Common-Controls"), std::wstring::npos);
    EXPECT_NE(identity.find(L"version=\"6."), std::wstring::npos)
        << std::string(identity.begin(), identity.end());
}

}  // namespace
}  // namespace sonvik::win32
