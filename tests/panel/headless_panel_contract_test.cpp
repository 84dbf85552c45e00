// The panel's contract on the headless panel that the in-process scenario runs use, so that
// what passes there would pass on the real panels.
#include "support/headless_panel.h"
#include "support/log_contract.h"
#include "support/panel_contract.h"
#include "support/window_run_contract.h"

namespace sonvik::test {

INSTANTIATE_TYPED_TEST_SUITE_P(Headless, PanelContract, HeadlessPanel);
INSTANTIATE_TYPED_TEST_SUITE_P(Headless, LogContract, HeadlessPanel);
INSTANTIATE_TYPED_TEST_SUITE_P(Headless, WindowRunContract, HeadlessPanel);

}  // namespace sonvik::test
