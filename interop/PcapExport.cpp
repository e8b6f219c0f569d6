/*
 * Copies the D-channel records of a trace log into a capture file through libpcap and counts the
 * records of other kinds. The path-based entry point opens both files and hands the output stream
 * to the stream-based one, which reads record by record, lets the clock date each frame and has
 * the packet writer put a pseudo-header before it. The output stream is closed by the time the
 * stream-based function returns, and only then is the finished file put in place. A step that
 * fails returns early, with ok still false and the reason in error.
 */
#include "interop/PcapExport.h"

#include "interop/InteropTexts.h"
#include "interop/LapdCapture.h"
#include "interop/LogClock.h"
#include "interop/PcapLibrary.h"
#include "interop/ReplacingFile.h"
#include "listing/ListingFiles.h"
#include "platform/TextFormat.h"
#include "tracefile/RecordReader.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>

namespace tovik::interop {
namespace {

// Carries the library because libpcap's functions are called through its pointers. dump_close also
// closes the FILE that dump_fopen was given, so nothing else may close that stream once a
// DumperPtr holds the dumper.
struct DumperCloser {
    const PcapLibrary* pcap;
    void operator()(pcap_dumper_t* dumper) const { pcap->dump_close(dumper); }
};
using DumperPtr = std::unique_ptr<pcap_dumper_t, DumperCloser>;

constexpr std::size_t kFileBufferSize = 1 << 20;

// The caller keeps D-channel records away from here; one that came in would be counted under
// other.
void CountLeftOut(std::uint16_t type, ExportSummary& summary)
{
    switch (type) {
    case tracefile::kRecordAscii: ++summary.ascii; break;
    case tracefile::kRecordHex: ++summary.hex; break;
    case tracefile::kRecordLayer1: ++summary.layer1; break;
    default: ++summary.other; break;
    }
}

// The log's date, or the first day of the epoch when its header line holds none.
std::tm LogDate(const tracefile::TraceLogReader& reader)
{
    if (auto date = HeaderDateTime(reader.HeaderText()))
        return *date;
    std::tm epochDay{};
    // tm_mday counts from 1, and a 0 would mean the last day of the month before. tm_year counts
    // from 1900, so 70 is 1970.
    epochDay.tm_mday = 1;
    epochDay.tm_year = 70;
    return epochDay;
}

std::string RuleError(const std::string& logName, tracefile::RecordRule rule)
{
    // The message is a view, so its length travels with it as the int that %.*s takes. Line ends
    // are cut because the text goes into a result, not straight to an output.
    std::string_view message = tracefile::RuleMessage(tracefile::ReaderKind::LogLoader, rule);
    while (!message.empty() && message.back() == '\n')
        message.remove_suffix(1);
    return platform::FormatText(kLogRuleFormat, logName.c_str(), static_cast<int>(message.size()), message.data());
}

class PacketWriter {
public:
    PacketWriter(const PcapLibrary& pcap, pcap_dumper_t* dumper)
        : m_pcap(pcap),
          m_dumper(dumper),
          m_headers{BuildLinuxLapdHeader(Side::Terminal), BuildLinuxLapdHeader(Side::Network)}
    {
        // Asks once for each of the 256 direction octets, so Write only looks up a table in which
        // any octet is a valid index. The counter is wider than an octet: an 8-bit one would go
        // from 255 back to 0 and never end the loop.
        for (unsigned direction = 0; direction < m_senders.size(); ++direction)
            m_senders[direction] = SenderOfDirection(static_cast<std::uint8_t>(direction));
    }

