// Arbitrary bytes as the console's standard input, in pieces of varying size, against a panel
// that keeps what it is told and the simulated dongle: no crash, no hang, and every answer one
// line.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/console.h"
#include "hid/simulated/simulated_dongle.h"
#include "support/recording_console_panel.h"

using namespace sonvik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    CSimulatedDongle::Options options;
    options.readWait = std::chrono::milliseconds(0);
    CSimulatedDongle dongle(options);
    DongleDevice device;
    dongle.FindDongle(device);  // open, so that the hands-free side is heard
    test::RecordingConsolePanel panel;
    CConsole console(panel, &dongle, [](std::string_view line) {
        if (line.find('\n') != std::string_view::npos) {
            std::abort();  // an answer is one line
        }
    });
    const std::string_view input(reinterpret_cast<const char*>(pData), nSize);
    // The first byte sets how the input is cut, as a pipe might deliver it.
    const std::size_t nPiece = nSize == 0 ? 1 : pData[0] % 64 + 1;
    for (std::size_t i = 0; i < input.size(); i += nPiece) {
        console.HandleInputText(input.substr(i, nPiece));
    }
    console.HandleInputText({});
    return 0;
}
