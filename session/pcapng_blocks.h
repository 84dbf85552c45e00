#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sonvik {

// The blocks of a pcapng file as Sonvik writes them: little-endian, one interface whose link
// type is Wireshark's "upper PDU" (252), so that every packet names the dissector that decodes
// it, and microsecond timestamps.
inline constexpr std::uint16_t kUpperPduLinkType = 252;
inline constexpr std::string_view kSonvikDissectorName = "sonvik";

// How every pcapng file (its first section header's block type) begins, in either byte order.
inline constexpr std::string_view kPcapngFileStart{"\x0A\x0D\x0D\x0A", 4};

enum class PacketDirection : std::uint32_t { kNone = 0, kInbound = 1, kOutbound = 2 };

// The section header: the program that wrote the file (shb_userappl).
std::string SectionHeaderBlock(std::string_view application);

// The interface: its name and description (if_name, if_description), microseconds.
std::string InterfaceBlock(std::string_view name, std::string_view description);

// One packet of the interface: the payload behind the upper-PDU header that names the
// dissector, at a time in microseconds since 1970 (UTC), with its direction in the flags and
// its comment.
std::string PacketBlock(std::uint64_t nMicroseconds, std::string_view payload,
                        PacketDirection direction, std::string_view comment);

}  // namespace sonvik