    // Joins pseudo-header and frame in m_packet, because dump takes one contiguous block. The
    // frame may have at most kMaxFrameLength octets, the room left behind the header. A frame of
    // 20 octets gives 16 + 20 = 36 as both caplen and len, which marks the packet as captured
    // whole.
    void Write(const tracefile::RecordView& record, const PacketTime& time)
    {
        const std::uint32_t frameLength = record.DataLength();
        const LinuxLapdHeader& header = m_headers[m_senders[record.Direction()] == Side::Terminal ? 0 : 1];
        std::memcpy(m_packet.data(), header.data(), header.size());
        std::memcpy(m_packet.data() + header.size(), record.Data(), frameLength);
        pcap_pkthdr packetHeader{};
        packetHeader.ts.tv_sec = static_cast<time_t>(time.seconds);
        packetHeader.ts.tv_usec = time.microseconds;
        packetHeader.caplen = packetHeader.len = static_cast<bpf_u_int32>(header.size() + frameLength);
        // pcap_dump has the signature of a pcap_loop callback, hence the dumper passed as u_char*.
        // It returns nothing, so a failed write is noticed only by the check after the record
        // loop.
        m_pcap.dump(reinterpret_cast<u_char*>(m_dumper), &packetHeader, m_packet.data());
    }

private:
    const PcapLibrary& m_pcap;
    pcap_dumper_t* m_dumper;
    std::array<LinuxLapdHeader, 2> m_headers;  // of a frame from the TE, from the NT
    std::array<Side, 256> m_senders{};         // by direction octet
    std::array<std::uint8_t, kExportSnapshotLength> m_packet{};
};

}  // namespace

ExportResult ExportTraceLog(std::FILE* log, const std::string& logName, std::FILE* capture,
                            const std::string& captureName)
{
    ExportResult result;
    const PcapLibrary* library = Pcap(&result.error);
    if (!library) {
        std::fclose(capture);
        return result;
    }
    // Large buffers: a packet is two small writes, a record two small reads.
    std::setvbuf(capture, nullptr, _IOFBF, kFileBufferSize);
    std::setvbuf(log, nullptr, _IOFBF, kFileBufferSize);
    // A dead handle has no capture source; it only supplies the link type and snapshot length for
    // the file header.
    PcapPtr pcap(library->open_dead(kLinkTypeLinuxLapd, kExportSnapshotLength), PcapCloser{library});
    DumperPtr dumper(pcap ? library->dump_fopen(pcap.get(), capture) : nullptr, DumperCloser{library});
    if (!dumper) {
        std::fclose(capture);
        // Without a handle there is nothing to ask geterr about, and a failed open_dead means
        // memory ran out.
        result.error = pcap ? library->geterr(pcap.get()) : std::string(tracefile::kMallocFailedText);
        return result;
    }
    tracefile::TraceLogReader reader(log, tracefile::ReaderKind::LogLoader);
    reader.SetReporting(false);
    if (!reader.HasBuffer()) {
        result.error = tracefile::kMallocFailedText;
        return result;
    }
    if (!reader.ReadFileHeader()) {
        result.error = RuleError(logName, reader.LastRule());
        return result;
    }
    RecordClock clock(LogDate(reader));
    PacketWriter writer(*library, dumper.get());
    for (;;) {
        const auto next = reader.ReadRecord();
        if (next == tracefile::TraceLogReader::Next::End)
            break;
        if (next == tracefile::TraceLogReader::Next::Failed) {
            // The counts gathered so far stay in the summary, so callers must look at ok before
            // using them.
            result.error = RuleError(logName, reader.LastRule());
            return result;
        }
        const tracefile::RecordView record = reader.Current();
        if (record.Type() != tracefile::kRecordDChannel) {
            CountLeftOut(record.Type(), result.summary);
            continue;
        }
        // Only D-channel records move the clock; the times of skipped records play no part in
        // finding midnight.
        writer.Write(record, clock.Next(record.Hour(), record.Minute(), record.Second(), record.Hundredths()));
        ++result.summary.packets;
    }
    // Flushing here brings buffered data out while an error can still be reported, since closing
    // the dumper later returns no status. ferror also catches writes that failed earlier in the
    // loop.
    if (library->dump_flush(dumper.get()) != 0 || std::ferror(library->dump_file(dumper.get()))) {
        const int error = errno ? errno : EIO;
        result.error = platform::FormatText(kCannotWriteFormat, captureName.c_str(), std::strerror(error));
        return result;
    }
    result.ok = true;
    return result;
}

ExportResult ExportTraceLogToPcap(const std::string& logPath, const std::string& pcapPath)
{
    ExportResult result;
    listing::FilePtr log(std::fopen(logPath.c_str(), "rb"));
    if (!log) {
        result.error = platform::FormatText(kCannotOpenLogFormat, logPath.c_str(), std::strerror(errno));
        return result;
    }
    // Must come before the output is opened and later put in place, or the export could replace
    // its own input.
    if (listing::NameSameFile(logPath, pcapPath)) {
        result.error = platform::FormatText(kCaptureReplacesLogFormat, pcapPath.c_str());
        return result;
    }
    ReplacingFile output(pcapPath);
    if (!output.Open()) {
        result.error = platform::FormatText(kCannotCreateFormat, pcapPath.c_str(), std::strerror(errno));
        return result;
    }
    result = ExportTraceLog(log.get(), logPath, output.Release(), pcapPath);
    if (!result.ok)
        return result;
    if (!output.Commit()) {
        result.ok = false;
        result.error = platform::FormatText(kCannotWriteFormat, pcapPath.c_str(), std::strerror(errno));
    }
    return result;
}

}  // namespace tovik::interop
