/*
 * Builds the string table at compile time from the .def rows as UTF-16 literals, and looks IDs up
 * by binary search.
 */
#include "common/string_table.h"

#include <algorithm>
#include <array>

namespace sonvik {

namespace {

constexpr StringEntry kStringTable[] = {
#define SONVIK_STRING(name, id, text) {id, u"" text},
#include "common/string_table.def"
#undef SONVIK_STRING
};

// The lower_bound below needs this order, so a row added out of order fails the build.
static_assert(std::is_sorted(std::begin(kStringTable), std::end(kStringTable),
                             [](const StringEntry& a, const StringEntry& b) {
                                 return a.nId < b.nId;
                             }),
              "the string table is kept in ID order");

}  // namespace

std::span<const StringEntry> GetStringTable() {
    return kStringTable;
}

WideText LoadStringText(unsigned nId) {
    const auto* pEnd = std::end(kStringTable);
    const auto* pEntry =
        std::lower_bound(std::begin(kStringTable), pEnd, nId,
                         [](const StringEntry& entry, unsigned nKey) { return entry.nId < nKey; });
    // A missing ID lands on a larger row or the end, and so gives the empty text.
    return pEntry != pEnd && pEntry->nId == nId ? WideText(pEntry->pszText) : WideText();
}

}  // namespace sonvik
