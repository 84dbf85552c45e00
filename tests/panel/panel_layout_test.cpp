/*
 * Checks the panel's control table and the small conversions the panel uses. Controls must be
 * unique, fit inside the dialog, and map to and from panel requests. The start-up texts follow a
 * fixed order. Number fields, operator names and dialog units convert by fixed rules, shown here
 * case by case.
 */
#include "panel/panel_layout.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "common/string_table.h"
#include "poll/request_table.h"

namespace sonvik {
namespace {

TEST(PanelLayout, ControlsAreUniqueAndEveryRequestHasAClickableControl) {
    const auto controls = GetPanelControls();
    // An exact count, so adding or removing a control must update this test.
    ASSERT_EQ(controls.size(), 40u);
    std::set<int> ids;
    for (const ControlItem& c : controls) {
        EXPECT_TRUE(ids.insert(c.nId).second) << c.nId;
        EXPECT_LE(c.x + c.cx, kDialogWidth) << c.nId;
        EXPECT_LE(c.y + c.cy, kDialogHeight) << c.nId;
    }
    for (int i = 0; i < kPanelRequestCount; ++i) {
        // A round trip from request to control id to control and back to the same request.
        const ControlItem* pControl = FindPanelControl(GetRequestControlId(PanelRequest(i)));
        ASSERT_NE(pControl, nullptr) << i;
        EXPECT_TRUE(pControl->nKind == PUSH_BUTTON || pControl->nKind == CHECK_BOX) << i;
        EXPECT_EQ(FindRequestOfControl(pControl->nId), PanelRequest(i));
    }
    EXPECT_EQ(FindRequestOfControl(IDC_LAST_DIAL), std::nullopt);  // the box that raises nothing
    EXPECT_EQ(FindRequestOfControl(IDC_USB_NAME), std::nullopt);
}

// The start-up order is the one the window has always set its texts in, written out here by
// hand so that a slip in the control table's start column shows.
TEST(PanelLayout, StartUpSetsTwentyNineTextsInTheirOrder) {
    std::vector<unsigned> stringIds;
    std::set<int> controls;
    for (const ControlItem* pControl : GetInitialTextOrder()) {
        EXPECT_FALSE(LoadStringText(pControl->nStringId).empty()) << pControl->nId;
        stringIds.push_back(pControl->nStringId);
        controls.insert(pControl->nId);
    }
    // The order is given by hand and is not ascending; for example, 141 comes between 130 and 131.
    EXPECT_EQ(stringIds, (std::vector<unsigned>{129, 130, 141, 131, 132, 142, 155, 157, 160, 168,
                                                167, 169, 173, 133, 134, 148, 149, 150, 151, 147,
                                                152, 153, 156, 158, 159, 163, 165, 164, 171}));
    // 29 distinct controls for 29 texts, so no control is set twice.
    EXPECT_EQ(controls.size(), 29u);
    EXPECT_EQ(FindPanelControl(IDC_END_CALL)->nStringId, 0u);  // "End Call" keeps its template text
}

TEST(PanelLayout, NumberFieldsReadAsUnsigned32BitDecimals) {
    const struct {
        const char16_t* pszText;
        std::uint32_t nExpected;
    } kCases[] = {
        {u"5", 5},
        {u"0", 0},
        {u"", 0},
        {u"  42", 42},
        {u"4294967295", 4294967295u},
        {u"4294967296", 0},
        {u"99999999999", 0},
        {u"12a", 0},
        {u"-1", 0},
        {u"+1", 0},
        {u"   ", 0},
        {u"007", 7},
        {u"1 ", 0},
        {u"\u0661", 0},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(ParsePanelNumber(c.pszText), c.nExpected);
    }
}

TEST(PanelLayout, OperatorNameIsCutToNineUnits) {
    // The first nine units are kept: "Vexmor Mobile" becomes "Vexmor Mo". Shorter and empty names
    // pass unchanged.
    EXPECT_EQ(TruncateOperatorName(u"Vexmor Mobile"), u"Vexmor Mo");
    EXPECT_EQ(TruncateOperatorName(u"Short"), u"Short");
    EXPECT_EQ(TruncateOperatorName(u""), u"");
}

TEST(PanelLayout, DialogUnitsRoundAsTheWindowSystemRounds) {
    const DialogBaseUnits base{6, 13};
    const PixelRect rect = MapDialogRect(132, 21, 172, 16, base);
    // Horizontal units scale by base x / 4 and vertical units by base y / 8, rounded to nearest.
    // For example, 172 * 6 / 4 = 258 and 16 * 13 / 8 = 26.
    EXPECT_EQ(rect.x, 198);  // 132 * 6 / 4
    EXPECT_EQ(rect.y, 34);   // 21 * 13 / 8 = 34.125
    EXPECT_EQ(rect.cx, 258);
    EXPECT_EQ(rect.cy, 26);
    EXPECT_EQ(MapDialogRect(1, 3, 0, 0, {7, 12}).x, 2);  // 1.75
    EXPECT_EQ(MapDialogRect(0, 3, 0, 0, {7, 12}).y, 5);  // 4.5 rounds up
}

}  // namespace
}  // namespace sonvik
