/*
 * Reads the packets of a LAPD capture through libpcap and writes each usable frame as a D-channel
 * record of a trace log. Control runs from opening the files to a loop that hands packets to one
 * importer object, which checks them, builds records and gathers the bytes into large writes. The
 * importer updates the caller's result directly, so counts and notes are current during the loop.
 * Its finishing call must follow the last packet, because it writes the gathered rest and, if no
 * frame was taken, a file header. Unusable packets leave a note and do not stop the import.
 */
#include "interop/PcapImport.h"

#include "interop/InteropTexts.h"
#include "interop/LogClock.h"
#include "interop/PcapLibrary.h"
#include "interop/ReplacingFile.h"
#include "listing/ListingFiles.h"
#include "platform/ByteOrder.h"
#include "platform/TextFormat.h"
#include "tracefile/RecordWriter.h"
#include "tracefile/TraceLogHeader.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <span>

namespace tovik::interop {
namespace {

using PacketNumber = unsigned long long;

constexpr std::size_t kOutputPiece = 1 << 16;
constexpr std::size_t kInputBufferSize = 1 << 20;

// The octets are a view into libpcap's packet buffer, which is valid only until the next read. A
// Frame must therefore be used up within the Take call that made it.
struct Frame {
    std::span<const std::uint8_t> octets;
    Side sender = Side::Terminal;
};

// Keeps references to the options and the result, so both must outlive it. There is no flush on
// destruction: without Finish the last gathered bytes are lost.
class Importer {
public:
    Importer(int linkType, std::FILE* log, const ImportOptions& options, ImportResult& result)
        : m_linkType(linkType), m_log(log), m_options(options), m_result(result)
    {
        // The message type is the same for each record, so it is set once; WriteRecord changes
        // only the flags and the data.
        WriteLe32(m_event.data() + tracefile::kEventOffMessageType, tracefile::kEventDChannel);
        // Append flushes as soon as kOutputPiece is reached, so before an insert the buffer holds
        // less than that. The extra room for one record lets the insert fit without reallocation.
        m_output.reserve(kOutputPiece + tracefile::kMaxRecordLength);
    }

    // Checks a packet in steps and writes it only if all of them pass. The file header waits for
    // the first packet that gets through, so the log is dated by its first imported frame and not
    // by a packet left out before it.
    void Take(const pcap_pkthdr& header, const std::uint8_t* bytes)
    {
        // Counted before any check, so numbers in notes start at 1 and match the packet's position
        // in the capture, left-out packets included.
        const PacketNumber number = ++m_result.packets;
        if (header.caplen < header.len) {
            Note(platform::FormatText(kCutShortFormat, number, header.caplen, header.len));
            return;
        }
        const std::optional<Frame> frame = FrameOf(number, std::span(bytes, header.caplen));
        if (!frame)
            return;
        if (frame->octets.size() > tracefile::kMaxFrameLength) {
            Note(platform::FormatText(kFrameTooLongFormat, number, static_cast<unsigned>(frame->octets.size())));
            return;
        }
        const std::optional<std::tm> local = LocalTime(header.ts.tv_sec);
        if (!local) {
            Note(platform::FormatText(kTimeOutOfRangeFormat, number));
            return;
        }
        if (!m_headerWritten)
            WriteHeader(*local);
        WriteRecord(*frame, *local);
    }

    // The header of a log whose capture held no frame is dated now, as a new capture file is.
    void Finish()
    {
        if (!m_headerWritten)
            WriteHeader(tracefile::BuildFileHeaderNow());
        Flush();
    }

