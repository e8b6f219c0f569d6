/*
 * Translates the sending side of a frame between a trace record's direction octet, the Side value
 * and the LINUX_LAPD pseudo-header. One pair of functions goes from octet to Side to
 * pseudo-header, the other pair goes back. The 16-bit fields pass through two big-endian helpers,
 * so the host's byte order has no influence. Nothing here keeps state between calls.
 */
#include "interop/LapdCapture.h"

#include "trace/FrameDecode.h"
#include "trace/ProtocolTables.h"

namespace tovik::interop {
namespace {

constexpr std::uint8_t kDirectionFromTerminal = 0x00;
constexpr std::uint8_t kDirectionFromNetwork = 0x01;

void PutBe16(std::uint8_t* at, std::uint16_t value)
{
    at[0] = static_cast<std::uint8_t>(value >> 8);
    at[1] = static_cast<std::uint8_t>(value);
}

std::uint16_t GetBe16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] << 8 | at[1]);
}

}  // namespace

LinuxLapdHeader BuildLinuxLapdHeader(Side sender)
{
    // Zeroed first, so the seven address octets after the network flag stay 0.
    LinuxLapdHeader header{};
    PutBe16(header.data() + kLapdOffPacketType, sender == Side::Terminal ? kPacketSentByUs : kPacketToUs);
    PutBe16(header.data() + kLapdOffHardwareType, kHardwareTypeLapd);
    PutBe16(header.data() + kLapdOffAddressLength, kAddressLength);
    header[kLapdOffWeAreNetwork] = 0;
    PutBe16(header.data() + kLapdOffProtocol, kProtocolLapd);
    return header;
}

Side SenderOfLinuxLapdHeader(const std::uint8_t* header)
{
    const std::uint16_t packetType = GetBe16(header + kLapdOffPacketType);
    const bool weAreNetwork = header[kLapdOffWeAreNetwork] != 0;
    if (packetType == kPacketOtherHost)
        return Side::Terminal;
    const bool sentByUs = packetType == kPacketSentByUs;
    // Type 4 with flag 0 gives Terminal, with flag 1 Network; type 0 gives the opposite in both
    // cases.
    return sentByUs != weAreNetwork ? Side::Terminal : Side::Network;
}

Side SenderOfDirection(std::uint8_t direction)
{
    // An empty frame: the decoder reads the direction octet and nothing else.
    trace::FrameDecode decode;
    trace::DecodeLapdFrame({}, direction, 0, decode);
    return decode.source == trace::kSourceNetwork ? Side::Network : Side::Terminal;
}

std::uint8_t DirectionOfSender(Side sender)
{
    return sender == Side::Terminal ? kDirectionFromTerminal : kDirectionFromNetwork;
}

}  // namespace tovik::interop
