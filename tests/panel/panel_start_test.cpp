#include "panel/panel_start.h"

#include <gtest/gtest.h>

namespace sonvik {
namespace {

class TitleRecorder : public IPanelStartTarget {
  public:
    void SetTitleText(const WideText& text) override { m_title = text; }
    void SetStartText(int, const WideText&) override {}
    void SetStartCheck(int, bool) override {}
    WideText m_title;
};

// Windows side by side, one per dongle: the one chosen with --device is named in the title, and
// a user with one dongle sees the title unchanged.
TEST(PanelStart, TheTitleNamesTheDongleChosenAndOnlyThen) {
    RequestFlags flags;
    TitleRecorder plain;
    SetPanelStartValues(plain, flags);
    EXPECT_EQ(plain.m_title, u"USB Dongle PELKO 2.5 Host Application");
    TitleRecorder chosen;
    SetPanelStartValues(chosen, flags, "1-2.3");
    EXPECT_EQ(chosen.m_title, u"USB Dongle PELKO 2.5 Host Application - 1-2.3");
}

}  // namespace
}  // namespace sonvik
