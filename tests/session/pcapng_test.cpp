// The pcapng trace's blocks, byte by byte where Wireshark reads them; the whole file is read
// back by tshark in the end-to-end test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "session/pcapng_blocks.h"
#include "session/pcapng_trace_writer.h"
#include "session/trace_conversion.h"
#include "support/pcapng_reading.h"
#include "support/report_builder.h"

namespace sonvik {
namespace {

using test::Little32;

std::vector<std::string> Blocks(const std::string& file) {
    return test::PcapngBlocks(file);
}

TEST(Pcapng, APacketNamesTheDissectorAndCarriesTimeDirectionAndComment) {
    const std::string payload("\x02\x01\x00", 3);
    const std::string block = PacketBlock(0x123456789ABull, payload, PacketDirection::kInbound,
                                          "HandsFreeRequest HfAnswer");
    ASSERT_EQ(Blocks(block).size(), 1u);
    EXPECT_EQ(Little32(block, 0), 6u);            // an enhanced packet block
    EXPECT_EQ(Little32(block, 12), 0x123u);       // the time's high half
    EXPECT_EQ(Little32(block, 16), 0x456789ABu);  // and its low half
    const std::string upperPdu("\x00\x0c\x00\x08sonvik\x00\x00\x00\x00\x00\x00", 16);
    EXPECT_EQ(Little32(block, 20), upperPdu.size() + payload.size());
    EXPECT_EQ(block.substr(28, upperPdu.size() + payload.size()), upperPdu + payload);
    EXPECT_NE(block.find("HandsFreeRequest HfAnswer"), std::string::npos);
    const std::string inbound("\x02\x00\x04\x00\x01\x00\x00\x00", 8);  // epb_flags, inbound
    EXPECT_NE(block.find(inbound), std::string::npos);

    // A note: no direction at all; a comment past an option's 16-bit length is cut to fit.
    const std::string note = PacketBlock(0, "x", PacketDirection::kNone, std::string(70000, 'n'));
    ASSERT_EQ(Blocks(note).size(), 1u);
    EXPECT_EQ(note.find(std::string("\x02\x00\x04\x00", 4)), std::string::npos);
    EXPECT_LT(note.size(), 66000u);
}

TEST(Pcapng, TheWriterWritesAHeaderAndAPacketForEveryReportAndNote) {
    std::FILE* pFile = std::tmpfile();
    ASSERT_NE(pFile, nullptr);
    {
        CPcapngTraceWriter writer(pFile, ProgramClock::now(), "dongle 0a12:1004");
        writer.OnOutputReport(test::Report({2, 3, 0, 5}), true);
        writer.OnOutputReport(test::Report({2, 4, 0, 5}), false);  // refused: a note follows
        writer.OnInputReport(test::Report({2, 1, 0}));
        writer.OnNote("dongle given up");
        EXPECT_FALSE(writer.HasFailed());
    }
    std::string file(static_cast<std::size_t>(std::ftell(pFile)), '\0');
    std::rewind(pFile);
    ASSERT_EQ(std::fread(file.data(), 1, file.size(), pFile), file.size());
    std::fclose(pFile);
    const auto blocks = Blocks(file);
    ASSERT_EQ(blocks.size(), 7u);  // section, interface, 5 packets
    EXPECT_EQ(Little32(blocks[0], 0), 0x0A0D0D0Au);
    EXPECT_NE(blocks[0].find("sonvik "), std::string::npos);
    EXPECT_EQ(Little32(blocks[1], 8) & 0xFFFF, 252u);
    EXPECT_NE(blocks[1].find("dongle 0a12:1004"), std::string::npos);
    const char* const comments[] = {"SignalStrength 5", "BatteryLevel 5", "the send failed",
                                    "HandsFreeRequest HfAnswer", "dongle given up"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_NE(blocks[2 + i].find(comments[i]), std::string::npos) << comments[i];
    }
}

std::uint64_t PacketTime(const std::string& block) {
    return (std::uint64_t{Little32(block, 12)} << 32) | Little32(block, 16);
}

// A text trace of two runs appended, as Windows writes it (a byte order mark, CRLF): every line
// a packet, each run's times counted from its own start note's wall-clock time.
TEST(TraceConversion, EachRunCountsFromItsStartNotesTime) {
    const std::string zeros = " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
    const std::string text =
        "\xEF\xBB\xBF"
        "0.000 note start sonvik 0.1.0 at 1970-01-02T00:00:01.000002Z --simulate\r\n"
        "0.251 out 02 00 01" +
        zeros +
        "  # HostPresence present\r\n"
        "\r\n"
        "0.000 note start sonvik 0.1.0 at 2026-12-12T21:29:14.123456Z\r\n"
        "1.500 in 02 01 00" +
        zeros + "  # HandsFreeRequest HfAnswer\r\n";
    TraceConversion conversion;
    std::string error;
    ASSERT_TRUE(ConvertTextTrace(text, "dongle", conversion, error)) << error;
    EXPECT_TRUE(conversion.bAnchored);
    const auto blocks = Blocks(conversion.pcapng);
    ASSERT_EQ(blocks.size(), 6u);
    EXPECT_EQ(conversion.nPackets, 4u);
    EXPECT_EQ(PacketTime(blocks[2]), 86'401'000'002ull);
    EXPECT_EQ(PacketTime(blocks[3]), 86'401'251'002ull);
    EXPECT_EQ(PacketTime(blocks[5]), 1'797'110'955'623'456ull);  // 2026-12-12T21:29:15.623456Z
    EXPECT_NE(blocks[3].find("HostPresence present"), std::string::npos);
    EXPECT_EQ(blocks[3].find('\r'), std::string::npos);

    // A trace from before start notes carried a time: converted, counted from 1970, and said.
    ASSERT_TRUE(ConvertTextTrace("2.000 note start sonvik 0.1.0 --simulate\n", "dongle", conversion,
                                 error));
    EXPECT_FALSE(conversion.bAnchored);
    EXPECT_EQ(PacketTime(Blocks(conversion.pcapng)[2]), 2'000'000ull);
}

TEST(TraceConversion, ALineThatIsNoTraceLineIsAnErrorNamingIt) {
    const std::string zeros = " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
    const struct {
        std::string text;
        std::string error;
    } cases[] = {
        {"1.23 note x\n", "1: not a trace line: 1.23 note x"},
        {"0.000 note ok\nroot:x:0:0\n", "2: not a trace line: root:x:0:0"},
        {"0.000 say hi\n", "1: not a trace line: 0.000 say hi"},
        {"0.000 in 02 00\n", "1: not a report: 0.000 in 02 00"},
        {"0.000 out 02 zz 01" + zeros + "  # x\n",
         "1: not a report: 0.000 out 02 zz 01" + zeros + "  # x"},
        {"0.000 out 02 00 01" + zeros + "\n", "1: not a report: 0.000 out 02 00 01" + zeros},
        {"0.000 note \x1b[2J\n0.1 x", "2: not a trace line: 0.1 x"},
    };
    for (const auto& c : cases) {
        TraceConversion conversion;
        std::string error;
        EXPECT_FALSE(ConvertTextTrace(c.text, "dongle", conversion, error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
}  // namespace sonvik
