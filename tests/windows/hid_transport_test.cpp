// The hid.dll transport under Wine: binding the real hid.dll and a partial one, discovery with no
// dongle, the timed read on a pipe that reads like the dongle's interface, and the calls that
// go through the bound table.
#include "hid/windows/hid_transport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "debug_capture.h"
#include "pipe_device.h"

namespace sonvik::windows_hid {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The nine exports BindHidEntries is checked against, in the same order as the pointers
// BoundEntries counts; the missing-entry test withholds each name in turn.
const char* const kEntryNames[] = {
    "HidD_GetHidGuid",     "HidD_GetAttributes",    "HidD_SetFeature",
    "HidD_GetFeature",     "HidD_GetProductString", "HidD_SetOutputReport",
    "HidD_GetInputReport", "HidD_GetPreparsedData", "HidP_GetCaps"};

// Counts how many of the nine pointers are non-null, giving 0 to 9; pFreePreparsedData is not
// among them, so the first binding test checks it separately.
int BoundEntries(const HidApi& api) {
    const void* entries[] = {reinterpret_cast<const void*>(api.pGetHidGuid),
                             reinterpret_cast<const void*>(api.pGetAttributes),
                             reinterpret_cast<const void*>(api.pSetFeature),
                             reinterpret_cast<const void*>(api.pGetFeature),
                             reinterpret_cast<const void*>(api.pGetProductString),
                             reinterpret_cast<const void*>(api.pSetOutputReport),
                             reinterpret_cast<const void*>(api.pGetInputReport),
                             reinterpret_cast<const void*>(api.pGetPreparsedData),
                             reinterpret_cast<const void*>(api.pGetCaps)};
    int nBound = 0;
    for (const void* pEntry : entries) {
        nBound += pEntry != nullptr ? 1 : 0;
    }
    return nBound;
}

// Whole milliseconds since start, truncated by duration_cast; the steady clock keeps a wall-clock
// change out of the timing checks.
milliseconds Since(Clock::time_point start) {
    return std::chrono::duration_cast<milliseconds>(Clock::now() - start);
}

// Binds against the system's real hid.dll; a successful bind must write nothing to the debug
// output.
TEST(HidBinding, BindsAllNineEntriesOfTheSystemsHidDll) {
    test::DebugCapture capture;
    HidApi api;
    CHidTransport transport(api);
    EXPECT_TRUE(transport.BindHidApi());
    EXPECT_EQ(BoundEntries(api), 9);
    EXPECT_NE(api.pFreePreparsedData, nullptr);
    EXPECT_EQ(capture.Text(), "");
}

TEST(HidBinding, AnyMissingEntryIsReportedAndTheOthersStayBound) {
    const HMODULE hHid = LoadLibraryW(L"hid.dll");
    ASSERT_NE(hHid, nullptr);
    // For each name, the resolver returns nullptr for that name only, so the bind must fail while
    // the other eight still bind; SCOPED_TRACE tags any failure with the name withheld.
    for (const char* pszMissing : kEntryNames) {
        SCOPED_TRACE(pszMissing);
        test::DebugCapture capture;
        HidApi api;
        const bool bBound = BindHidEntries(api, [&](const char* pszName) -> FARPROC {
            return std::strcmp(pszName, pszMissing) == 0 ? nullptr : GetProcAddress(hHid, pszName);
        });
        EXPECT_FALSE(bBound);
        EXPECT_EQ(BoundEntries(api), 8);
        EXPECT_EQ(capture.Text(), "Failed to obtain process address for some HID function\n");
    }
}

TEST(HidDiscovery, FindsNothingWhereNoDongleIsPresent) {
    HidApi api;
    CHidTransport transport(api);
    ASSERT_TRUE(transport.BindHidApi());
    // Both the dongle's own vendor ID and one wider than 16 bits must find nothing and leave the
    // handle invalid.
    for (const std::uint32_t nVendorId : {0x0A12u, 0x1'0A12u}) {
        DongleDevice device{nVendorId, 0x1004, kInvalidDeviceHandle};
        EXPECT_FALSE(transport.FindDongle(device));
        EXPECT_EQ(device.m_hDevice, kInvalidDeviceHandle);
    }
}

// The table is never bound, so FindDongle must answer false without calling through it.
TEST(HidDiscovery, AnUnboundTableFindsNothing) {
    HidApi api;
    CHidTransport transport(api);
    DongleDevice device{0x0A12, 0x1004, kInvalidDeviceHandle};
    EXPECT_FALSE(transport.FindDongle(device));
    EXPECT_EQ(device.m_hDevice, kInvalidDeviceHandle);
}

// Members are initialised in declaration order, so m_api exists before m_transport is built on it.
class ReportIo : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(m_transport.BindHidApi()); }

