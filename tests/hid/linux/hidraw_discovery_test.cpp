/*
 * Tests hidraw discovery on Linux against a FakeSysfs tree in a scratch folder. The tests cover
 * parsing HID_ID from uevent text, listing nodes, and matching a node by ids and by its vendor
 * collection. They also check how CHidrawTransport opens, lists and reports on nodes, and how
 * UTF-8 text becomes bounded UTF-16. OpenWatch asks the kernel, through inotify, which /dev files
 * were opened, so the tests can prove that only the chosen node was touched. HidrawBench feeds the
 * shared DongleChoiceContract suite.
 */
#include "hid/linux/hidraw_discovery.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <utility>

#include "common/utf8_text.h"
#include "fake_sysfs.h"
#include "hid/linux/hidraw_transport.h"
#include "support/dongle_choice_contract.h"

namespace sonvik::linux_hid {
namespace {

using test::FakeSysfs;
using test::kDongleDescriptor;
using test::kKeyboardDescriptor;

constexpr std::uint32_t kVendor = 0x0A12;
constexpr std::uint32_t kProduct = 0x1004;
// Bus, vendor and product in hex as the kernel writes HID_ID; it matches kVendor and kProduct on
// bus 3.
const std::string kDongleId = "0003:00000A12:00001004";

TEST(HidrawUevent, ReadsBusAndIds) {
    const auto id = ParseHidIdFromUevent("DRIVER=hid-generic\nHID_ID=0003:00000A12:00001004\n");
    ASSERT_TRUE(id);
    EXPECT_EQ(id->nBus, 3u);
    EXPECT_EQ(id->nVendorId, 0x0A12u);
    EXPECT_EQ(id->nProductId, 0x1004u);
    EXPECT_TRUE(ParseHidIdFromUevent("HID_ID=0005:0000FFFF:0000ABCD"));
    // Rejected cases: no key at all, a missing product, an empty vendor, a non-hex digit, and a
    // key with a prefix.
    for (const char* pszBad :
         {"", "HID_NAME=x\n", "HID_ID=0003:00000A12\n", "HID_ID=0003::1004\n",
          "HID_ID=0003:0000ZZ12:00001004\n", "XHID_ID=0003:00000A12:00001004"}) {
        EXPECT_FALSE(ParseHidIdFromUevent(pszBad)) << pszBad;
    }
}

// Which files of a folder are opened, told by the kernel itself.
class OpenWatch {
  public:
    // IN_NONBLOCK lets the read loop in Opened stop once the queue is empty instead of blocking.
    explicit OpenWatch(const std::filesystem::path& dir)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        inotify_add_watch(m_fd, dir.c_str(), IN_OPEN);
    }
    ~OpenWatch() { ::close(m_fd); }
    std::set<std::string> Opened() {
        std::set<std::string> names;
        // Aligned so that each event header can be read in place through reinterpret_cast.
        alignas(inotify_event) char buffer[4096];
        ssize_t nRead;
        while ((nRead = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char* p = buffer; p < buffer + nRead;) {
                auto* pEvent = reinterpret_cast<inotify_event*>(p);
                // Only events on files inside the watched folder carry a name.
                if (pEvent->len > 0) {
                    names.insert(pEvent->name);
                }
                // Events vary in length: a fixed header followed by len bytes of padded name.
                p += sizeof(inotify_event) + pEvent->len;
            }
        }
        return names;
    }

