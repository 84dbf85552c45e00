// The console in-process, on a panel that records what the operator's side was asked to do.
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panel/panel_layout.h"
#include "support/recording_console_panel.h"

namespace sonvik {
namespace {

using test::RecordingConsolePanel;

class ConsoleTest : public ::testing::Test {
  protected:
    CConsole m_console{m_panel, nullptr,
                       [this](std::string_view line) { m_lines.emplace_back(line); }};
    RecordingConsolePanel m_panel;
    std::vector<std::string> m_lines;
};

TEST_F(ConsoleTest, AnOperatorNameIsReadAsUtf8AndShownAsUtf8) {
    m_console.HandleLine("set operator Op\xC3\xA9rateur");
    EXPECT_EQ(m_panel.m_texts[IDC_OPERATOR], u"Op\u00e9rateur");  // é is one unit, 0xE9
    m_panel.m_texts[IDC_CALL_STATE] = u"Caf\u00e9";
    m_console.HandleLine("panel");
    EXPECT_EQ(m_lines.at(2), "panel call Caf\xC3\xA9");
}

TEST_F(ConsoleTest, AnOperatorNameThatIsNotUtf8IsAnErrorAndChangesNothing) {
    m_panel.m_texts[IDC_OPERATOR] = u"kept";
    m_console.HandleLine("set operator Op\xE9rateur");
    EXPECT_EQ(m_panel.m_texts[IDC_OPERATOR], u"kept");
    EXPECT_EQ(m_lines, std::vector<std::string>{"error the operator name is not valid UTF-8"});
}

// A byte order mark before the first line is skipped, as a Windows editor writes one; a tab is a
// blank; an error shows control bytes escaped, never as they are.
TEST_F(ConsoleTest, AByteOrderMarkTabsAndControlBytesAreReadAsPeopleMeanThem) {
    m_console.HandleInputText("\xEF\xBB\xBFset\tsignal\t4\n\x1b[31mred\x07\n");
    EXPECT_EQ(m_panel.m_texts[IDC_SIGNAL], u"4");
    EXPECT_EQ(m_lines, std::vector<std::string>{"error unknown command '\\x1b[31mred\\x07'"});
    m_lines.clear();
    m_console.HandleInputText("\xEF\xBB\xBFset signal 5\n");  // only the first line may have one
    EXPECT_EQ(m_lines, std::vector<std::string>{"error unknown command '\xEF\xBB\xBFset'"});
}

TEST_F(ConsoleTest, InputInPiecesOfAnySizeIsCutIntoLines) {
    const std::string text = "set signal 12\r\nset battery 3\nset memory 7";
    for (std::size_t nSize : {std::size_t{1}, std::size_t{4}, text.size()}) {
        m_panel.m_texts.clear();
        for (std::size_t i = 0; i < text.size(); i += nSize) {
            m_console.HandleInputText(std::string_view(text).substr(i, nSize));
        }
        EXPECT_EQ(m_panel.m_texts[IDC_SIGNAL], u"12") << nSize;
        EXPECT_EQ(m_panel.m_texts[IDC_BATTERY], u"3") << nSize;
        EXPECT_FALSE(m_panel.m_texts.contains(IDC_MEMORY_LOCATION)) << nSize;
        m_console.HandleInputText({});  // the end: the last line without its line end
        EXPECT_EQ(m_panel.m_texts[IDC_MEMORY_LOCATION], u"7") << nSize;
    }
    EXPECT_TRUE(m_lines.empty());
}

// A line with no end must not grow the program: past 4 KiB it is one error, and dropped up to
// its end, however much more of it comes.
TEST_F(ConsoleTest, ALineLongerThanTheLimitIsOneErrorAndDroppedToItsEnd) {
    const std::string chunk(1000, 'x');
    m_console.HandleInputText("set operator ");
    for (int i = 0; i < 5000; ++i) {
        m_console.HandleInputText(chunk);
    }
    m_console.HandleInputText("tail\nset operator Vexmor\n");
    EXPECT_EQ(m_lines,
              std::vector<std::string>{"error a line is longer than 4096 bytes; it was dropped"});
    EXPECT_EQ(m_panel.m_texts[IDC_OPERATOR], u"Vexmor");

    const std::string longest = "set operator " + std::string(4096 - 13, 'y');
    m_console.HandleInputText(longest + "\n");  // exactly at the limit: still a line
    EXPECT_EQ(m_panel.m_texts[IDC_OPERATOR].size(), 4096u - 13);
}

}  // namespace
}  // namespace sonvik
