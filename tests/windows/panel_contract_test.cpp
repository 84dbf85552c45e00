// The panel's contract on the Win32 panel, under Wine, and what the Win32 log must do on its own.
#include "support/panel_contract.h"

#include <windows.h>

#include <commctrl.h>

#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "panel/win32/sonvik_dlg.h"
#include "support/log_contract.h"
#include "support/window_run_contract.h"

namespace sonvik::test {

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, PanelContract, win32::CSonvikDlg);
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, LogContract, win32::CSonvikDlg);
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, WindowRunContract, win32::CSonvikDlg);

namespace {

// The log's lines that the list shows selected, and the focused one.
std::pair<std::vector<std::string>, std::string> SelectedLines(win32::CSonvikDlg& dlg) {
    const HWND hList = GetDlgItem(dlg.GetSafeHwnd(), IDC_LOG);
    const std::vector<std::string> lines = dlg.GetLogLines();
    std::vector<std::string> selected;
    for (int nRow = ListView_GetNextItem(hList, -1, LVNI_SELECTED); nRow >= 0;
         nRow = ListView_GetNextItem(hList, nRow, LVNI_SELECTED)) {
        selected.push_back(lines.at(static_cast<std::size_t>(nRow)));
    }
    const int nFocus = ListView_GetNextItem(hList, -1, LVNI_FOCUSED);
    return {selected, nFocus >= 0 ? lines.at(static_cast<std::size_t>(nFocus)) : ""};
}

bool EndsWith(const std::vector<std::string>& lines, const std::string& text) {
    return !lines.empty() && lines.back().ends_with(text);
}

}  // namespace

// The list keeps its selection by row number: as old lines go from the top, the selection stays
// on its own lines, and leaves those that went.
TEST(Win32Log, ASelectionStaysWithItsLinesAsOldLinesGo) {
    CTrafficLog log(std::chrono::steady_clock::now());
    FakeWindowActions actions;
    win32::CSonvikDlg dlg;
    dlg.m_pTrafficLog = &log;
    dlg.m_pWindowActions = &actions;
    RunWithWindow(dlg, [&] {
        for (int i = 1; i < 10'000; ++i) {
            log.OnNote("n " + std::to_string(i));
        }
        ASSERT_TRUE(EndsWith(WaitForLogLines(dlg, 9'999), " note n 9999"));
        const HWND hList = GetDlgItem(dlg.GetSafeHwnd(), IDC_LOG);
        for (const int nRow : {0, 1, 5'000}) {
            ListView_SetItemState(hList, nRow, LVIS_SELECTED, LVIS_SELECTED);
        }
        ListView_SetItemState(hList, 5'000, LVIS_FOCUSED, LVIS_FOCUSED);
        const std::vector<std::string> before = dlg.GetLogLines();

        for (int i = 10'000; i <= 10'004; ++i) {  // four go, and the dropped line comes first
            log.OnNote("n " + std::to_string(i));
        }
        ASSERT_TRUE(EndsWith(
            WaitForLog(dlg, [](const auto& lines) { return EndsWith(lines, " note n 10004"); }),
            " note n 10004"));
        auto [selected, focused] = SelectedLines(dlg);
        EXPECT_EQ(selected, std::vector<std::string>{before[5'000]});
        EXPECT_EQ(focused, before[5'000]);

        ListView_SetItemState(hList, 0, LVIS_SELECTED, LVIS_SELECTED);  // the dropped line
        for (int i = 10'005; i <= 10'006; ++i) {
            log.OnNote("n " + std::to_string(i));
        }
        const std::vector<std::string> after =
            WaitForLog(dlg, [](const auto& lines) { return EndsWith(lines, " note n 10006"); });
        ASSERT_TRUE(EndsWith(after, " note n 10006"));
        std::tie(selected, focused) = SelectedLines(dlg);
        EXPECT_EQ(selected, (std::vector<std::string>{after[0], before[5'000]}));
        EXPECT_EQ(after[0], "  ... 6 earlier lines dropped");
        EXPECT_EQ(focused, before[5'000]);
    });
}

}  // namespace sonvik::test
