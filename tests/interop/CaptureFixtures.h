#pragma once
// Captures and logs for the interop suites: pcap files written with libpcap, pcapng files laid out
// byte by byte (libpcap 1.10 writes none), LINUX_LAPD pseudo-headers laid out independently of the
// code under test, and the D-channel records of a log as the record reader sees them.

#include "interop/LapdCapture.h"

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tovik::test {

using Bytes = std::vector<std::uint8_t>;

struct TestPacket {
    Bytes bytes;
    std::int64_t seconds = 0;
    std::int32_t microseconds = 0;
    std::uint32_t originalLength = 0;  // 0: the packet's own size
};

void WritePcap(const std::filesystem::path& path, int linkType, const std::vector<TestPacket>& packets);

// pcapng: section header, one interface description, enhanced packet blocks; flags, when given,
// go into an epb_flags option (bits 0-1: 1 inbound, 2 outbound).
struct TestPcapngPacket {
    Bytes bytes;
    std::int64_t seconds = 0;
    std::optional<std::uint32_t> flags;
};
Bytes PcapngCapture(int linkType, const std::vector<TestPcapngPacket>& packets);

// A LINUX_LAPD packet: the 16-octet pseudo-header (big-endian) and the frame.
Bytes LinuxLapdPacket(std::uint16_t packetType, std::uint8_t weAreNetwork, const Bytes& frame);

struct CapturedPacket {
    std::int64_t seconds = 0;
    std::int32_t microseconds = 0;
    Bytes bytes;
};
struct Capture {
    int linkType = -1;
    std::vector<CapturedPacket> packets;
};
// Read with libpcap; link type -1 and no packets when it cannot be opened.
Capture ReadCapture(const std::filesystem::path& path);

struct LogFrame {
    Bytes frame;
    interop::Side side = interop::Side::Terminal;
    std::uint16_t sequence = 0;
    int hour = 0, minute = 0, second = 0;
    bool operator==(const LogFrame&) const = default;
};
struct LogContents {
    bool readable = false;             // header and every record passed the rules
    std::string headerText;
    std::vector<LogFrame> frames;      // D-channel records
    int otherRecords = 0;
};
LogContents ReadLogFrames(const std::filesystem::path& path);

// Sets TZ for the life of the object, then puts the old value back.
class TimeZone {
public:
    explicit TimeZone(const char* zone);
    ~TimeZone();
    TimeZone(const TimeZone&) = delete;
    TimeZone& operator=(const TimeZone&) = delete;

private:
    std::optional<std::string> m_old;
};

// Seconds since the epoch of a local date and time (under the current TZ).
std::int64_t LocalEpoch(int year, int month, int day, int hour, int minute, int second);

}  // namespace tovik::test
