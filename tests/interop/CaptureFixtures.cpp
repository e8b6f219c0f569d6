/*
 * Turns packet lists into capture bytes or files, and reads captures and logs back into plain
 * structs that a test can compare. The byte builders append to a vector through the small Put
 * helpers, so field order in the output is simply call order. The readers copy what they need
 * before closing their file, so results outlive it, and they report trouble through default or
 * partly filled structs. The time helpers share the process-wide TZ setting: a TimeZone object
 * must be alive while LocalEpoch runs for its zone to count.
 */
#include "tests/interop/CaptureFixtures.h"

#include "tests/support/TempDir.h"
#include "tracefile/RecordReader.h"

#include <pcap/pcap.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tovik::test {
namespace {

void PutLe16(Bytes& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Low half first, each half low byte first: 0x1A2B3C4D comes out as 4D 3C 2B 1A.
void PutLe32(Bytes& out, std::uint32_t value)
{
    PutLe16(out, static_cast<std::uint16_t>(value));
    PutLe16(out, static_cast<std::uint16_t>(value >> 16));
}

void PutBe16(Bytes& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// A block: type, total length, body padded to 32 bits, total length again.
void PutBlock(Bytes& out, std::uint32_t type, const Bytes& body)
{
    Bytes padded = body;
    while (padded.size() % 4 != 0)
        padded.push_back(0);
    // The 12 covers the type and both length fields, so a 16-byte body gives 28. The padding is
    // counted too.
    const auto total = static_cast<std::uint32_t>(padded.size() + 12);
    PutLe32(out, type);
    PutLe32(out, total);
    out.insert(out.end(), padded.begin(), padded.end());
    PutLe32(out, total);
}

}  // namespace

void WritePcap(const std::filesystem::path& path, int linkType, const std::vector<TestPacket>& packets)
{
    pcap_t* pcap = pcap_open_dead(linkType, 65535);
    pcap_dumper_t* dumper = pcap_dump_open(pcap, path.c_str());
    // The message is read from pcap, so it must be built before that handle is closed. The failure
    // is non-fatal: the calling test carries on without a file.
    if (!dumper) {
        ADD_FAILURE() << "libpcap cannot write link type " << linkType << ": " << pcap_geterr(pcap);
        pcap_close(pcap);
        return;
    }
    for (const TestPacket& packet : packets) {
        pcap_pkthdr header{};
        header.ts.tv_sec = static_cast<time_t>(packet.seconds);
        header.ts.tv_usec = packet.microseconds;
        header.caplen = static_cast<bpf_u_int32>(packet.bytes.size());
        // A length above caplen marks a packet cut short in capture: 40 bytes with originalLength
        // 60 are stored as 40 of 60.
        header.len = packet.originalLength ? packet.originalLength : header.caplen;
        pcap_dump(reinterpret_cast<u_char*>(dumper), &header, packet.bytes.data());
    }
    pcap_dump_close(dumper);
    pcap_close(pcap);
}

Bytes PcapngCapture(int linkType, const std::vector<TestPcapngPacket>& packets)
{
    Bytes out;
    Bytes section;
    PutLe32(section, 0x1A2B3C4D);  // byte-order magic
    PutLe16(section, 1);
    PutLe16(section, 0);
    PutLe32(section, 0xFFFFFFFF);  // section length unknown
    PutLe32(section, 0xFFFFFFFF);
    PutBlock(out, 0x0A0D0D0A, section);
    Bytes interface;
    PutLe16(interface, static_cast<std::uint16_t>(linkType));
    PutLe16(interface, 0);
    PutLe32(interface, 0);  // no snapshot limit
    PutBlock(out, 0x00000001, interface);
    for (const TestPcapngPacket& packet : packets) {
        Bytes block;
        const std::uint64_t micros = static_cast<std::uint64_t>(packet.seconds) * 1000000;  // default resolution
        PutLe32(block, 0);  // interface 0
        // The 64-bit time is split with the high word first, though each word is little-endian.
        // 5000 seconds is 5000000000 microseconds, stored as 1 and then 0x2A05F200.
        PutLe32(block, static_cast<std::uint32_t>(micros >> 32));
        PutLe32(block, static_cast<std::uint32_t>(micros));
        PutLe32(block, static_cast<std::uint32_t>(packet.bytes.size()));
        PutLe32(block, static_cast<std::uint32_t>(packet.bytes.size()));
        block.insert(block.end(), packet.bytes.begin(), packet.bytes.end());
        // Options must start on a 32-bit boundary, so the packet is padded here and not left to
        // PutBlock. The fixed fields take 20 bytes, so a 5-byte packet grows the block from 25 to
        // 28 while its recorded length stays 5.
        while (block.size() % 4 != 0)
            block.push_back(0);
        if (packet.flags) {
            PutLe16(block, 2);  // epb_flags
            PutLe16(block, 4);
            PutLe32(block, *packet.flags);
            PutLe32(block, 0);  // opt_endofopt
        }
        PutBlock(out, 0x00000006, block);
    }
    return out;
}

Bytes LinuxLapdPacket(std::uint16_t packetType, std::uint8_t weAreNetwork, const Bytes& frame)
{
    Bytes out;
    PutBe16(out, packetType);
    PutBe16(out, 8445);  // ARPHRD_LAPD
    PutBe16(out, 1);
    out.push_back(weAreNetwork);
    // Fills the 8-octet address field, of which only the first octet carries a value.
    out.insert(out.end(), 7, 0);
    PutBe16(out, 0x0030);  // ETH_P_LAPD
    out.insert(out.end(), frame.begin(), frame.end());
    return out;
}

Capture ReadCapture(const std::filesystem::path& path)
{
    Capture capture;
    char error[PCAP_ERRBUF_SIZE];
    pcap_t* pcap = pcap_open_offline(path.c_str(), error);
    if (!pcap)
        return capture;
    capture.linkType = pcap_datalink(pcap);
    pcap_pkthdr* header = nullptr;
    const u_char* bytes = nullptr;
    // Both end of file and a read error stop the loop, so a damaged capture yields the packets
    // before the damage. The bytes are copied because libpcap may reuse its buffer on the next
    // call.
    while (pcap_next_ex(pcap, &header, &bytes) == 1)
        capture.packets.push_back({header->ts.tv_sec, static_cast<std::int32_t>(header->ts.tv_usec),
                                   Bytes(bytes, bytes + header->caplen)});
    pcap_close(pcap);
    return capture;
}

LogContents ReadLogFrames(const std::filesystem::path& path)
{
    LogContents contents;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return contents;
    tracefile::TraceLogReader reader(file.get(), tracefile::ReaderKind::LogLoader);
    reader.SetReporting(false);
    if (!reader.ReadFileHeader())
        return contents;
    contents.headerText = reader.HeaderText();
    for (;;) {
        const auto next = reader.ReadRecord();
        if (next == tracefile::TraceLogReader::Next::End)
            break;
        // Frames gathered so far are kept, but readable stays false, so check it before trusting
        // the list as complete.
        if (next == tracefile::TraceLogReader::Next::Failed)
            return contents;
        const tracefile::RecordView record = reader.Current();
        if (record.Type() != tracefile::kRecordDChannel) {
            ++contents.otherRecords;
            continue;
        }
        // The side by the direction octet's own rule: bits 0 and 2 equal for the TE.
        const std::uint8_t direction = record.Direction();
        // 0x01 and 0x04 give Network, since just one of the two bits is set; 0x00 and 0x05 give
        // Terminal.
        const bool fromNetwork = ((direction ^ (direction >> 2)) & 1) != 0;
        contents.frames.push_back({Bytes(record.Data(), record.Data() + record.DataLength()),
                                   fromNetwork ? interop::Side::Network : interop::Side::Terminal,
                                   record.Sequence(), record.Hour(), record.Minute(), record.Second()});
    }
    contents.readable = true;
    return contents;
}

TimeZone::TimeZone(const char* zone)
{
    // The text is copied because setenv can invalidate the pointer. An unset TZ leaves m_old
    // empty, which tells the destructor to unset it again. Overlapping objects must end in reverse
    // order to restore the first value.
    if (const char* old = std::getenv("TZ"))
        m_old = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
}

TimeZone::~TimeZone()
{
    if (m_old)
        ::setenv("TZ", m_old->c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

std::int64_t LocalEpoch(int year, int month, int day, int hour, int minute, int second)
{
    std::tm local{};
    // Years count from 1900 and months from 0, so March 2024 becomes 124 and 2.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second;
    // A negative value makes mktime work out whether daylight saving applies on that date; 0 would
    // force standard time and shift summer results by the saving.
    local.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&local));
}

}  // namespace tovik::test
