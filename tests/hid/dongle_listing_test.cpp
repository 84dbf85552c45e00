#include "hid/dongle_listing.h"

#include <gtest/gtest.h>

namespace sonvik {
namespace {

// A USB string descriptor may hold blanks, quotes and worse: --list keeps each line
// unambiguous, and --device takes the serial number as the listing names it.
TEST(DongleListing, AnOddSerialNumberIsQuotedAndStillChosen) {
    const struct {
        const char* pszSerial;
        const char* pszShown;
    } cases[] = {
        {"00A1B2", "serial 00A1B2 location 1-1"},
        {"", "serial - location 1-1"},
        {"GADGET 1", "serial \"GADGET 1\" location 1-1"},
        {"say \"hi\"", "serial \"say \\\"hi\\\"\" location 1-1"},
        {"a\\b", "serial \"a\\\\b\" location 1-1"},
        {"bell\x07", "serial bell\\x07 location 1-1"},
    };
    for (const auto& c : cases) {
        DongleListing dongle;
        dongle.serialNumber = c.pszSerial;
        dongle.location = "1-1";
        EXPECT_EQ(DescribeDongleIdentity(dongle), c.pszShown) << c.pszSerial;
    }

    DongleListing gadget;
    gadget.serialNumber = "GADGET 1";
    EXPECT_TRUE(IsWellFormedDeviceId("GADGET 1"));
    EXPECT_TRUE(NamesDongle("GADGET 1", gadget));
    for (const char* pszBad : {"", " GADGET", "GADGET ", "tab\there", "del\x7f"}) {
        EXPECT_FALSE(IsWellFormedDeviceId(pszBad)) << pszBad;
    }
}

// Wine's paths carry the serial number, blank and all: such a path is quoted whole, its
// backslashes kept, so that the listing's fields stay apart and the path can be copied.
TEST(DongleListing, APathWithABlankIsQuotedWhole) {
    EXPECT_EQ(ShowListedPath("/dev/hidraw0"), "/dev/hidraw0");
    EXPECT_EQ(ShowListedPath("\\\\?\\hid#vid_0a12&pid_1004#1&0"),
              "\\\\?\\hid#vid_0a12&pid_1004#1&0");
    EXPECT_EQ(ShowListedPath("\\\\?\\hid#1537&gadget 1&0"), "\"\\\\?\\hid#1537&gadget 1&0\"");
    EXPECT_EQ(ShowListedPath("/dev/odd\n"), "/dev/odd\\x0a");
}

}  // namespace
}  // namespace sonvik