    // Keeps the first kMostImportNotes notes and only counts the rest, so a capture full of
    // unusable packets cannot grow the list without limit.
    void Note(std::string note)
    {
        if (m_result.notes.size() < kMostImportNotes)
            m_result.notes.push_back(std::move(note));
        else
            ++m_result.notesLeftOut;
    }

private:
    std::optional<Frame> FrameOf(PacketNumber number, std::span<const std::uint8_t> packet)
    {
        // Plain LAPD packets do not say who sent them, so all frames of such a capture get the one
        // side chosen in the options.
        if (m_linkType == kLinkTypeLapd)
            return Frame{packet, m_options.lapdSender};
        if (packet.size() < kLinuxLapdHeaderSize) {
            Note(platform::FormatText(kShorterThanHeaderFormat, number, static_cast<unsigned>(packet.size())));
            return std::nullopt;
        }
        return Frame{packet.subspan(kLinuxLapdHeaderSize), SenderOfLinuxLapdHeader(packet.data())};
    }

    void WriteHeader(const std::tm& local) { WriteHeader(tracefile::BuildFileHeader(local)); }

    void WriteHeader(const tracefile::FileHeader& header)
    {
        Append(header);
        m_headerWritten = true;
    }

    // Packets come in bursts within one second: the local clock is asked once a second.
    std::optional<std::tm> LocalTime(std::int64_t seconds)
    {
        // Testing m_lastLocal first keeps the initial m_lastSeconds of 0 from passing for a cached
        // answer when a packet is stamped with second 0. A time that could not be converted is
        // asked for again.
        if (!m_lastLocal || seconds != m_lastSeconds) {
            m_lastLocal = LocalTimeOf(seconds);
            m_lastSeconds = seconds;
        }
        return m_lastLocal;
    }

    // Records are gathered and written in large pieces.
    void Append(std::span<const std::uint8_t> bytes)
    {
        m_output.insert(m_output.end(), bytes.begin(), bytes.end());
        if (m_output.size() >= kOutputPiece)
            Flush();
    }

    void Flush()
    {
        // The result of the write is not looked at here; a failure stays in the stream's error
        // flag, which the owner of the log has to check.
        std::fwrite(m_output.data(), 1, m_output.size(), m_log);
        m_output.clear();
    }

    void WriteRecord(const Frame& frame, const std::tm& local)
    {
        // The cast and the copy into m_event rely on Take having refused frames longer than
        // kMaxFrameLength.
        const auto length = static_cast<std::uint16_t>(frame.octets.size());
        m_event[tracefile::kEventOffFlags] = DirectionOfSender(frame.sender);
        std::memcpy(m_event.data() + tracefile::kEventDataStart, frame.octets.data(), length);
        // Only whole seconds go into the stamp; the packet's microseconds are not used.
        const tracefile::RecordStamp stamp{m_sequence, static_cast<std::uint8_t>(local.tm_hour),
                                           static_cast<std::uint8_t>(local.tm_min),
                                           static_cast<std::uint8_t>(local.tm_sec)};
        // The span ends with this frame's data, because m_event is reused. After a frame of 200
        // octets, one of 4 leaves 196 old octets behind it that must not reach the record.
        const auto record = tracefile::BuildDChannelRecord(
            std::span<const std::uint8_t>(m_event.data(), tracefile::kEventDataStart + length), length, stamp);
        if (!record)  // cannot happen for a frame of at most 280 octets
            return;
        Append(std::span(record->head.data(), record->headSize));
        Append(record->data);
        Append(std::span(record->trailer.data(), record->trailerSize));
        // Sequence number and record count advance only for a record that was appended, so
        // left-out packets leave no gap in the numbering.
        ++m_sequence;  // wraps from 65535 to 0 as the library's counter does
        ++m_result.records;
    }

