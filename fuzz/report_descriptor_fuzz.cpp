// Arbitrary bytes as a HID report descriptor, as sysfs hands it over for any device plugged in:
// the parser must read no byte past the end, whatever the items claim.
#include <cstdint>
#include <vector>

#include "hid/linux/report_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    // A copy of exactly the input's size, so that any read past it is caught.
    const std::vector<std::uint8_t> descriptor(pData, pData + nSize);
    const auto collections = sonvik::linux_hid::ParseTopLevelCollections(descriptor);
    return collections.size() <= nSize ? 0 : 1;
}
