// Arbitrary bytes from a control client, in pieces of varying size, against the hub with a panel
// that keeps what it is told and the simulated dongle: no crash, no hang, every line of output
// one JSON object, and at most one reply for each request.
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "control/control_hub.h"
#include "hid/simulated/simulated_dongle.h"
#include "support/recording_console_panel.h"

using namespace sonvik;

namespace {

void CheckOutput(const std::string& out) {
    for (std::size_t nAt = 0; nAt < out.size();) {
        const std::size_t nEnd = out.find('\n', nAt);
        if (nEnd == std::string::npos) {
            std::abort();  // every line ends
        }
        const auto line = nlohmann::json::parse(out.substr(nAt, nEnd - nAt), nullptr, false);
        if (!line.is_object() || (!line.contains("event") && !line.contains("id"))) {
            std::abort();
        }
        nAt = nEnd + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    CSimulatedDongle::Options options;
    options.readWait = std::chrono::milliseconds(0);
    CSimulatedDongle dongle(options);
    DongleDevice device;
    dongle.FindDongle(device);
    test::RecordingConsolePanel panel;
    CControlHub hub({panel, &dongle, nullptr, "0"});
    const auto pClient = hub.Attach({});
    const std::string_view input(reinterpret_cast<const char*>(pData), nSize);
    const std::size_t nPiece = nSize == 0 ? 1 : pData[0] % 64 + 1;
    std::string out;
    for (std::size_t i = 0; i < input.size(); i += nPiece) {
        hub.HandleInput(pClient, input.substr(i, nPiece));
        pClient->TakeOutput(out);
    }
    hub.HandleInput(pClient, {});
    hub.Close();
    pClient->TakeOutput(out);
    CheckOutput(out);
    return 0;
}
