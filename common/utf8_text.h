#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "common/wide_text.h"

namespace sonvik {

// UTF-8 to UTF-16, at most nMaxUnits code units; a malformed sequence becomes U+FFFD. A
// character whose surrogate pair would not fit whole is left out. For text from devices.
WideText Utf8ToWide(std::string_view utf8, std::size_t nMaxUnits);

// UTF-8 to UTF-16, or nothing when the text is not well-formed UTF-8. For text people typed.
std::optional<WideText> DecodeUtf8(std::string_view utf8);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string EncodeUtf8(std::u16string_view text);

}  // namespace sonvik
