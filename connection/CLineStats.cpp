/*
 * Unpacks blocks of line and link statistics into member fields and turns those fields into the
 * texts a form shows. Each CopyFrom replaces the earlier values completely: a field the block is
 * too short to hold becomes 0 instead of keeping its old value. The text methods read only the
 * stored fields, so they describe the block copied last. Line and link share one format for the
 * time of the last change, and a type code without a text gives an empty string.
 */
#include "connection/CLineStats.h"

#include "platform/FieldReader.h"
#include "platform/TextFormat.h"
#include "protocol/TavProtocol.h"

#include <algorithm>
#include <string_view>

namespace tovik::connection {
namespace {

// Minutes and seconds are padded with a blank, not a zero.
constexpr char kLastChangeFormat[] = "%d:%2d:%2d";
constexpr char kCounterFormat[] = "%d";
constexpr std::string_view kLineTypeSTText = "ISDN S/T Interface";
constexpr std::string_view kLineTypeUText = "ISDN U Interface";
constexpr std::string_view kLinkTypeSignalingText = "ISDN signaling";
constexpr std::string_view kLinkTypeLapdText = "LAPD";

using protocol::kTicksPerSecond;
constexpr std::uint32_t kTicksPerMinute = 60 * kTicksPerSecond;
constexpr std::uint32_t kTicksPerHour = 60 * kTicksPerMinute;
// The form's hours wrap at 99, not 100.
constexpr std::uint32_t kHourWrap = 99;

}  // namespace

// Splits a tick count into hours, minutes and seconds, dropping the fraction of a second. 3723
// seconds' worth of ticks gives "1: 2: 3"; 99 hours show as 0 and 100 hours as 1.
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

void CLineStats::CopyFrom(std::span<const std::uint8_t> block)
{
    const FieldReader fields(block);
    const std::span<const std::uint8_t> header = fields.Bytes(protocol::kLineStatsOffHeader, sizeof(m_header));
    // Cleared first, so that header bytes the block does not supply are zero and not left over
    // from an earlier block.
    std::fill(std::begin(m_header), std::end(m_header), std::uint8_t{0});
    std::copy(header.begin(), header.end(), std::begin(m_header));
    m_nFirstValue = fields.Le32(protocol::kLineStatsOffFirstValue).value_or(0);
    m_nLastChange = fields.Le32(protocol::kLineStatsOffLastChange).value_or(0);
    m_cType = fields.Octet(protocol::kLineStatsOffType).value_or(0);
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

void CLinkStats::CopyFrom(std::span<const std::uint8_t> block)
{
    const FieldReader fields(block);
    const std::span<const std::uint8_t> header = fields.Bytes(protocol::kLinkStatsOffHeader, sizeof(m_header));
    std::fill(std::begin(m_header), std::end(m_header), std::uint8_t{0});
    std::copy(header.begin(), header.end(), std::begin(m_header));
    // Pairs a block offset with the member it fills, so one loop reads all the 32-bit fields. A
    // new counter needs only a row here, provided its member is a std::uint32_t.
    struct Counter {
        std::size_t offset;
        std::uint32_t CLinkStats::*member;
    };
    static constexpr Counter kCounters[] = {
        {protocol::kLinkStatsOffFirstValue, &CLinkStats::m_nFirstValue},
        {protocol::kLinkStatsOffLastChange, &CLinkStats::m_nLastChange},
        {protocol::kLinkStatsOffMtu, &CLinkStats::m_nMtu},
        {protocol::kLinkStatsOffInOctets, &CLinkStats::m_nInOctets},
        {protocol::kLinkStatsOffInPackets, &CLinkStats::m_nInPackets},
        {protocol::kLinkStatsOffInPacketTotal, &CLinkStats::m_nInPacketTotal},
        {protocol::kLinkStatsOffInDiscards, &CLinkStats::m_nInDiscards},
        {protocol::kLinkStatsOffInErrors, &CLinkStats::m_nInErrors},
        {protocol::kLinkStatsOffOutOctets, &CLinkStats::m_nOutOctets},
        {protocol::kLinkStatsOffOutPackets, &CLinkStats::m_nOutPackets},
        {protocol::kLinkStatsOffOutPacketTotal, &CLinkStats::m_nOutPacketTotal},
        {protocol::kLinkStatsOffOutDiscards, &CLinkStats::m_nOutDiscards},
        {protocol::kLinkStatsOffOutErrors, &CLinkStats::m_nOutErrors},
    };
    for (const Counter& counter : kCounters)
        this->*counter.member = fields.Le32(counter.offset).value_or(0);
    // Read apart from the table because it is a single octet.
    m_cType = fields.Octet(protocol::kLinkStatsOffType).value_or(0);
}

// Assigns a newly constructed object, which keeps the link number and resets everything else, so a
// field added later is covered without a change here.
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
