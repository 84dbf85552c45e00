/*
 * Turns scenario results into a JUnit XML document. Counts totals the results into one attribute
 * string, which is used on both the testsuites element and the single testsuite element. Each
 * result becomes a testcase whose name, message and attachment paths pass through EscapeXml, and
 * Seconds formats every time with three decimals. A skipped result gets a skipped element and a
 * failed one a failure element, while a passed result without attachments is written as a
 * self-closed testcase.
 */
#include "scenario/junit_report.h"

#include <algorithm>
#include <cstdio>

#include "common/utf8_text.h"

namespace sonvik {

namespace {

// Three decimals, so 1.23456 s becomes "1.235"; snprintf cuts the text to the buffer rather than
// writing past it.
std::string Seconds(std::chrono::duration<double> time) {
    char szSeconds[32];
    std::snprintf(szSeconds, sizeof szSeconds, "%.3f", time.count());
    return szSeconds;
}

// Failures are the results neither passed nor skipped, so a skipped result, whose bPassed is
// false, counts only under skipped, and errors is always 0. Example: one passed, one failed and
// one skipped, 0.5 s each, give tests="3" failures="1" errors="0" skipped="1" time="1.500".
std::string Counts(const std::vector<ScenarioResult>& results) {
    const auto nFailures =
        std::count_if(results.begin(), results.end(),
                      [](const ScenarioResult& r) { return !r.bPassed && !r.bSkipped; });
    const auto nSkipped = std::count_if(results.begin(), results.end(),
                                        [](const ScenarioResult& r) { return r.bSkipped; });
    std::chrono::duration<double> total{};
    for (const ScenarioResult& result : results) {
        total += result.time;
    }
    return "tests=\"" + std::to_string(results.size()) + "\" failures=\"" +
           std::to_string(nFailures) + "\" errors=\"0\" skipped=\"" + std::to_string(nSkipped) +
           "\" time=\"" + Seconds(total) + "\"";
}

}  // namespace

// UTF-8 is decided once for the whole text, which is then walked byte by byte; in valid UTF-8
// every byte of a multi-byte sequence is at or above 0x80 and is copied through unchanged by the
// default case.
std::string EscapeXml(std::string_view text) {
    // Not UTF-8 (a file name on Linux may be any bytes): each byte past ASCII becomes '?'.
    const bool bUtf8 = DecodeUtf8(text).has_value();
    std::string escaped;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto nByte = static_cast<unsigned char>(c);
        // U+FFFE and U+FFFF: EF BF BE and EF BF BF.
        if (bUtf8 && text.substr(i, 2) == "\xEF\xBF" && i + 2 < text.size() &&
            (text[i + 2] == '\xBE' || text[i + 2] == '\xBF')) {
            escaped += '?';
            // One '?' for the whole three-byte sequence: this skips the two continuation bytes,
            // and the loop's ++i skips the lead byte.
            i += 2;
            continue;
        }
        switch (c) {
            case '\t':
                escaped += "&#9;";
                break;
            case '\n':
                escaped += "&#10;";
                break;
            case '\r':
                escaped += "&#13;";
                break;
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&apos;";
                break;
            default:
                // Control bytes and DEL that the cases above did not map become '?', as does every
                // byte from 0x80 when the text is not UTF-8; "a\x01b" gives "a?b".
                if (nByte < 0x20 || nByte == 0x7F || (nByte >= 0x80 && !bUtf8)) {
                    escaped += '?';
                } else {
                    escaped += c;
                }
        }
    }
    return escaped;
}

std::string FormatJUnitReport(const std::vector<ScenarioResult>& results) {
    // Both elements carry the same counts, as there is one suite, named sonvik.
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites " + Counts(results) +
                      ">\n  <testsuite name=\"sonvik\" " + Counts(results) + ">\n";
    for (const ScenarioResult& result : results) {
        xml += "    <testcase classname=\"sonvik\" name=\"" + EscapeXml(result.path) +
               "\" time=\"" + Seconds(result.time) + "\"";
        std::string body;
        if (result.bSkipped) {
            body += "      <skipped message=\"" + EscapeXml(result.failure) + "\"/>\n";
        } else if (!result.bPassed) {
            const std::string message = EscapeXml(result.failure);
            // Escaped once, then used both as the attribute and as the element's text.
            body += "      <failure message=\"" + message + "\">" + message + "</failure>\n";
        }
        if (!result.attachments.empty()) {
            body += "      <system-out>";
            for (const std::string& path : result.attachments) {
                // Each path goes on its own line inside system-out.
                body += "[[ATTACHMENT|" + EscapeXml(path) + "]]\n";
            }
            body += "</system-out>\n";
        }
        // The body is built first so that a testcase with nothing inside can close itself.
        xml += body.empty() ? "/>\n" : ">\n" + body + "    </testcase>\n";
    }
    return xml + "  </testsuite>\n</testsuites>\n";
}

}  // namespace sonvik
