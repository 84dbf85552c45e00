// The log's own bookkeeping, below what a window shows: what a window that falls behind costs,
// and what it is told to redraw.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "panel/log_pane.h"
#include "panel/traffic_log.h"

namespace sonvik {
namespace {

void PostNotes(CTrafficLog& log, int nFrom, int nTo) {
    for (int i = nFrom; i <= nTo; ++i) {
        log.OnNote(std::to_string(i));
    }
}

// A window that takes nothing in (hung, or never drawn) holds at most the newest 10,000 events
// and a count of the rest, not a queue that grows with the traffic.
TEST(TrafficLog, AWindowThatFallsBehindCostsAtMostTheHeldLines) {
    CTrafficLog log(std::chrono::steady_clock::now());
    int nNotices = 0;
    log.SetPendingNotice([&] { ++nNotices; });
    PostNotes(log, 1, 25'000);
    EXPECT_EQ(nNotices, 1);  // one frame asked for, however many wait
    EXPECT_EQ(log.PendingCount(), CTrafficLog::kHeldLines);
    const CTrafficLog::Change change = log.TakePending();
    EXPECT_EQ(change.nAdded, CTrafficLog::kHeldLines);
    EXPECT_EQ(change.nRemoved, 0u);
    EXPECT_TRUE(change.bDroppedLineAdded);
    EXPECT_EQ(log.DroppedCount(), 15'000u);
    EXPECT_EQ(log.LineText(0), "... 15000 earlier lines dropped");
    EXPECT_TRUE(log.LineText(1).ends_with(" note 15001"));
    PostNotes(log, 25'001, 25'001);
    EXPECT_EQ(nNotices, 2);
}

// What the window redraws: lines it showed that went, and new ones, whatever the mix.
TEST(TrafficLog, EachTakeTellsTheLinesGoneFromTheStartAndTheLinesAdded) {
    const struct {
        int nShown;
        int nPosted;
        std::size_t nAdded;
        std::size_t nRemoved;
        bool bDroppedLineAdded;
    } cases[] = {
        {0, 3, 3, 0, false},
        {9'998, 2, 2, 0, false},
        {9'998, 5, 5, 3, true},
        {10'000, 10'000, 10'000, 10'000, true},
        {5'000, 12'000, 10'000, 5'000, true},
    };
    for (const auto& c : cases) {
        CTrafficLog log(std::chrono::steady_clock::now());
        PostNotes(log, 1, c.nShown);
        log.TakePending();
        PostNotes(log, c.nShown + 1, c.nShown + c.nPosted);
        const CTrafficLog::Change change = log.TakePending();
        SCOPED_TRACE(std::to_string(c.nShown) + " shown, " + std::to_string(c.nPosted) + " posted");
        EXPECT_EQ(change.nAdded, c.nAdded);
        EXPECT_EQ(change.nRemoved, c.nRemoved);
        EXPECT_EQ(change.bDroppedLineAdded, c.bDroppedLineAdded);
        EXPECT_TRUE(log.LineText(log.LineCount() - 1)
                        .ends_with(" note " + std::to_string(c.nShown + c.nPosted)));
    }
}

// A selection stays with its lines: each row shown before a take is found again by its text, or
// is gone with its line.
TEST(TrafficLog, EachRowShownBeforeATakeIsFoundAgainWithItsLine) {
    const struct {
        int nShown;
        int nPosted;
    } cases[] = {{5, 3}, {9'998, 5}, {10'000, 1}, {10'003, 2}, {10'000, 10'000}};
    for (const auto& c : cases) {
        CTrafficLog log(std::chrono::steady_clock::now());
        PostNotes(log, 1, c.nShown);
        log.TakePending();
        std::vector<std::string> before;
        for (std::size_t nRow = 0; nRow < log.LineCount(); ++nRow) {
            before.push_back(log.LineText(nRow));
        }
        PostNotes(log, c.nShown + 1, c.nShown + c.nPosted);
        const CTrafficLog::Change change = log.TakePending();
        SCOPED_TRACE(std::to_string(c.nShown) + " shown, " + std::to_string(c.nPosted) + " posted");
        std::size_t nKept = 0;
        for (std::size_t nRow = 0; nRow < before.size(); ++nRow) {
            const std::optional<std::size_t> after = change.RowAfter(nRow);
            if (!after) {
                continue;
            }
            ++nKept;
            ASSERT_LT(*after, log.LineCount()) << nRow;
            if (before[nRow].starts_with("... ")) {
                EXPECT_EQ(*after, 0u);
            } else {
                EXPECT_EQ(log.LineText(*after), before[nRow]) << nRow;
            }
        }
        // Every line still held was found; the dropped line is found when it was shown.
        const std::size_t nHeldBefore = before.size() - (change.bDroppedLineBefore ? 1 : 0);
        EXPECT_EQ(nKept, nHeldBefore - change.nRemoved + (change.bDroppedLineBefore ? 1 : 0));
    }
}

// The Linux program's settings file: one exact line is a choice, anything else none.
TEST(WindowSettings, OnlyAnExactLineIsAChoice) {
    EXPECT_EQ(ParseWindowSettings(WindowSettingsText(true)), true);
    EXPECT_EQ(ParseWindowSettings(WindowSettingsText(false)), false);
    EXPECT_EQ(ParseWindowSettings("log = hidden\r\n"), true);  // saved by a Windows editor
    for (const char* pszText : {"", "log = Hidden", "log=hidden", "log = hidden\nmore", "\n"}) {
        EXPECT_EQ(ParseWindowSettings(pszText), std::nullopt) << pszText;
    }
}

}  // namespace
}  // namespace sonvik
