#pragma once
// LAPD captures as libpcap and Wireshark know them: the two link-layer types of D-channel frames and
// the 16-octet cooked-capture pseudo-header of LINKTYPE_LINUX_LAPD, which carries the sending side.
//
//   LINUX_LAPD pseudo-header (big-endian)  +0 packet type  +2 hardware type (ARPHRD_LAPD)
//                                           +4 address length  +6 address (8 octets; the first is
//                                           "we are the network")  +14 protocol (ETH_P_LAPD)
//
// The adapter is the user side of the line: a frame the TE sent is "sent by us", one the NT sent
// is "to us", and the capturing station is never the network. Wireshark then reads the C/R bit
// as the trace decoder does (a command from the NT has C/R 1, one from the TE C/R 0).

#include "tracefile/TraceFormat.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace tovik::interop {

enum class Side : std::uint8_t { Terminal, Network };  // the TE (user) side, the NT (network) side

inline constexpr int kLinkTypeLinuxLapd = 177;
inline constexpr int kLinkTypeLapd = 203;

inline constexpr std::size_t kLinuxLapdHeaderSize = 16;
inline constexpr std::size_t kLapdOffPacketType = 0;
inline constexpr std::size_t kLapdOffHardwareType = 2;
inline constexpr std::size_t kLapdOffAddressLength = 4;
inline constexpr std::size_t kLapdOffWeAreNetwork = 6;
inline constexpr std::size_t kLapdOffProtocol = 14;

inline constexpr std::uint16_t kPacketToUs = 0;
inline constexpr std::uint16_t kPacketOtherHost = 3;  // another terminal's frame, seen on the bus
inline constexpr std::uint16_t kPacketSentByUs = 4;
inline constexpr std::uint16_t kHardwareTypeLapd = 8445;
inline constexpr std::uint16_t kAddressLength = 1;
inline constexpr std::uint16_t kProtocolLapd = 0x0030;

// The largest packet an export writes: the pseudo-header and the largest frame a record holds.
inline constexpr int kExportSnapshotLength = static_cast<int>(kLinuxLapdHeaderSize + tracefile::kMaxFrameLength);

using LinuxLapdHeader = std::array<std::uint8_t, kLinuxLapdHeaderSize>;

LinuxLapdHeader BuildLinuxLapdHeader(Side sender);
// The side that sent a frame, read as Wireshark reads the pseudo-header: sent by us or another
// host's is the user's unless we are the network; anything else came to us from the other side.
Side SenderOfLinuxLapdHeader(const std::uint8_t* header);

// The side a trace record's direction octet names, by the trace decoder's own rule.
Side SenderOfDirection(std::uint8_t direction);
// The direction octet the simulated adapter gives a frame of that side.
std::uint8_t DirectionOfSender(Side sender);

}  // namespace tovik::interop
