// The Windows icon made from the panel's artwork: the file the resource compiler takes, read back
// pixel by pixel against the XPM it came from.
#include "resources/icon_file.h"

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <tuple>

namespace sonvik {
namespace {

std::uint32_t Read(const std::vector<std::uint8_t>& bytes, std::size_t nAt, int nBytes) {
    std::uint32_t nValue = 0;
    for (int i = nBytes - 1; i >= 0; --i) {
        nValue = nValue << 8 | bytes.at(nAt + static_cast<std::size_t>(i));
    }
    return nValue;
}

// One image of the icon: where it starts and its side.
struct Image {
    std::size_t nAt;
    int nSide;
};

// The pixel at (x, y), counted from the top left, as its palette colour 0xRRGGBB, and whether
// the mask lets the background through.
struct Pixel {
    std::uint32_t nRgb;
    bool bTransparent;
    bool operator==(const Pixel&) const = default;
};
Pixel PixelAt(const std::vector<std::uint8_t>& ico, Image image, int x, int y) {
    const auto nSide = static_cast<std::size_t>(image.nSide);
    const std::size_t nPalette = image.nAt + 40;
    const std::size_t nXor = nPalette + 16 * 4;
    const std::size_t nAnd = nXor + nSide * nSide / 2;
    const auto nRow = static_cast<std::size_t>(image.nSide - 1 - y);  // stored bottom row first
    const std::uint8_t nPair = ico.at(nXor + nRow * nSide / 2 + static_cast<std::size_t>(x / 2));
    const std::size_t nIndex = x % 2 == 0 ? nPair >> 4 : nPair & 0xF;
    // Stored blue, green, red: read little-endian, that is 0xRRGGBB.
    const std::uint32_t nRgb = Read(ico, nPalette + nIndex * 4, 3);
    const std::uint8_t nMask = ico.at(nAnd + nRow * nSide / 8 + static_cast<std::size_t>(x / 8));
    return {nRgb, (nMask >> (7 - x % 8) & 1) != 0};
}

TEST(IconFile, TheArtworkBecomesSixteenColourIconsOf32And64Pixels) {
    std::ifstream file(SONVIK_SOURCE_DIR "/resources/sonvik_icon.xpm");
    const std::string xpm(std::istreambuf_iterator<char>(file), {});
    std::vector<std::uint8_t> ico;
    std::string error;
    ASSERT_TRUE(ConvertXpmToIco(xpm, ico, error)) << error;

    const std::size_t nSmallBytes = 40 + 64 + 512 + 128;
    const std::size_t nLargeBytes = 40 + 64 + 2048 + 512;
    ASSERT_EQ(ico.size(), 6u + 2 * 16 + nSmallBytes + nLargeBytes);
    EXPECT_EQ(Read(ico, 2, 2), 1u);  // an icon
    EXPECT_EQ(Read(ico, 4, 2), 2u);  // two images
    const Image small{38, 32};
    const Image large{38 + nSmallBytes, 64};
    for (const auto& [nEntry, image, nBytes] :
         {std::tuple{6u, small, nSmallBytes}, std::tuple{22u, large, nLargeBytes}}) {
        SCOPED_TRACE(image.nSide);
        EXPECT_EQ(ico[nEntry], image.nSide);
        EXPECT_EQ(ico[nEntry + 1], image.nSide);
        EXPECT_EQ(ico[nEntry + 2], 16);
        EXPECT_EQ(Read(ico, nEntry + 6, 2), 4u);  // bits per pixel
        EXPECT_EQ(Read(ico, nEntry + 8, 4), nBytes);
        EXPECT_EQ(Read(ico, nEntry + 12, 4), image.nAt);
        EXPECT_EQ(Read(ico, image.nAt + 4, 4), static_cast<std::uint32_t>(image.nSide));
        EXPECT_EQ(Read(ico, image.nAt + 8, 4), 2u * image.nSide);  // the image with its mask
    }

    // Row 1 of the artwork: "...........kkkkkkkkkk..........."
    EXPECT_TRUE(PixelAt(ico, small, 0, 0).bTransparent);
    EXPECT_EQ(PixelAt(ico, small, 0, 0).nRgb, 0u);  // black under the mask, so nothing tints it
    EXPECT_TRUE(PixelAt(ico, small, 10, 1).bTransparent);
    EXPECT_FALSE(PixelAt(ico, small, 11, 1).bTransparent);
    EXPECT_EQ(PixelAt(ico, small, 11, 1).nRgb, 0x0B2247u);
    // Row 7: "...kkbbbbwwwbbccbbccbbbbbbbkk..."
    EXPECT_EQ(PixelAt(ico, small, 9, 7).nRgb, 0xFFFFFFu);
    EXPECT_EQ(PixelAt(ico, small, 14, 7).nRgb, 0x5FD0F0u);
    EXPECT_EQ(PixelAt(ico, small, 8, 7).nRgb, 0x1B4F9Cu);

    // The large image is the small one with every pixel doubled.
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            ASSERT_EQ(PixelAt(ico, large, x, y), PixelAt(ico, small, x / 2, y / 2))
                << x << "," << y;
        }
    }
}

TEST(IconFile, ArtworkItCannotTakeIsRefused) {
    // Built by appending: GCC 12 at -O3 warns falsely on a literal plus a string (-Wrestrict).
    const auto join = [](std::initializer_list<std::string_view> parts) {
        std::string text;
        for (const std::string_view part : parts) {
            text.append(part);
        }
        return text;
    };
    const std::string row(32, 'a');
    std::string rows;
    for (int i = 0; i < 32; ++i) {
        rows += join({"\"", row, "\",\n"});
    }
    std::string sixteen = "\"32 32 16 1\",\n";
    for (int i = 0; i < 16; ++i) {
        sixteen += join({"\"", std::string(1, static_cast<char>('a' + i)), " c #000000\",\n"});
    }
    const std::string cases[] = {
        "",
        join({"\"16 16 1 1\",\n\"a c #102030\",\n", rows}),
        join({"\"32 32 1 2\",\n\"aa c #102030\",\n", rows}),
        join({sixteen, rows}),
        join({"\"32 32 1 1\",\n\"a c red\",\n", rows}),
        join({"\"32 32 1 1\",\n\"b c #102030\",\n", rows}),
        join({"\"32 32 1 1\",\n\"a c #102030\",\n\"", row, "\",\n"}),
    };
    for (const std::string& xpm : cases) {
        std::vector<std::uint8_t> ico;
        std::string error;
        EXPECT_FALSE(ConvertXpmToIco(xpm, ico, error)) << xpm.substr(0, 40);
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace sonvik
