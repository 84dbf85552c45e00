#pragma once

#include <span>

#include "common/wide_text.h"

namespace sonvik {

// Every string by its name in the string table.
enum StringId : unsigned {
#define SONVIK_STRING(name, id, text) name = id,
#include "common/string_table.def"
#undef SONVIK_STRING
};

struct StringEntry {
    unsigned nId;
    const char16_t* pszText;
};

// The whole table in ID order, for the panels that set their controls' texts from it.
std::span<const StringEntry> GetStringTable();

// The text of an ID; an ID the table does not hold gives the empty text.
WideText LoadStringText(unsigned nId);

}  // namespace sonvik