  private:
    int m_fd;
};

// Order is numeric, so hidraw2 comes before hidraw10 even though "10" sorts first as text.
TEST(HidrawDiscovery, ListsNodesInNumberOrderWithTheirCollections) {
    FakeSysfs sysfs;
    sysfs.AddNode(10, kDongleId, kDongleDescriptor);
    sysfs.AddNode(2, "0003:0000046D:0000C31C", kKeyboardDescriptor);
    sysfs.AddNode(3, "garbage", kDongleDescriptor);  // left out: no readable HID_ID
    const auto nodes = ListHidrawNodes(sysfs.Roots());
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(nodes[0].name, "hidraw2");
    EXPECT_EQ(nodes[0].id.nVendorId, 0x046Du);
    EXPECT_EQ(nodes[1].name, "hidraw10");
    EXPECT_EQ(nodes[1].devicePath, sysfs.DevPath(10).string());
    ASSERT_EQ(nodes[1].collections.size(), 1u);
    EXPECT_EQ(nodes[1].collections[0].nUsagePage, 0xFFA0);
}

TEST(HidrawDiscovery, MatchesIdsThenTheVendorCollection) {
    FakeSysfs sysfs;
    sysfs.AddNode(0, kDongleId, kDongleDescriptor);
    const HidrawNode node = ListHidrawNodes(sysfs.Roots()).at(0);
    EXPECT_TRUE(IsDongleNode(node, kVendor, kProduct));
    EXPECT_FALSE(IsDongleNode(node, kVendor, kProduct + 1));
    EXPECT_FALSE(IsDongleNode(node, kVendor + 1, kProduct));
    // The configured ids are compared at full width, so 0x10A12 does not match the node's 0x0A12.
    EXPECT_FALSE(IsDongleNode(node, kVendor + 0x10000, kProduct));
    EXPECT_FALSE(IsDongleNode(node, kVendor, kProduct + 0x10000));
    HidrawNode wide = node;  // a kernel ID above 16 bits still never matches a configured one
    wide.id.nProductId = kProduct + 0x10000;
    EXPECT_FALSE(IsDongleNode(wide, kVendor, kProduct + 0x10000));
    HidrawNode otherPage = node;
    // Pairs are usage page and usage: one has the wrong page, the other the wrong usage. Adding
    // {0xFFA0, 1} below makes a match, so any listed collection may qualify.
    otherPage.collections = {{0xFF00, 1}, {0xFFA0, 2}};
    EXPECT_FALSE(IsDongleNode(otherPage, kVendor, kProduct));
    otherPage.collections.push_back({0xFFA0, 1});
    EXPECT_TRUE(IsDongleNode(otherPage, kVendor, kProduct));
}

// Nodes 1 and 2 fail on product and usage page, so hidraw4 is the first match. hidraw12 would also
// match but is never opened.
TEST(HidrawDiscovery, OpensTheFirstMatchOnlyAndNothingElse) {
    FakeSysfs sysfs;
    sysfs.AddNode(1, "0003:00000A12:00001005", kDongleDescriptor);   // wrong product
    sysfs.AddNode(2, kDongleId, kKeyboardDescriptor);                // wrong usage page
    sysfs.AddNode(4, kDongleId, kDongleDescriptor, "PELKO Dongle");  // the dongle
    sysfs.AddNode(12, kDongleId, kDongleDescriptor);                 // a second match
    OpenWatch watch(sysfs.DevPath(1).parent_path());
    CHidrawTransport transport(sysfs.Roots());
    DongleDevice device{kVendor, kProduct, kInvalidDeviceHandle};
    ASSERT_TRUE(transport.FindDongle(device));
    EXPECT_NE(device.m_hDevice, kInvalidDeviceHandle);
    EXPECT_EQ(watch.Opened(), std::set<std::string>{"hidraw4"});
    // The process's fd link shows which file the returned handle really refers to.
    EXPECT_EQ(std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(device.m_hDevice)),
              sysfs.DevPath(4));
    // The handle must be open read-write, non-blocking and close-on-exec.
    const int nFlags = ::fcntl(static_cast<int>(device.m_hDevice), F_GETFL);
    EXPECT_EQ(nFlags & O_ACCMODE, O_RDWR);
    EXPECT_TRUE(nFlags & O_NONBLOCK);
    EXPECT_TRUE(::fcntl(static_cast<int>(device.m_hDevice), F_GETFD) & FD_CLOEXEC);
    transport.CloseDongle(device.m_hDevice);
}

