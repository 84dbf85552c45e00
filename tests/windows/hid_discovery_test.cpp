// Choosing among several dongles on Windows: discovery over a lister of stand-in interfaces
// (files whose text gives the IDs and serial number that hid.dll would read), so that two
// instances, the claim, the listing and --device run through CHidTransport as on a bench.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "hid/dongle_recognition.h"
#include "hid/windows/hid_discovery.h"
#include "hid/windows/hid_transport.h"
#include "support/dongle_instance.h"

namespace sonvik::windows_hid {
namespace {

constexpr std::uint32_t kVendor = 0x0A12;
constexpr std::uint32_t kProduct = 0x1004;

// What the stand-in interface's file says: "VID PID SERIAL", the IDs in hex.
struct FakeInterfaceText {
    std::uint16_t nVendorId = 0;
    std::uint16_t nProductId = 0;
    std::string serialNumber;
};

// Reads the stand-in's text through the handle discovery opened (overlapped, as a HID
// interface is).
FakeInterfaceText ReadFakeText(HANDLE hInterface) {
    char szText[64] = {};
    OVERLAPPED overlapped{};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD nRead = 0;
    if (ReadFile(hInterface, szText, sizeof szText - 1, nullptr, &overlapped) ||
        GetLastError() == ERROR_IO_PENDING) {
        GetOverlappedResult(hInterface, &overlapped, &nRead, TRUE);
    }
    CloseHandle(overlapped.hEvent);
    FakeInterfaceText text;
    std::istringstream fields(std::string(szText, nRead));
    fields >> std::hex >> text.nVendorId >> text.nProductId >> text.serialNumber;
    return text;
}

// The hid.dll calls discovery and the listing make, answered from the stand-in's text.
struct FakeHidDll {
    static BOOLEAN NTAPI GetAttributes(HANDLE hInterface, PHIDD_ATTRIBUTES pAttributes) {
        const FakeInterfaceText text = ReadFakeText(hInterface);
        pAttributes->VendorID = text.nVendorId;
        pAttributes->ProductID = text.nProductId;
        return TRUE;
    }
    static BOOLEAN NTAPI GetPreparsedData(HANDLE, PHIDP_PREPARSED_DATA* ppData) {
        static int nPreparsed = 0;
        *ppData = reinterpret_cast<PHIDP_PREPARSED_DATA>(&nPreparsed);
        return TRUE;
    }
    static BOOLEAN NTAPI FreePreparsedData(PHIDP_PREPARSED_DATA) { return TRUE; }
    static NTSTATUS NTAPI GetCaps(PHIDP_PREPARSED_DATA, PHIDP_CAPS pCaps) {
        pCaps->UsagePage = kDongleUsagePage;
        pCaps->Usage = kDongleUsage;
        return HIDP_STATUS_SUCCESS;
    }
    static BOOLEAN NTAPI GetProductString(HANDLE, PVOID pBuffer, ULONG nLength) {
        return CopyText(u"PELKO Dongle", pBuffer, nLength);
    }
    static BOOLEAN NTAPI GetSerialNumberString(HANDLE hInterface, PVOID pBuffer, ULONG nLength) {
        const std::string serial = ReadFakeText(hInterface).serialNumber;
        return CopyText(std::u16string(serial.begin(), serial.end()), pBuffer, nLength);
    }
    static BOOLEAN CopyText(const std::u16string& text, PVOID pBuffer, ULONG nLength) {
        if ((text.size() + 1) * 2 > nLength) {
            return FALSE;
        }
        std::memcpy(pBuffer, text.c_str(), (text.size() + 1) * 2);
        return TRUE;
    }

    // The one table, filled once: transports keep a reference to theirs.
    static HidApi& Api() {
        static HidApi api;
        api.pGetAttributes = &GetAttributes;
        api.pGetPreparsedData = &GetPreparsedData;
        api.pFreePreparsedData = &FreePreparsedData;
        api.pGetCaps = &GetCaps;
        api.pGetProductString = &GetProductString;
        api.pGetSerialNumberString = &GetSerialNumberString;
        return api;
    }
};

// A bench: two dongles, with another HID device between them and one listed that will not
// open (gone between the listing and the open).
class HidDongleChoice : public ::testing::Test {
  protected:
    HidDongleChoice() {
        m_folder = std::filesystem::temp_directory_path() /
                   ("sonvik-bench-" + std::to_string(GetCurrentProcessId()));
        std::filesystem::create_directories(m_folder);
        Add("gone", "", "Port_#0001.Hub_#0001", false);
        Add("first", "0A12 1004 AAA111", "Port_#0002.Hub_#0001");
        Add("keyboard", "046D C31C KBD", "Port_#0003.Hub_#0001");
        Add("second", "0A12 1004 BBB222", "Port_#0004.Hub_#0001");
    }
    ~HidDongleChoice() override { std::filesystem::remove_all(m_folder); }

