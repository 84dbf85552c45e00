#include "common/utf8_text.h"

#include <gtest/gtest.h>

namespace sonvik {
namespace {

TEST(Utf8Text, WellFormedTextDecodesAndEncodesBack) {
    const struct {
        std::string_view utf8;
        std::u16string_view utf16;
    } cases[] = {
        {"", u""},
        {"Vexmor", u"Vexmor"},
        {"Op\xC3\xA9rateur", u"Op\u00e9rateur"},
        {"\xE2\x82\xAC 5", u"\u20ac 5"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xEF\xBF\xBD", u"\uFFFD"},  // a replacement character typed as such
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeUtf8(c.utf8), std::u16string(c.utf16)) << c.utf8;
        EXPECT_EQ(EncodeUtf8(c.utf16), c.utf8);
    }
}

TEST(Utf8Text, MalformedTextIsRefusedWhole) {
    for (const std::string_view bad : {
             "\xFF",              // never a UTF-8 byte
             "abc\x80",           // a continuation with no lead
             "Op\xC3rateur",      // a lead without its continuation
             "\xE2\x82",          // cut short at the end
             "\xC0\xAF",          // overlong
             "\xED\xA0\x80",      // an encoded surrogate
             "\xF4\x90\x80\x80",  // past U+10FFFF
             "Op\xE9rateur",      // Latin-1, not UTF-8
         }) {
        EXPECT_EQ(DecodeUtf8(bad), std::nullopt) << bad;
    }
    EXPECT_EQ(EncodeUtf8(u"a\xD800"
                         u"b"),
              "a\xEF\xBF\xBD"
              "b");  // an unpaired surrogate
}

}  // namespace
}  // namespace sonvik
