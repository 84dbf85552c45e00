/*
 * Converts between UTF-8 and UTF-16 through one decoder, DecodeOne, which turns each malformed
 * sequence into U+FFFD. DecodeUtf8 refuses text where that happens, Utf8ToWide keeps the
 * replacement and stops at a unit limit, and EncodeUtf8 goes the other way.
 */
#include "common/utf8_text.h"

#include <cstdint>

namespace sonvik {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one character at nPos and advances past it.
char32_t DecodeOne(std::string_view s, std::size_t& nPos) {
    const auto nLead = static_cast<unsigned char>(s[nPos++]);
    if (nLead < 0x80) {
        return nLead;
    }
    int nTrail = 0;
    char32_t cValue = 0;
    char32_t cMin = 0;
    // The lead byte fixes the trail count and the smallest value that length may carry. An
    // overlong form such as 0xE0 0x80 0x80, whose value 0 is below 0x800, is therefore refused
    // below.
    if ((nLead & 0xE0) == 0xC0) {
        nTrail = 1, cValue = nLead & 0x1Fu, cMin = 0x80;
    } else if ((nLead & 0xF0) == 0xE0) {
        nTrail = 2, cValue = nLead & 0x0Fu, cMin = 0x800;
    } else if ((nLead & 0xF8) == 0xF0) {
        nTrail = 3, cValue = nLead & 0x07u, cMin = 0x10000;
    } else {
        // A continuation byte, or 0xF8 and above, in lead position gives one replacement for one
        // byte.
        return kReplacement;
    }
    for (int i = 0; i < nTrail; ++i) {
        // A missing or non-continuation trail byte is not consumed, so the next decode starts at
        // it.
        if (nPos >= s.size() || (static_cast<unsigned char>(s[nPos]) & 0xC0) != 0x80) {
            return kReplacement;
        }
        cValue = (cValue << 6) | (static_cast<unsigned char>(s[nPos++]) & 0x3Fu);
    }
    const bool bSurrogate = cValue >= 0xD800 && cValue <= 0xDFFF;
    return cValue < cMin || cValue > 0x10FFFF || bSurrogate ? kReplacement : cValue;
}

void AppendUtf16(WideText& text, char32_t c) {
    if (c < 0x10000) {
        text.push_back(static_cast<char16_t>(c));
        return;
    }
    // For example, U+1F600 has offset 0xF600, which gives 0xD83D then 0xDE00.
    const char32_t cOffset = c - 0x10000;
    text.push_back(static_cast<char16_t>(0xD800 + (cOffset >> 10)));
    text.push_back(static_cast<char16_t>(0xDC00 + (cOffset & 0x3FF)));
}

void AppendUtf8(std::string& text, char32_t c) {
    const auto byte = [](char32_t bits) {
        return static_cast<char>(static_cast<unsigned char>(bits));
    };
    if (c < 0x80) {
        text += byte(c);
    } else if (c < 0x800) {
        // For example, U+00E9 gives 0xC3 0xA9.
        text += byte(0xC0 | (c >> 6));
        text += byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += byte(0xE0 | (c >> 12));
        text += byte(0x80 | ((c >> 6) & 0x3F));
        text += byte(0x80 | (c & 0x3F));
    } else {
        text += byte(0xF0 | (c >> 18));
        text += byte(0x80 | ((c >> 12) & 0x3F));
        text += byte(0x80 | ((c >> 6) & 0x3F));
        text += byte(0x80 | (c & 0x3F));
    }
}

}  // namespace

std::optional<WideText> DecodeUtf8(std::string_view utf8) {
    WideText text;
    std::size_t nPos = 0;
    while (nPos < utf8.size()) {
        const std::size_t nStart = nPos;
        const char32_t c = DecodeOne(utf8, nPos);
        // A replacement that was not itself written as one is a malformed sequence.
        if (c == kReplacement && utf8.substr(nStart, nPos - nStart) != "\xEF\xBF\xBD") {
            return std::nullopt;
        }
        AppendUtf16(text, c);
    }
    return text;
}

std::string EncodeUtf8(std::u16string_view text) {
    std::string utf8;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // A high surrogate followed by a low one is joined, and i steps past the low one. For
            // example, 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        AppendUtf8(utf8, c);
    }
    return utf8;
}

WideText Utf8ToWide(std::string_view utf8, std::size_t nMaxUnits) {
    WideText text;
    std::size_t nPos = 0;
    while (nPos < utf8.size() && text.size() < nMaxUnits) {
        const char32_t c = DecodeOne(utf8, nPos);
        if (c < 0x10000) {
            text.push_back(static_cast<char16_t>(c));
        } else if (text.size() + 2 <= nMaxUnits) {
            const char32_t cOffset = c - 0x10000;
            text.push_back(static_cast<char16_t>(0xD800 + (cOffset >> 10)));
            text.push_back(static_cast<char16_t>(0xDC00 + (cOffset & 0x3FF)));
        } else {
            break;
        }
    }
    return text;
}

}  // namespace sonvik
