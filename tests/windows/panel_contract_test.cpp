// The panel's contract on the Win32 panel, under Wine.
#include "support/panel_contract.h"
#include "panel/win32/sonvik_dlg.h"
#include "support/log_contract.h"
#include "support/window_run_contract.h"

namespace sonvik::test {

INSTANTIATE_TYPED_TEST_SUITE_P(Win32, PanelContract, win32::CSonvikDlg);
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, LogContract, win32::CSonvikDlg);
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, WindowRunContract, win32::CSonvikDlg);

}  // namespace sonvik::test