    HidApi m_api;
    CHidTransport m_transport{m_api};
};

// The 19-byte report reads as byte 1 for the command and bytes 2 to 18 as the 17 payload bytes, so
// report[18] is Payload[16]. Finishing under 300 ms shows the read returns as soon as data is
// there.
TEST_F(ReportIo, AnInputReportIsReadAtOnceAndDecodedWhateverItsFirstByte) {
    test::PipeDevice pipe;
    ASSERT_TRUE(pipe.IsOpen());
    std::vector<std::uint8_t> report(19, 0);
    report[0] = 7;  // not the report ID: decoded all the same
    report[1] = 1;
    report[2] = 3;
    report[18] = 0xEE;
    ASSERT_TRUE(pipe.Send(report));

    test::DebugCapture capture;
    DongleEvent event{};
    const auto start = Clock::now();
    ASSERT_TRUE(m_transport.ReadDongleEvent(pipe.Device(), event));
    EXPECT_LT(Since(start).count(), 300);
    EXPECT_EQ(event.Command, 1);
    EXPECT_EQ(event.PayloadCount, 17);
    EXPECT_EQ(event.Payload[0], 3);
    EXPECT_EQ(event.Payload[16], 0xEE);
    EXPECT_EQ(capture.Text().rfind("Input cmd: [1] [3] ", 0), 0u);
}

// Nothing is sent, so the read must run its full wait (at least 390 ms) and answer false.
TEST_F(ReportIo, ATimedOutReadIsCancelledAndTakesNothingFromTheNextReport) {
    test::PipeDevice pipe;
    ASSERT_TRUE(pipe.IsOpen());
    DongleEvent event{};
    const auto start = Clock::now();
    EXPECT_FALSE(m_transport.ReadDongleEvent(pipe.Device(), event));
    EXPECT_GE(Since(start).count(), 390);

    // Had the abandoned read still been outstanding, it would have swallowed this report.
    std::vector<std::uint8_t> report(19, 0);
    report[0] = 2;
    report[1] = 2;
    report[2] = 1;
    ASSERT_TRUE(pipe.Send(report));
    // The next read must get this report whole (command 2, payload 1), which shows the earlier
    // read was cancelled rather than left pending.
    ASSERT_TRUE(m_transport.ReadDongleEvent(pipe.Device(), event));
    EXPECT_EQ(event.Command, 2);
    EXPECT_EQ(event.Payload[0], 1);
}

TEST_F(ReportIo, ThousandsOfReadsLeaveNoHandleBehind) {
    test::PipeDevice pipe;
    ASSERT_TRUE(pipe.IsOpen());
    // Only 3 bytes, shorter than a full report, and each read must still succeed.
    const std::vector<std::uint8_t> report{2, 3, 1};
    const std::uintptr_t nBefore = test::NextHandleValue();
    DongleEvent event{};
    for (int i = 0; i < 5000; ++i) {
        ASSERT_TRUE(pipe.Send(report));
        ASSERT_TRUE(m_transport.ReadDongleEvent(pipe.Device(), event)) << i;
    }
    // After 5000 reads, NextHandleValue must give the same value as before, so no read leaves a
    // handle open.
    EXPECT_EQ(test::NextHandleValue(), nBefore);
}

// What the bound table's two report calls were handed, and what they answer.
struct FakeHid {
    // Static so that the plain function pointers in the table can reach them. They are shared by
    // every test, so SetUp resets the answer, the refusal and the recorded lengths, and each test
    // sets the name itself.
    static inline std::vector<std::uint8_t> sentBytes;
    static inline ULONG nLength = 0;
    static inline BOOLEAN nAnswer = TRUE;
    static inline std::u16string productName;
    static inline bool bRefusesShortBuffers = false;  // as Wine's HID stack does
    // Every buffer length asked for, in call order, so a retry with a larger buffer can be seen.
    static inline std::vector<ULONG> lengthsAsked;

    static BOOLEAN NTAPI SetOutputReport(HANDLE, PVOID pBuffer, ULONG nBufferLength) {
        const auto* pBytes = static_cast<const std::uint8_t*>(pBuffer);
        sentBytes.assign(pBytes, pBytes + nBufferLength);
        nLength = nBufferLength;
        return nAnswer;
    }

