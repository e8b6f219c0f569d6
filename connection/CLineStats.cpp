#include "connection/CLineStats.h"

#include "platform/ByteOrder.h"
#include "platform/TextFormat.h"
#include "service/TavProtocol.h"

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
    std::memcpy(m_header, block + tav::kLineStatsOffHeader, sizeof(m_header));
    m_nFirstValue = ReadLe32(block + tav::kLineStatsOffFirstValue);
    m_nLastChange = ReadLe32(block + tav::kLineStatsOffLastChange);
    m_cType = block[tav::kLineStatsOffType];
}

std::string CLineStats::GetLineTypeText() const
{
    switch (m_cType) {
    case tav::kLineTypeST: return std::string(kLineTypeSTText);
    case tav::kLineTypeU: return std::string(kLineTypeUText);
    default: return {};
    }
}

std::string CLineStats::GetLastChangeText() const
{
    return FormatLastChange(m_nLastChange);
}

void CLinkStats::CopyFrom(const std::uint8_t* block)
{
    std::memcpy(m_header, block + tav::kLinkStatsOffHeader, sizeof(m_header));
    m_nFirstValue = ReadLe32(block + tav::kLinkStatsOffFirstValue);
    m_nLastChange = ReadLe32(block + tav::kLinkStatsOffLastChange);
    m_nMtu = ReadLe32(block + tav::kLinkStatsOffMtu);
    m_nInOctets = ReadLe32(block + tav::kLinkStatsOffInOctets);
    m_nInPackets = ReadLe32(block + tav::kLinkStatsOffInPackets);
    m_nInPacketTotal = ReadLe32(block + tav::kLinkStatsOffInPacketTotal);
    m_nInDiscards = ReadLe32(block + tav::kLinkStatsOffInDiscards);
    m_nInErrors = ReadLe32(block + tav::kLinkStatsOffInErrors);
    m_nOutOctets = ReadLe32(block + tav::kLinkStatsOffOutOctets);
    m_nOutPackets = ReadLe32(block + tav::kLinkStatsOffOutPackets);
    m_nOutPacketTotal = ReadLe32(block + tav::kLinkStatsOffOutPacketTotal);
    m_nOutDiscards = ReadLe32(block + tav::kLinkStatsOffOutDiscards);
    m_nOutErrors = ReadLe32(block + tav::kLinkStatsOffOutErrors);
    m_cType = block[tav::kLinkStatsOffType];
}

void CLinkStats::Clear()
{
    *this = CLinkStats(m_nLink);
}

std::string CLinkStats::GetLinkTypeText() const
{
    switch (m_cType) {
    case tav::kLinkTypeSignaling: return std::string(kLinkTypeSignalingText);
    case tav::kLinkTypeLapd: return std::string(kLinkTypeLapdText);
    default: return {};
    }
}

std::string CLinkStats::GetLastChangeText() const
{
    return FormatLastChange(m_nLastChange);
}

}  // namespace tovik::connection
