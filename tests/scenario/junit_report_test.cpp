/*
 * Tests the JUnit XML output and its text escaping by searching the formatted text for expected
 * pieces rather than parsing it. Each result is built positionally: file name, a passed flag, a
 * stopped flag, a message, a duration and a list of trace paths. The first two cases check how
 * passed, failed and stopped files become testcase elements and suite counts, and the third checks
 * EscapeXml on its own.
 */
#include "scenario/junit_report.h"

#include <gtest/gtest.h>

namespace sonvik {
namespace {

TEST(JUnitReport, CountsTheFilesAndCarriesEachFailureAndEachFileNotRun) {
    // Three files: a.txt passed, b.txt failed and c.txt was stopped, so the suite counts 3 tests,
    // 1 failure and 1 skipped. Its time of 0.250 matches a.txt's, the only nonzero duration,
    // printed to three decimals.
    const std::string xml = FormatJUnitReport({
        {"a.txt", true, false, {}, std::chrono::duration<double>(0.25), {}},
        {"b.txt", false, false, "b.txt:3: expected out 02, last seen \"x\"", {}, {}},
        {"c.txt", false, true, "the run was stopped", {}, {}},
    });
    EXPECT_NE(xml.find("<testsuites tests=\"3\" failures=\"1\" errors=\"0\" skipped=\"1\" "
                       "time=\"0.250\">"),
              std::string::npos)
        << xml;
    // A stopped file is counted as skipped, not failed; its message goes in a nested skipped
    // element, and its empty duration prints as 0.000.
    EXPECT_NE(xml.find("<testcase classname=\"sonvik\" name=\"c.txt\" time=\"0.000\">\n"
                       "      <skipped message=\"the run was stopped\"/>\n    </testcase>"),
              std::string::npos)
        << xml;
    // A passed file with no traces is a self-closing testcase.
    EXPECT_NE(xml.find("<testcase classname=\"sonvik\" name=\"a.txt\" time=\"0.250\"/>"),
              std::string::npos);
    // The quotes inside the failure message come out as &quot; because the message sits in an
    // attribute.
    EXPECT_NE(xml.find("<failure message=\"b.txt:3: expected out 02, last seen &quot;x&quot;\">"),
              std::string::npos);
}

// A file's own traces ride along as attachments, passed or failed, after the failure.
TEST(JUnitReport, EachFilesTracesAreAttachedInItsSystemOut) {
    const std::string xml = FormatJUnitReport({
        {"a.txt", true, false, {}, {}, {"/r/a.trace", "/r/a.pcapng"}},
        {"b.txt", false, false, "b.txt:3: x", {}, {"/r/b&c.trace"}},
    });
    EXPECT_NE(xml.find("<testcase classname=\"sonvik\" name=\"a.txt\" time=\"0.000\">\n"
                       "      <system-out>[[ATTACHMENT|/r/a.trace]]\n[[ATTACHMENT|/r/a.pcapng]]\n"
                       "</system-out>\n    </testcase>"),
              std::string::npos)
        << xml;
    // The failure element repeats the message as its text, and the system-out comes after it; the
    // ampersand in the trace path is escaped there too.
    EXPECT_NE(xml.find("<failure message=\"b.txt:3: x\">b.txt:3: x</failure>\n"
                       "      <system-out>[[ATTACHMENT|/r/b&amp;c.trace]]\n</system-out>"),
              std::string::npos)
        << xml;
}

TEST(JUnitReport, TextIsEscapedAndNothingXmlForbidsGetsThrough) {
    const struct {
        std::string_view text;
        std::string_view escaped;
    } cases[] = {
        {"<a & 'b'>", "&lt;a &amp; &apos;b&apos;&gt;"},
        {"Op\xC3\xA9rateur", "Op\xC3\xA9rateur"},  // UTF-8 kept
        {"Op\xE9rateur", "Op?rateur"},             // not UTF-8: the byte replaced
        {std::string_view("a\0b\x1b\x7f", 5), "a?b??"},
        // Kept through an attribute's normalisation, which would make them blanks.
        {"a\tb\nc\rd", "a&#9;b&#10;c&#13;d"},
        // The two noncharacters XML forbids; their neighbours are allowed.
        {"x\xEF\xBF\xBEy\xEF\xBF\xBFz\xEF\xBF\xBD", "x?y?z\xEF\xBF\xBD"},
    };
    // Every byte XML cannot carry becomes one '?': a byte that is not UTF-8, NUL, ESC and DEL.
    // U+FFFE and U+FFFF each turn three bytes into a single '?', while U+FFFD next to them is
    // kept. Tab, newline and carriage return become character references instead.
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeXml(c.text), c.escaped) << c.text;
    }
}

}  // namespace
}  // namespace sonvik