    // Copies as much of the name as the buffer holds, with no terminator when it fills it; or,
    // refusing short buffers, nothing unless the whole name and its terminator fit.
    static BOOLEAN NTAPI GetProductString(HANDLE, PVOID pBuffer, ULONG nBufferLength) {
        nLength = nBufferLength;
        lengthsAsked.push_back(nBufferLength);
        // The name's UTF-16 bytes plus a 2-byte terminator, for example 12 characters give 26
        // bytes.
        const std::size_t nWhole = productName.size() * 2 + 2;
        if (bRefusesShortBuffers && nWhole > nBufferLength) {
            return FALSE;
        }
        // With a 50-byte buffer, a 30-character name (62 bytes whole) copies 50 bytes, which is 25
        // characters with no terminator.
        const std::size_t nBytes = std::min<std::size_t>(nWhole, nBufferLength);
        std::memcpy(pBuffer, productName.c_str(), nBytes);
        return nAnswer;
    }
};

class ReportCalls : public ::testing::Test {
  protected:
    // Only the two report entries point at fakes; the device handle 0x1234 is never opened and the
    // fakes ignore it.
    void SetUp() override {
        m_api.pSetOutputReport = &FakeHid::SetOutputReport;
        m_api.pGetProductString = &FakeHid::GetProductString;
        FakeHid::nAnswer = TRUE;
        FakeHid::bRefusesShortBuffers = false;
        FakeHid::lengthsAsked.clear();
    }

    HidApi m_api;
    CHidTransport m_transport{m_api};
    DongleDevice m_device{0x0A12, 0x1004, 0x1234};
};

TEST_F(ReportCalls, AnOutputReportGoesOutWholeAndItsAnswerIsPassedOn) {
    DongleReport report{};
    // The bytes 0xA0, 0xA1 and so on are all distinct, so a reordered or shortened send shows up
    // in the comparison.
    for (std::size_t i = 0; i < report.size(); ++i) {
        report[i] = static_cast<std::uint8_t>(0xA0 + i);
    }
    EXPECT_TRUE(m_transport.SendReport(m_device, report));
    EXPECT_EQ(FakeHid::nLength, 19u);
    EXPECT_EQ(FakeHid::sentBytes, std::vector<std::uint8_t>(report.begin(), report.end()));
    FakeHid::nAnswer = FALSE;
    EXPECT_FALSE(m_transport.SendReport(m_device, report));
}

TEST_F(ReportCalls, TheProductNameIsReadThroughFiftyBytesAndEndsAtItsTerminator) {
    struct Case {
        std::u16string reported;
        std::u16string expected;
    };
    // 50 bytes hold 25 UTF-16 characters. A 25-character name fills the buffer with no terminator
    // and must still come back whole and unbounded by junk; a 30-character one is cut to its first
    // 25.
    const Case cases[] = {
        {u"PELKO Dongle", u"PELKO Dongle"},
        {u"", u""},
        {u"ABCDEFGHIJKLMNOPQRSTUVWXY", u"ABCDEFGHIJKLMNOPQRSTUVWXY"},
        {u"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123", u"ABCDEFGHIJKLMNOPQRSTUVWXY"},
    };
    for (const Case& c : cases) {
        FakeHid::productName = c.reported;
        WideText text = u"old";
        ASSERT_TRUE(m_transport.ReadProductString(m_device, text));
        EXPECT_EQ(FakeHid::nLength, 50u);
        EXPECT_EQ(text, c.expected);
    }
    FakeHid::nAnswer = FALSE;
    WideText text = u"old";
    // A failed call must leave the old text untouched.
    EXPECT_FALSE(m_transport.ReadProductString(m_device, text));
    EXPECT_EQ(text, u"old");
}

// A stack that refuses a buffer too small for the whole name (Wine's) is asked again with room
// for the longest USB string; the name is cut as a truncating stack cuts it, so that a dongle
// with a long name is not taken for gone.
TEST_F(ReportCalls, ALongNameIsReadWhereTheStackRefusesShortBuffers) {
    FakeHid::bRefusesShortBuffers = true;
    for (const std::u16string name : {u"Vexmor Sonvik Model Dongle", u"PELKO Dongle"}) {
        FakeHid::productName = name;
        FakeHid::lengthsAsked.clear();
        WideText text;
        ASSERT_TRUE(m_transport.ReadProductString(m_device, text));
        EXPECT_EQ(text, name.substr(0, 25));
        // A 12-character name (26 bytes) fits the first 50-byte ask. The 26-character name (54
        // bytes) is refused and asked again with 254 bytes, room for 126 characters and a
        // terminator.
        const std::vector<ULONG> expected =
            name.size() < 25 ? std::vector<ULONG>{50} : std::vector<ULONG>{50, 254};
        EXPECT_EQ(FakeHid::lengthsAsked, expected);
    }
    // When the stack refuses every call, the read fails and the old text stays.
    FakeHid::nAnswer = FALSE;
    FakeHid::productName = u"PELKO Dongle";
    WideText text = u"old";
    EXPECT_FALSE(m_transport.ReadProductString(m_device, text));
    EXPECT_EQ(text, u"old");
}

}  // namespace
}  // namespace sonvik::windows_hid