    int m_linkType;
    std::FILE* m_log;
    const ImportOptions& m_options;
    ImportResult& m_result;
    bool m_headerWritten = false;
    std::uint16_t m_sequence = 1;
    std::int64_t m_lastSeconds = 0;
    std::optional<std::tm> m_lastLocal;
    std::vector<std::uint8_t> m_output;
    std::array<std::uint8_t, tracefile::kEventDataStart + tracefile::kMaxFrameLength> m_event{};
};

// libpcap gives a null pointer for a link type it does not know, and a std::string must not be
// built from one.
std::string LinkTypeName(const PcapLibrary& pcap, int linkType)
{
    const char* name = pcap.datalink_val_to_name(linkType);
    return name ? name : std::string(kUnknownLinkTypeName);
}

}  // namespace

// Neither closes the capture nor the log. An ok result means the capture was read as LAPD, perhaps
// only up to a read error; it says nothing about failed writes to the log.
ImportResult ImportCapture(pcap_t* capture, const std::string& captureName, std::FILE* log,
                           const ImportOptions& options)
{
    ImportResult result;
    // Found loaded: the capture was opened by it.
    const PcapLibrary* library = Pcap(&result.error);
    if (!library)
        return result;
    result.linkType = library->datalink(capture);
    if (result.linkType != kLinkTypeLinuxLapd && result.linkType != kLinkTypeLapd) {
        result.error = platform::FormatText(kNotLapdFormat, captureName.c_str(), result.linkType,
                                  LinkTypeName(*library, result.linkType).c_str());
        return result;
    }
    Importer importer(result.linkType, log, options, result);
    for (;;) {
        pcap_pkthdr* header = nullptr;
        const u_char* bytes = nullptr;
        const int next = library->next_ex(capture, &header, &bytes);
        if (next == PCAP_ERROR_BREAK)  // the end of the capture
            break;
        if (next != 1) {
            // Take has not counted the packet that failed, hence the + 1: after 7 packets the note
            // speaks of packet 8.
            importer.Note(platform::FormatText(kReadFailedFormat, static_cast<PacketNumber>(result.packets + 1),
                                     library->geterr(capture)));
            break;
        }
        importer.Take(*header, bytes);
    }
    importer.Finish();
    result.ok = true;
    return result;
}

ImportResult ImportCaptureToLog(const std::string& capturePath, const std::string& logPath,
                                const ImportOptions& options)
{
    ImportResult result;
    const PcapLibrary* library = Pcap(&result.error);
    if (!library)
        return result;
    // Opened here to give libpcap's two small reads a packet a large buffer.
    std::FILE* file = std::fopen(capturePath.c_str(), "rb");
    if (!file) {
        result.error = platform::FormatText(kCannotReadCaptureFormat, capturePath.c_str(), std::strerror(errno));
        return result;
    }
    // The buffer has to be set before libpcap's first read from the stream.
    std::setvbuf(file, nullptr, _IOFBF, kInputBufferSize);
    char errorText[PCAP_ERRBUF_SIZE] = {};
    PcapPtr capture(library->fopen_offline(file, errorText), PcapCloser{library});  // closes the file from here on
    if (!capture) {
        // When fopen_offline fails it leaves the stream open, so it is still this function's to
        // close.
        std::fclose(file);
        result.error = platform::FormatText(kCannotReadCaptureFormat, capturePath.c_str(), errorText);
        return result;
    }
    if (listing::NameSameFile(capturePath, logPath)) {
        result.error = platform::FormatText(kLogReplacesCaptureFormat, logPath.c_str());
        return result;
    }
    ReplacingFile output(logPath);
    if (!output.Open()) {
        result.error = platform::FormatText(kCannotCreateFormat, logPath.c_str(), std::strerror(errno));
        return result;
    }
    result = ImportCapture(capture.get(), capturePath, output.File(), options);
    if (!result.ok)
        return result;
    // The order matters: Commit runs only if no write failed, so an incomplete log is not put in
    // place. errno can be 0 when only the error flag is set, and EIO then supplies a message.
    if (std::ferror(output.File()) || !output.Commit()) {
        result.ok = false;
        result.error = platform::FormatText(kCannotWriteFormat, logPath.c_str(), std::strerror(errno ? errno : EIO));
    }
    return result;
}

}  // namespace tovik::interop
