// Arbitrary bytes as a text trace to convert: the converter must answer a pcapng trace or one
// error line, never crash or hang; the pcapng it answers must be whole blocks, one per packet
// after the section header and the interface.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "session/trace_conversion.h"

using namespace sonvik;

namespace {

void Require(bool bHolds) {
    if (!bHolds) {
        std::abort();
    }
}

std::uint32_t Little32(const std::string& bytes, std::size_t nAt) {
    std::uint32_t nValue = 0;
    for (int i = 3; i >= 0; --i) {
        nValue =
            (nValue << 8) | static_cast<unsigned char>(bytes[nAt + static_cast<std::size_t>(i)]);
    }
    return nValue;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    const std::string_view text(reinterpret_cast<const char*>(pData), nSize);
    TraceConversion conversion;
    std::string error;
    if (!ConvertTextTrace(text, "dongle 0a12:1004", conversion, error)) {
        Require(!error.empty() && error.find('\n') == std::string::npos);
        return 0;
    }
    std::size_t nBlocks = 0;
    for (std::size_t nAt = 0; nAt < conversion.pcapng.size(); ++nBlocks) {
        Require(nAt + 12 <= conversion.pcapng.size());
        const std::uint32_t nLength = Little32(conversion.pcapng, nAt + 4);
        Require(nLength % 4 == 0 && nLength >= 12 && nAt + nLength <= conversion.pcapng.size());
        Require(Little32(conversion.pcapng, nAt + nLength - 4) == nLength);
        nAt += nLength;
    }
    Require(nBlocks == conversion.nPackets + 2);
    return 0;
}
