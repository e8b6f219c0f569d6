#include "connection/CLineStats.h"

#include "platform/ByteOrder.h"
#include "platform/TextFormat.h"
#include "protocol/TavProtocol.h"

#include <cstring>
#include <string_view>

namespace tovik::connection {
namespace {

constexpr char kLastChangeFormat[] = "%d:%2d:%2d";
constexpr char kCounterFormat[] = "%d";
constexpr std::string_view kLineTypeSTText = "ISDN S/T Interface";
constexpr std::string_view kLineTypeUText = "ISDN U Interface";
constexpr std::string_view kLinkTypeSignalingText = "ISDN signaling";
constexpr std::string_view kLinkTypeLapdText = "LAPD";

constexpr std::uint32_t kTicksPerHour = 360000;
constexpr std::uint32_t kTicksPerMinute = 6000;
constexpr std::uint32_t kTicksPerSecond = 100;
// The form's hours wrap at 99, not 100.
constexpr std::uint32_t kHourWrap = 99;

}  // namespace

std::string FormatLastChange(std::uint32_t ticks)
{
    return platform::FormatText(kLastChangeFormat, static_cast<int>(ticks / kTicksPerHour % kHourWrap),
                                static_cast<int>(ticks / kTicksPerMinute % 60),
                                static_cast<int>(ticks / kTicksPerSecond % 60));
}

std::string FormatCounter(std::uint32_t value)
{
    return platform::FormatText(kCounterFormat, static_cast<int>(value));
}

void CLineStats::CopyFrom(const std::uint8_t* block)
{
    std::memcpy(m_header, block + protocol::kLineStatsOffHeader, sizeof(m_header));
    m_nFirstValue = ReadLe32(block + protocol::kLineStatsOffFirstValue);
    m_nLastChange = ReadLe32(block + protocol::kLineStatsOffLastChange);
    m_cType = block[protocol::kLineStatsOffType];
}

std::string CLineStats::GetLineTypeText() const
{
    switch (m_cType) {
    case protocol::kLineTypeST: return std::string(kLineTypeSTText);
    case protocol::kLineTypeU: return std::string(kLineTypeUText);
    default: return {};
    }
}

std::string CLineStats::GetLastChangeText() const
{
    return FormatLastChange(m_nLastChange);
}

void CLinkStats::CopyFrom(const std::uint8_t* block)
{
    std::memcpy(m_header, block + protocol::kLinkStatsOffHeader, sizeof(m_header));
    m_nFirstValue = ReadLe32(block + protocol::kLinkStatsOffFirstValue);
    m_nLastChange = ReadLe32(block + protocol::kLinkStatsOffLastChange);
    m_nMtu = ReadLe32(block + protocol::kLinkStatsOffMtu);
    m_nInOctets = ReadLe32(block + protocol::kLinkStatsOffInOctets);
    m_nInPackets = ReadLe32(block + protocol::kLinkStatsOffInPackets);
    m_nInPacketTotal = ReadLe32(block + protocol::kLinkStatsOffInPacketTotal);
    m_nInDiscards = ReadLe32(block + protocol::kLinkStatsOffInDiscards);
    m_nInErrors = ReadLe32(block + protocol::kLinkStatsOffInErrors);
    m_nOutOctets = ReadLe32(block + protocol::kLinkStatsOffOutOctets);
    m_nOutPackets = ReadLe32(block + protocol::kLinkStatsOffOutPackets);
    m_nOutPacketTotal = ReadLe32(block + protocol::kLinkStatsOffOutPacketTotal);
    m_nOutDiscards = ReadLe32(block + protocol::kLinkStatsOffOutDiscards);
    m_nOutErrors = ReadLe32(block + protocol::kLinkStatsOffOutErrors);
    m_cType = block[protocol::kLinkStatsOffType];
}

void CLinkStats::Clear()
{
    *this = CLinkStats(m_nLink);
}

std::string CLinkStats::GetLinkTypeText() const
{
    switch (m_cType) {
    case protocol::kLinkTypeSignaling: return std::string(kLinkTypeSignalingText);
    case protocol::kLinkTypeLapd: return std::string(kLinkTypeLapdText);
    default: return {};
    }
}

std::string CLinkStats::GetLastChangeText() const
{
    return FormatLastChange(m_nLastChange);
}

}  // namespace tovik::connection
