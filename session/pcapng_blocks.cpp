/*
 * Builds the blocks of a little-endian pcapng file as byte strings. Each public function assembles
 * a block body with the helpers below and hands it to Block, which adds the type and the total
 * length before and after it. A file is the section header, then the interface, then any number of
 * packets; the packets always name interface 0, so the one interface block must come before them.
 */
#include "session/pcapng_blocks.h"

namespace sonvik {

namespace {

constexpr std::uint32_t kSectionHeaderType = 0x0A0D0D0A;
constexpr std::uint32_t kByteOrderMagic = 0x1A2B3C4D;
constexpr std::uint32_t kInterfaceType = 1;
constexpr std::uint32_t kEnhancedPacketType = 6;
constexpr std::uint16_t kOptionEnd = 0;
constexpr std::uint16_t kOptionComment = 1;
constexpr std::uint16_t kOptionApplication = 4;  // in the section header
constexpr std::uint16_t kOptionInterfaceName = 2;
constexpr std::uint16_t kOptionInterfaceDescription = 3;
constexpr std::uint16_t kOptionTimeResolution = 9;
constexpr std::uint16_t kOptionPacketFlags = 2;
constexpr std::uint16_t kUpperPduDissectorName = 12;  // the upper-PDU header's tags are big-endian
constexpr std::uint16_t kUpperPduEnd = 0;

// Writes the low nBytes bytes of nValue, least significant first, and drops the rest: 0x1A2B3C4D
// with 4 bytes gives 4D 3C 2B 1A.
void PutLittle(std::string& out, std::uint64_t nValue, int nBytes) {
    for (int i = 0; i < nBytes; ++i) {
        out.push_back(static_cast<char>((nValue >> (8 * i)) & 0xFF));
    }
}

// Most significant byte first, for the tags and lengths of the upper-PDU header.
void PutBig16(std::string& out, std::uint16_t nValue) {
    out.push_back(static_cast<char>(nValue >> 8));
    out.push_back(static_cast<char>(nValue & 0xFF));
}

// Pads with NULs up to a multiple of four, the alignment every pcapng block and option keeps.
void PadToFour(std::string& out) {
    while (out.size() % 4 != 0) {
        out.push_back('\0');
    }
}

// The length written is the unpadded size, while the padding follows it: a 5-byte value takes 4
// header bytes, 5 value bytes and 3 NULs, 12 in all.
void PutOption(std::string& out, std::uint16_t nCode, std::string_view value) {
    value = value.substr(0, 0xFFFC);  // an option's length has 16 bits
    PutLittle(out, nCode, 2);
    PutLittle(out, value.size(), 2);
    out.append(value);
    PadToFour(out);
}

// A whole block: its type, its length before and after the body.
std::string Block(std::uint32_t nType, std::string body) {
    // The 12 counts the type and the two length fields, 4 bytes each: a 20-byte body makes a
    // 32-byte block. The repeated length lets a reader step backwards through the file.
    PadToFour(body);
    const std::uint64_t nLength = body.size() + 12;
    std::string block;
    PutLittle(block, nType, 4);
    PutLittle(block, nLength, 4);
    block.append(body);
    PutLittle(block, nLength, 4);
    return block;
}

void EndOptions(std::string& body) {
    PutLittle(body, kOptionEnd, 4);  // the code and a length of 0
}

}  // namespace

std::string SectionHeaderBlock(std::string_view application) {
    std::string body;
    PutLittle(body, kByteOrderMagic, 4);
    PutLittle(body, 1, 2);  // version 1.0
    PutLittle(body, 0, 2);
    // All 64 bits set is the pcapng value for an unknown length, so the file can be written as a
    // stream.
    PutLittle(body, ~std::uint64_t{0}, 8);  // the section's length is not known
    PutOption(body, kOptionApplication, application);
    EndOptions(body);
    return Block(kSectionHeaderType, std::move(body));
}

std::string InterfaceBlock(std::string_view name, std::string_view description) {
    std::string body;
    PutLittle(body, kUpperPduLinkType, 2);
    PutLittle(body, 0, 2);  // reserved
    PutLittle(body, 0, 4);  // no snapshot length
    PutOption(body, kOptionInterfaceName, name);
    if (!description.empty()) {
        PutOption(body, kOptionInterfaceDescription, description);
    }
    PutOption(body, kOptionTimeResolution, std::string_view("\x06", 1));  // microseconds
    EndOptions(body);
    return Block(kInterfaceType, std::move(body));
}

std::string PacketBlock(std::uint64_t nMicroseconds, std::string_view payload,
                        PacketDirection direction, std::string_view comment) {
    std::string packet;
    // The header is a tag, its length, the dissector name padded to four bytes, then an end tag
    // with length 0; "sonvik" is 6 bytes, so it goes out as 8 with a length of 8.
    PutBig16(packet, kUpperPduDissectorName);
    std::string name(kSonvikDissectorName);
    PadToFour(name);  // padded with NULs, which the length counts
    PutBig16(packet, static_cast<std::uint16_t>(name.size()));
    packet.append(name);
    PutBig16(packet, kUpperPduEnd);
    PutBig16(packet, 0);
    packet.append(payload);

    std::string body;
    PutLittle(body, 0, 4);  // the interface
    // The 64-bit microsecond count is split into its high and low 32-bit halves, high first.
    PutLittle(body, nMicroseconds >> 32, 4);
    PutLittle(body, nMicroseconds & 0xFFFFFFFF, 4);
    // Both lengths cover the upper-PDU header as well as the payload, and neither counts the
    // padding added below.
    PutLittle(body, packet.size(), 4);  // captured
    PutLittle(body, packet.size(), 4);  // on the wire
    body.append(packet);
    // Options must start on a four-byte boundary, so the packet is padded before any of them.
    PadToFour(body);
    if (!comment.empty()) {
        PutOption(body, kOptionComment, comment);
    }
    if (direction != PacketDirection::kNone) {
        std::string flags;
        // The direction's enum value is the whole flags word; kNone writes no flags option at all.
        PutLittle(flags, static_cast<std::uint32_t>(direction), 4);
        PutOption(body, kOptionPacketFlags, flags);
    }
    EndOptions(body);
    return Block(kEnhancedPacketType, std::move(body));
}

}  // namespace sonvik
