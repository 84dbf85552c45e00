// The panel's contract on the Qt panel, offscreen.
#include "support/panel_contract.h"
#include "panel/qt/sonvik_dlg.h"
#include "support/log_contract.h"
#include "support/window_run_contract.h"

namespace sonvik::test {

INSTANTIATE_TYPED_TEST_SUITE_P(Qt, PanelContract, qt::CSonvikDlg);
INSTANTIATE_TYPED_TEST_SUITE_P(Qt, LogContract, qt::CSonvikDlg);
INSTANTIATE_TYPED_TEST_SUITE_P(Qt, WindowRunContract, qt::CSonvikDlg);

}  // namespace sonvik::test