    void Add(const std::string& name, const std::string& text, const std::string& location,
             bool bPresent = true) {
        const std::filesystem::path path = m_folder / name;
        if (bPresent) {
            std::ofstream(path) << text;
        }
        m_interfaces.push_back({path.wstring(), location});
    }

    std::string PathOf(std::size_t nIndex) const { return NarrowPath(m_interfaces[nIndex].path); }

    InterfaceLister Lister() const {
        return [interfaces = m_interfaces](const HidApi&) { return interfaces; };
    }

    // One Sonvik instance, over the stand-in hid.dll.
    struct Instance : test::DongleInstance<CHidTransport> {
        explicit Instance(const HidDongleChoice& bench)
            : DongleInstance(FakeHidDll::Api(), bench.Lister()) {}
    };

    std::filesystem::path m_folder;
    std::vector<PresentInterface> m_interfaces;
};

// A second instance passes over the first's dongle to the next free one, a third finds none,
// and a dongle given up is free again.
TEST_F(HidDongleChoice, EachInstanceClaimsItsOwnDongleUntilItGivesItUp) {
    Instance first(*this);
    Instance second(*this);
    Instance third(*this);
    EXPECT_EQ(first.Open(), PathOf(1));
    EXPECT_EQ(second.Open(), PathOf(3));
    EXPECT_EQ(third.Open(), "");

    const auto listed = third.transport.ListDongles(kVendor, kProduct);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_TRUE(listed[0].bClaimed && listed[1].bClaimed);

    first.Close();
    EXPECT_FALSE(third.transport.ListDongles(kVendor, kProduct)[0].bClaimed);
    EXPECT_EQ(third.Open(), PathOf(1));
}

TEST_F(HidDongleChoice, ListingGivesEachDonglesPathIdsNameSerialAndLocation) {
    Instance instance(*this);
    const auto listed = instance.transport.ListDongles(kVendor, kProduct);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1].path, PathOf(3));
    EXPECT_EQ(listed[1].nVendorId, kVendor);
    EXPECT_EQ(listed[1].nProductId, kProduct);
    EXPECT_EQ(listed[1].productName, "PELKO Dongle");
    EXPECT_EQ(listed[1].serialNumber, "BBB222");
    EXPECT_EQ(listed[1].location, "Port_#0004.Hub_#0001");
    EXPECT_FALSE(listed[1].bClaimed);
    EXPECT_EQ(instance.transport.ListDongles(0x046D, 0xC31C).size(), 1u);
    EXPECT_TRUE(instance.transport.ListDongles(kVendor, 0x1005).empty());
}

TEST_F(HidDongleChoice, TheWantedDeviceIsTakenBySerialPathOrLocationAndNoOther) {
    for (const std::string& id :
         {std::string("BBB222"), PathOf(3), std::string("Port_#0004.Hub_#0001")}) {
        Instance instance(*this);
        instance.transport.SetWantedDevice(id);
        EXPECT_EQ(instance.Open(), PathOf(3)) << id;
    }
    Instance holder(*this);
    holder.transport.SetWantedDevice("BBB222");
    ASSERT_EQ(holder.Open(), PathOf(3));
    // Held by another: the wanted dongle is waited for, not swapped for the free one.
    Instance instance(*this);
    instance.transport.SetWantedDevice("BBB222");
    EXPECT_EQ(instance.Open(), "");
    instance.transport.SetWantedDevice("CCC333");
    EXPECT_EQ(instance.Open(), "");
}

TEST(HidLocation, TheNearestNodeNamingAPortIsTheLocation) {
    struct Case {
        std::vector<std::string> locations;  // the collection's, then its ancestors'
        std::string expected;
    };
    const Case cases[] = {
        {{"", "Port_#0002.Hub_#0001", "Port_#0007.Hub_#0003"}, "Port_#0002.Hub_#0001"},
        {{"", "0000.0014.0000.002.000.000.000.000.000", "Port_#0002.Hub_#0001"},
         "Port_#0002.Hub_#0001"},
        {{"", "0000.0014.0000.002.000.000.000.000.000"}, "0000.0014.0000.002.000.000.000.000.000"},
        {{"", ""}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseUsbLocation(c.locations), c.expected);
    }
}

}  // namespace
}  // namespace sonvik::windows_hid
