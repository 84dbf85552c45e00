/*
 * Converts the 32 x 32 XPM artwork text into an ICO file in memory. ReadArtwork first parses the
 * quoted strings into an Artwork: a 16-entry palette with entry 0 left black, one palette index
 * per pixel, and a transparency flag per pixel. WriteIco then writes the ICO directory, followed
 * by one 4-bit bitmap per scale in kScales. Each bitmap is enlarged by repeating pixels, and the
 * directory offsets are computed from ImageBytes so they match what WriteImage later appends.
 */
#include "resources/icon_file.h"

#include <array>
#include <charconv>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>

namespace sonvik {

namespace {

constexpr std::size_t kSide = 32;
constexpr std::size_t kPaletteSize = 16;
// The artwork as drawn, and doubled pixel for pixel for 200 %, where Windows would otherwise
// blur the 32 x 32 image up. Other scales are drawn down from the next larger image.
constexpr std::size_t kScales[] = {1, 2};
constexpr std::size_t kImageCount = std::size(kScales);
// The 6-byte ICO header plus a 16-byte directory entry per image: 38 bytes for the two images.
constexpr std::size_t kHeaderBytes = 6 + 16 * kImageCount;  // the directory and its entries
// The size of the bitmap info header that starts each image.
constexpr std::size_t kInfoBytes = 40;

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

// The XPM's quoted strings, in order: the values line, the colours, the pixel rows.
std::vector<std::string> QuotedStrings(std::string_view xpm) {
    std::vector<std::string> strings;
    // Scans quote to quote; an unmatched last quote ends the scan and its text is dropped.
    for (std::size_t nOpen = xpm.find('"'); nOpen != std::string_view::npos;) {
        const std::size_t nClose = xpm.find('"', nOpen + 1);
        if (nClose == std::string_view::npos) {
            break;
        }
        strings.emplace_back(xpm.substr(nOpen + 1, nClose - nOpen - 1));
        nOpen = xpm.find('"', nClose + 1);
    }
    return strings;
}

// "#RRGGBB" as a colour, or "None" as transparency (nullopt); false for anything else.
bool ParseColour(std::string_view value, std::optional<Rgb>& colour) {
    if (value == "None") {
        colour.reset();
        return true;
    }
    unsigned nRgb = 0;
    if (value.size() != 7 || value[0] != '#' ||
        std::from_chars(value.data() + 1, value.data() + 7, nRgb, 16).ptr != value.data() + 7) {
        return false;
    }
    colour = Rgb{static_cast<std::uint8_t>(nRgb >> 16), static_cast<std::uint8_t>(nRgb >> 8),
                 static_cast<std::uint8_t>(nRgb)};
    return true;
}

// At most 4 bytes.
void PutLittleEndian(std::vector<std::uint8_t>& out, std::uint32_t nValue, int nBytes) {
    for (int i = 0; i < nBytes; ++i) {
        out.push_back(static_cast<std::uint8_t>(nValue >> (8 * i)));
    }
}

struct Artwork {
    std::array<Rgb, kPaletteSize> palette{};
    std::array<std::array<std::uint8_t, kSide>, kSide> index{};  // top row first
    std::array<std::array<bool, kSide>, kSide> bTransparent{};
};

bool ReadArtwork(std::string_view xpm, Artwork& art, std::string& error) {
    const std::vector<std::string> strings = QuotedStrings(xpm);
    int nWidth = 0, nHeight = 0, nColours = 0, nCharsPerPixel = 0;
    if (strings.empty() ||
        !(std::istringstream(strings[0]) >> nWidth >> nHeight >> nColours >> nCharsPerPixel)) {
        error = "no XPM values line";
        return false;
    }
    const int nSide = static_cast<int>(kSide);
    if (nWidth != nSide || nHeight != nSide || nCharsPerPixel != 1 || nColours < 1 ||
        nColours >= static_cast<int>(kPaletteSize) ||
        strings.size() < static_cast<std::size_t>(1 + nColours) + kSide) {
        error = "the artwork must be 32 x 32, one character per pixel, at most 15 colours";
        return false;
    }
    std::map<char, std::optional<std::uint8_t>> keys;  // nullopt: transparent
    // Palette entry 0 is reserved for transparent pixels, so listed colours take 1 to 15. This is
    // why at most 15 colours fit.
    std::uint8_t nNext = 1;
    for (int i = 0; i < nColours; ++i) {
        const std::string& line = strings[static_cast<std::size_t>(1 + i)];
        std::optional<Rgb> colour;
        // A colour line reads as key character, " c ", then the value; for example, "a c #FF0000".
        if (line.size() < 5 || line.substr(1, 3) != " c " || !ParseColour(line.substr(4), colour)) {
            error = "unreadable colour line: " + line;
            return false;
        }
        if (colour) {
            art.palette[nNext] = *colour;
            // A key listed twice keeps its last meaning, though its earlier colour still occupies
            // a palette slot.
            keys[line[0]] = nNext++;
        } else {
            keys[line[0]] = std::nullopt;
        }
    }
    for (std::size_t y = 0; y < kSide; ++y) {
        const std::string& row = strings[static_cast<std::size_t>(1 + nColours) + y];
        if (row.size() != kSide) {
            error = "pixel row " + std::to_string(y) + " is not 32 wide";
            return false;
        }
        for (std::size_t x = 0; x < kSide; ++x) {
            const auto key = keys.find(row[static_cast<std::size_t>(x)]);
            if (key == keys.end()) {
                error = "pixel row " + std::to_string(y) + " uses an unlisted colour";
                return false;
            }
            art.bTransparent[y][x] = !key->second.has_value();
            // Transparent pixels get index 0, black, so the mask alone decides what shows through.
            art.index[y][x] = key->second.value_or(0);
        }
    }
    return true;
}

// Two pixels per byte in the colour rows, one bit per pixel in the mask rows; both are 4-byte
// aligned at these sides.
std::size_t ImageBytes(std::size_t nSide) {
    // For side 32 this is 40 + 64 + 512 + 128 = 744 bytes. For side 64 it is 40 + 64 + 2048 + 512
    // = 2664. The rows are 16 or 32 colour bytes and 4 or 8 mask bytes, all multiples of 4, so no
    // row padding is needed.
    return kInfoBytes + kPaletteSize * 4 + nSide * nSide / 2 + nSide * nSide / 8;
}

void WriteDirectoryEntry(std::size_t nSide, std::size_t nOffset, std::vector<std::uint8_t>& ico) {
    // Width and height are single bytes here, which 32 and 64 fit; 16 is the colour count and the
    // last byte is reserved.
    ico.insert(ico.end(), {static_cast<std::uint8_t>(nSide), static_cast<std::uint8_t>(nSide),
                           kPaletteSize, 0});
    PutLittleEndian(ico, 1, 2);  // planes
    PutLittleEndian(ico, 4, 2);  // bits per pixel
    PutLittleEndian(ico, static_cast<std::uint32_t>(ImageBytes(nSide)), 4);
    PutLittleEndian(ico, static_cast<std::uint32_t>(nOffset), 4);
}

// The artwork with each pixel drawn nScale x nScale.
void WriteImage(const Artwork& art, std::size_t nScale, std::vector<std::uint8_t>& ico) {
    const std::size_t nSide = kSide * nScale;
    PutLittleEndian(ico, kInfoBytes, 4);
    PutLittleEndian(ico, static_cast<std::uint32_t>(nSide), 4);
    // An icon bitmap states twice its height because the colour rows and the mask rows are
    // stacked.
    PutLittleEndian(ico, static_cast<std::uint32_t>(nSide * 2), 4);  // colour rows, mask rows
    PutLittleEndian(ico, 1, 2);
    PutLittleEndian(ico, 4, 2);
    PutLittleEndian(ico, 0, 4);  // uncompressed
    PutLittleEndian(
        ico, static_cast<std::uint32_t>(ImageBytes(nSide) - kInfoBytes - kPaletteSize * 4), 4);
    ico.insert(ico.end(), 16, 0);  // resolution and colour counts: the defaults
    for (const Rgb& colour : art.palette) {
        // Palette entries are written as blue, green, red and a zero byte.
        ico.insert(ico.end(), {colour.b, colour.g, colour.r, 0});
    }
    for (std::size_t nRow = 0; nRow < nSide; ++nRow) {
        // Bitmaps store the bottom row first. At scale 2 with side 64, output rows 0 and 1 both
        // take artwork row 31.
        const std::size_t y = (nSide - 1 - nRow) / nScale;  // bottom row first
        for (std::size_t x = 0; x < nSide; x += 2) {
            // The first pixel goes in the high nibble. At scale 2, x = 0 and x + 1 = 1 both map to
            // artwork column 0, so each colour is doubled across.
            ico.push_back(static_cast<std::uint8_t>(art.index[y][x / nScale] << 4 |
                                                    art.index[y][(x + 1) / nScale]));
        }
    }
    for (std::size_t nRow = 0; nRow < nSide; ++nRow) {
        const std::size_t y = (nSide - 1 - nRow) / nScale;
        for (std::size_t x = 0; x < nSide; x += 8) {
            std::uint8_t nBits = 0;
            for (std::size_t bit = 0; bit < 8; ++bit) {
                nBits = static_cast<std::uint8_t>(
                    nBits << 1 | (art.bTransparent[y][(x + bit) / nScale] ? 1 : 0));
            }
            ico.push_back(nBits);
        }
    }
}

void WriteIco(const Artwork& art, std::vector<std::uint8_t>& ico) {
    ico.clear();
    PutLittleEndian(ico, 0, 2);  // reserved
    PutLittleEndian(ico, 1, 2);  // an icon
    PutLittleEndian(ico, kImageCount, 2);
    // The first image follows directly after the header and directory; each later one follows the
    // previous image's ImageBytes.
    std::size_t nOffset = kHeaderBytes;
    for (const std::size_t nScale : kScales) {
        WriteDirectoryEntry(kSide * nScale, nOffset, ico);
        nOffset += ImageBytes(kSide * nScale);
    }
    for (const std::size_t nScale : kScales) {
        WriteImage(art, nScale, ico);
    }
}

}  // namespace

bool ConvertXpmToIco(std::string_view xpm, std::vector<std::uint8_t>& ico, std::string& error) {
    Artwork art;
    if (!ReadArtwork(xpm, art, error)) {
        return false;
    }
    WriteIco(art, ico);
    return true;
}

}  // namespace sonvik
