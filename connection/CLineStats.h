#pragma once
// The program's copies of the adapter's line and link statistics blocks, and the texts the
// statistics form shows of them. Both start with every copied field 0; a copy takes the block
// field by field and checks nothing (the caller hands over the answer's data part).

#include <cstdint>
#include <span>
#include <string>

namespace tovik::connection {

class CLineStats {
public:
    CLineStats() = default;

    // The 17 bytes of a line statistics block; a field the block does not hold reads as 0.
    void CopyFrom(std::span<const std::uint8_t> block);
    void Clear() { *this = CLineStats(); }

    std::string GetLineTypeText() const;
    std::string GetLastChangeText() const;

    std::uint8_t m_header[8] = {};
    std::uint32_t m_nFirstValue = 0;
    std::uint32_t m_nLastChange = 0;  // hundredths of a second
    std::uint8_t m_cType = 0;
};

class CLinkStats {
public:
    explicit CLinkStats(int link) : m_nLink(link) {}

    // The 57 bytes of a link statistics block (a field it does not hold reads as 0); the link
    // number stays.
    void CopyFrom(std::span<const std::uint8_t> block);
    void Clear();

    std::string GetLinkTypeText() const;
    std::string GetLastChangeText() const;
    int GetLink() const { return m_nLink; }

    std::uint8_t m_header[4] = {};
    std::uint32_t m_nFirstValue = 0;
    std::uint32_t m_nLastChange = 0;  // hundredths of a second
    std::uint32_t m_nMtu = 0;
    std::uint32_t m_nInOctets = 0;
    std::uint32_t m_nInPackets = 0;
    std::uint32_t m_nInPacketTotal = 0;
    std::uint32_t m_nInDiscards = 0;
    std::uint32_t m_nInErrors = 0;
    std::uint32_t m_nOutOctets = 0;
    std::uint32_t m_nOutPackets = 0;
    std::uint32_t m_nOutPacketTotal = 0;
    std::uint32_t m_nOutDiscards = 0;
    std::uint32_t m_nOutErrors = 0;
    std::uint8_t m_cType = 0;

private:
    int m_nLink;
};

// Hours (modulo 99), minutes and seconds of a tick count in hundredths: "%d:%2d:%2d".
std::string FormatLastChange(std::uint32_t ticks);
// A counter as the form shows it: signed decimal, so 2^31 and above come out negative.
std::string FormatCounter(std::uint32_t value);

}  // namespace tovik::connection
