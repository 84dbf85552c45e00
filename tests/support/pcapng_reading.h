/*
 * Helpers that read back a pcapng file, checking each block's framing as they walk from one block
 * to the next.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace sonvik::test {

inline std::uint32_t Little32(const std::string& bytes, std::size_t nAt) {
    std::uint32_t nValue = 0;
    // Builds the value from byte nAt+3 down to nAt, so bytes 01 00 00 00 give 1.
    for (int i = 3; i >= 0; --i) {
        nValue =
            (nValue << 8) | static_cast<unsigned char>(bytes[nAt + static_cast<std::size_t>(i)]);
    }
    return nValue;
}

// The blocks of a pcapng file, each checked for its two equal lengths and its 4-byte alignment.
inline std::vector<std::string> PcapngBlocks(const std::string& file) {
    std::vector<std::string> blocks;
    for (std::size_t nAt = 0; nAt < file.size();) {
        const std::uint32_t nLength = Little32(file, nAt + 4);
        EXPECT_EQ(nLength % 4, 0u);
        EXPECT_LE(nAt + nLength, file.size());
        // 12 bytes is the least a block can take (type plus two lengths), and stopping below it
        // also keeps a zero length from looping forever.
        if (nLength < 12 || nAt + nLength > file.size()) {
            break;
        }
        EXPECT_EQ(Little32(file, nAt + nLength - 4), nLength);
        blocks.push_back(file.substr(nAt, nLength));
        nAt += nLength;
    }
    return blocks;
}

}  // namespace sonvik::test
