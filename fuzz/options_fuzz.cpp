// Arbitrary bytes as the configuration file, and as a command line (arguments split at NUL
// bytes): each parser either accepts with IDs in range or refuses with a reason.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "session/command_line.h"

namespace {

using namespace sonvik;

void CheckIds(const std::optional<std::uint32_t>& vendorId,
              const std::optional<std::uint32_t>& productId) {
    if (vendorId.value_or(0) > 0xFFFF || productId.value_or(0) > 0xFFFF) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const std::string_view text(reinterpret_cast<const char*>(pData), nSize);
    std::string error;
    ConfigFile config;
    if (ParseConfigText(text, config, error)) {
        CheckIds(config.vendorId, config.productId);
    } else if (error.empty()) {
        std::abort();  // a refusal always says why
    }

    std::vector<std::string_view> args;
    for (std::size_t nStart = 0; nStart <= text.size();) {
        const std::size_t nEnd = std::min(text.find('\0', nStart), text.size());
        args.push_back(text.substr(nStart, nEnd - nStart));
        nStart = nEnd + 1;
    }
    CommandLine options;
    error.clear();
    if (ParseCommandLine(args, options, error)) {
        CheckIds(options.vendorId, options.productId);
    } else if (error.empty()) {
        std::abort();
    }
    return 0;
}
