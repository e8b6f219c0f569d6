/*
 * Turns the line and link statistics objects into label and text pairs, grouped under three
 * headings. BuildStatisticsTexts writes the line block itself and calls LinkBlock once per link,
 * so both links show the same fields in the same order. The values are formatted during the call,
 * so the result is a snapshot that does not follow later changes.
 */
#include "connection/StatisticsTexts.h"

namespace tovik::connection {
namespace {

// Blocks and fields hold these as string_view, so the characters must outlive every returned
// vector; string literals do.
constexpr std::string_view kLineHeading = "Line Statistics";
constexpr std::string_view kLink1Heading = "Link 1 Statistics";
constexpr std::string_view kLink2Heading = "Link 2 Statistics";
constexpr std::string_view kLineTypeLabel = "Line Type:";
constexpr std::string_view kLineLastChangedLabel = "Line Last Changed:";

// The heading is kept as a view, not copied, so pass text that outlives the block.
StatisticsBlock LinkBlock(std::string_view heading, const CLinkStats& link)
{
    return StatisticsBlock{heading,
                           {
                               {"Type:", link.GetLinkTypeText()},
                               {"Last Changed:", link.GetLastChangeText()},
                               {"MTU:", FormatCounter(link.m_nMtu)},
                               {"In Octets:", FormatCounter(link.m_nInOctets)},
                               {"In Packets:", FormatCounter(link.m_nInPackets)},
                               {"In Packet Total:", FormatCounter(link.m_nInPacketTotal)},
                               {"In Discards:", FormatCounter(link.m_nInDiscards)},
                               {"In Errors:", FormatCounter(link.m_nInErrors)},
                               {"Out Octets", FormatCounter(link.m_nOutOctets)},
                               {"Out Packets:", FormatCounter(link.m_nOutPackets)},
                               {"Out Packet Total:", FormatCounter(link.m_nOutPacketTotal)},
                               {"Out Discards:", FormatCounter(link.m_nOutDiscards)},
                               {"Out Errors:", FormatCounter(link.m_nOutErrors)},
                           }};
}

}  // namespace

std::vector<StatisticsBlock> BuildStatisticsTexts(const CLineStats& line, const CLinkStats& link1,
                                                  const CLinkStats& link2)
{
    // The first block has 2 fields and each link block 13, 28 in all.
    return {
        StatisticsBlock{kLineHeading,
                        {{kLineTypeLabel, line.GetLineTypeText()}, {kLineLastChangedLabel, line.GetLastChangeText()}}},
        LinkBlock(kLink1Heading, link1),
        LinkBlock(kLink2Heading, link2),
    };
}

}  // namespace tovik::connection
