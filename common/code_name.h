#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace sonvik {

// A value of one of the protocol's enums and its name in traces. Each enum's list of values is
// kept once, beside the enum, as an X-macro that makes both the enum and its names.
struct CodeName {
    std::int32_t nValue;
    std::string_view name;
};

// The name of a value; "sub-code N" for one the list does not hold.
inline std::string NameOfCode(std::span<const CodeName> names, std::int32_t nValue) {
    for (const CodeName& entry : names) {
        if (entry.nValue == nValue) {
            return std::string(entry.name);
        }
    }
    // Appended: GCC 12 at -O3 warns falsely of overlapping copies on a literal plus a string.
    return std::string("sub-code ").append(std::to_string(nValue));
}

}  // namespace sonvik

// For an X-macro list of (name, value, text, ...) rows: the enum's members, and its names.
#define SONVIK_ENUM_MEMBER(name, value, text, ...) name = value,
#define SONVIK_CODE_NAME(name, value, text, ...) {value, text},
