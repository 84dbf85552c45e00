// Choosing among several dongles on Windows: discovery over a lister of stand-in interfaces
// (files whose text gives the IDs and serial number that hid.dll would read), so that two
// instances, the claim, the listing and --device run through CHidTransport as on a bench; and
// the USB location chosen among a device's nodes.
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
#include "support/dongle_choice_contract.h"

namespace sonvik::windows_hid {
namespace {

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
class HidBench {
  public:
    HidBench() {
        m_folder = std::filesystem::temp_directory_path() /
                   ("sonvik-bench-" + std::to_string(GetCurrentProcessId()));
        std::filesystem::create_directories(m_folder);
        Add("gone", "", "Port_#0001.Hub_#0001", false);
        Add("first", "0A12 1004 AAA111", "Port_#0002.Hub_#0001");
        Add("keyboard", "046D C31C KBD", "Port_#0003.Hub_#0001");
        Add("second", "0A12 1004 BBB222", "Port_#0004.Hub_#0001");
    }
    ~HidBench() { std::filesystem::remove_all(m_folder); }
    HidBench(const HidBench&) = delete;
    HidBench& operator=(const HidBench&) = delete;

    // One Sonvik instance, over the stand-in hid.dll.
    struct Instance : test::DongleInstance<CHidTransport> {
        explicit Instance(const HidBench& bench)
            : DongleInstance(FakeHidDll::Api(), bench.Lister()) {}
    };

    std::string PathOf(int nDongle) const {
        return NarrowPath(m_interfaces[kDongles[nDongle]].path);
    }
    std::string LocationOf(int nDongle) const {
        return m_interfaces[kDongles[nDongle]].readLocation();
    }

  private:
    static constexpr std::size_t kDongles[] = {1, 3};

    void Add(const std::string& name, const std::string& text, const std::string& location,
             bool bPresent = true) {
        const std::filesystem::path path = m_folder / name;
        if (bPresent) {
            std::ofstream(path) << text;
        }
        m_interfaces.push_back({path.wstring(), [location] { return location; }});
    }

    InterfaceLister Lister() const {
        return [interfaces = m_interfaces](const HidApi&) { return interfaces; };
    }

    std::filesystem::path m_folder;
    std::vector<PresentInterface> m_interfaces;
};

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

namespace sonvik::test {

INSTANTIATE_TYPED_TEST_SUITE_P(HidDll, DongleChoiceContract, windows_hid::HidBench);

}  // namespace sonvik::test