TEST(HidrawDiscovery, FindsNothingAndLeavesTheDeviceAlone) {
    FakeSysfs sysfs;
    sysfs.AddNode(0, "0003:00000A12:00001005", kDongleDescriptor);
    CHidrawTransport transport(sysfs.Roots());
    DongleDevice device{kVendor, kProduct, kInvalidDeviceHandle};
    EXPECT_FALSE(transport.FindDongle(device));
    // A failed search leaves the handle at its invalid value.
    EXPECT_EQ(device.m_hDevice, kInvalidDeviceHandle);

    // Roots that do not exist give no match rather than an error.
    CHidrawTransport nowhere(HidrawRoots{"/nonexistent/sys", "/nonexistent/dev"});
    EXPECT_FALSE(nowhere.FindDongle(device));
}

TEST(HidrawDiscovery, PassesOverANodeThatWillNotOpenAndSaysWhyOnce) {
    FakeSysfs sysfs;
    sysfs.AddNode(0, kDongleId, kDongleDescriptor);
    sysfs.AddNode(1, kDongleId, kDongleDescriptor);
    std::filesystem::permissions(sysfs.DevPath(0), std::filesystem::perms::none);
    // The sysfs entry stays, so the node is still listed but cannot be opened.
    std::filesystem::remove(sysfs.DevPath(1));  // and one whose node is gone
    // Root opens anything, so the search runs as an unprivileged user in a child.
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // 65534 is an unprivileged uid; exit status 3 reports that dropping root failed.
        if (::geteuid() == 0 && ::setuid(65534) != 0) {
            ::_exit(3);
        }
        std::string notices;
        CHidrawTransport transport(sysfs.Roots(), [&](std::string_view n) { notices += n; });
        DongleDevice device{kVendor, kProduct, kInvalidDeviceHandle};
        // The second search runs only if the first fails, so a notice repeated across searches
        // would show.
        const bool bFound = transport.FindDongle(device) || transport.FindDongle(device);
        notices += bFound ? "FOUND" : "";
        (void)!::write(pipeFds[1], notices.data(), notices.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    // The parent closed its write end, so this loop ends when the child exits.
    std::string notices;
    char buffer[512];
    ssize_t nRead;
    while ((nRead = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        notices.append(buffer, static_cast<std::size_t>(nRead));
    }
    ::close(pipeFds[0]);
    int nStatus = 0;
    ::waitpid(pid, &nStatus, 0);
    ASSERT_TRUE(WIFEXITED(nStatus) && WEXITSTATUS(nStatus) == 0);
    EXPECT_EQ(notices.find("FOUND"), std::string::npos);
    // Said once over two searches, naming the node and the fix.
    EXPECT_NE(notices.find(sysfs.DevPath(0).string()), std::string::npos) << notices;
    EXPECT_NE(notices.find("udev rule"), std::string::npos);
    // Equal first and last positions mean the prefix occurs at most once.
    EXPECT_EQ(notices.find("sonvik:"), notices.rfind("sonvik:"));
}

TEST(HidrawDiscovery, FindsTheUsbProductAttributeAboveTheHidDevice) {
    FakeSysfs sysfs;
    sysfs.AddNode(0, kDongleId, kDongleDescriptor, "PELKO Dongle");
    sysfs.AddNode(1, kDongleId, kDongleDescriptor);
    const auto nodes = ListHidrawNodes(sysfs.Roots());
    // Node 0 was given a product, so a USB device directory sits above its HID device; node 1 has
    // none and yields an empty path.
    const std::string productFile = FindUsbProductFile(nodes[0].sysPath);
    EXPECT_TRUE(productFile.ends_with("/usb1/1-0/product")) << productFile;
    EXPECT_EQ(FindUsbProductFile(nodes[1].sysPath), "");
}

TEST(HidrawText, Utf8ToUtf16WithinTheLimit) {
    EXPECT_EQ(Utf8ToWide("PELKO", 25), u"PELKO");
    EXPECT_EQ(Utf8ToWide("Caf\xC3\xA9 \xC5\x81", 25), u"Caf\u00e9 \u0141");
    EXPECT_EQ(Utf8ToWide("\xF0\x9F\x98\x80", 25), u"\U0001F600");
    // The limit counts UTF-16 units: 30 characters are cut to the first 25.
    EXPECT_EQ(Utf8ToWide("abcdefghijklmnopqrstuvwxyz0123", 25), u"abcdefghijklmnopqrstuvwxy");
    // The emoji needs two units and only one is left under the limit of 3, so it is dropped whole.
    EXPECT_EQ(Utf8ToWide("ab\xF0\x9F\x98\x80", 3), u"ab");  // no half surrogate pair
    // A stray 0xFF and a lead byte 0xC3 cut off at the end each become one U+FFFD.
    EXPECT_EQ(Utf8ToWide("a\xFF"
                         "b\xC3",
                         25),
              u"a\uFFFDb\uFFFD");
    EXPECT_EQ(Utf8ToWide("\xC0\x80", 25), u"\uFFFD");      // overlong
    EXPECT_EQ(Utf8ToWide("\xED\xA0\x80", 25), u"\uFFFD");  // an encoded surrogate
}

TEST(HidrawTransport, WithoutADeviceEverythingFails) {
    CHidrawTransport transport(HidrawRoots{"/nonexistent/sys", "/nonexistent/dev"});
    const DongleDevice none{kVendor, kProduct, kInvalidDeviceHandle};
    DongleReport report{};
    report[0] = 2;
    EXPECT_FALSE(transport.SendReport(none, report));
    WideText name = u"kept";
    EXPECT_FALSE(transport.ReadProductString(none, name));
    // A failed read leaves the caller's text unchanged.
    EXPECT_EQ(name, u"kept");
    transport.CloseDongle(kInvalidDeviceHandle);
}

// Two dongles on one bench, as --list and --device see them, on fixture sysfs.
struct HidrawBench {
    HidrawBench() {
        // Two dongles with the same ids, told apart by their serial numbers and USB locations.
        m_sysfs.AddNode(4, kDongleId, kDongleDescriptor, "PELKO Dongle", "AAA111");
        m_sysfs.AddNode(7, kDongleId, kDongleDescriptor, "PELKO Dongle", "BBB222");
    }

    struct Instance : sonvik::test::DongleInstance<CHidrawTransport> {
        explicit Instance(const HidrawBench& bench) : DongleInstance(bench.m_sysfs.Roots()) {}
    };

    // kNodes maps dongle 0 and 1 to hidraw4 and hidraw7; location "1-N" is FakeSysfs's USB
    // directory name.
    std::string PathOf(int nDongle) const { return m_sysfs.DevPath(kNodes[nDongle]).string(); }
    std::string LocationOf(int nDongle) const { return "1-" + std::to_string(kNodes[nDongle]); }

    static constexpr unsigned kNodes[] = {4, 7};
    FakeSysfs m_sysfs;
};

// A HID device with no USB parent (uhid, Bluetooth) names itself in its uevent instead.
TEST(HidrawListing, ADeviceWithoutAUsbParentGivesItsHidNameSerialAndPhysicalPath) {
    FakeSysfs sysfs;
    sysfs.AddNode(2, kDongleId, kDongleDescriptor);
    CHidrawTransport transport(sysfs.Roots());
    const auto listed = transport.ListDongles(kVendor, kProduct);
    ASSERT_EQ(listed.size(), 1u);
    // Node 2 has no product file above it, so the name comes from the HID_NAME that FakeSysfs
    // writes into uevent.
    EXPECT_EQ(listed[0].productName, "Test");  // HID_NAME
    EXPECT_EQ(ReadUeventValue("HID_NAME=Test\nHID_UNIQ=AB12\nHID_PHYS=usb-1/input0\n", "HID_UNIQ"),
              "AB12");
    // HID_UNIQUE must not match the key HID_UNIQ, and a key with an empty value gives an empty
    // string.
    EXPECT_EQ(ReadUeventValue("HID_UNIQUE=x\nHID_UNIQ=\n", "HID_UNIQ"), "");
}

}  // namespace
}  // namespace sonvik::linux_hid

namespace sonvik::test {

// Runs the shared dongle-choice tests on HidrawBench's two fixture dongles.
INSTANTIATE_TYPED_TEST_SUITE_P(Hidraw, DongleChoiceContract, linux_hid::HidrawBench);

}  // namespace sonvik::test
