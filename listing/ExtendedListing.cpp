/*
 * Lays out trace records as text entries: a line of column names, a prefix, a body by record type
 * and a blank line. ExportExtendedListing derives the output path and writes through a replacement
 * file. One WriteExtendedListing reads the log record by record, the other lays out a checked log
 * in chunks, on several threads if it is large, and both build entries with ExtendedEntryBuilder.
 * The Append functions fill one entry buffer of fixed size and return false as soon as something
 * does not fit; that false passes up and ends the listing as Truncated, with the entries before it
 * kept.
 */
#include "listing/ExtendedListing.h"

#include "listing/ChunkedLayout.h"
#include "listing/ListingBanner.h"
#include "listing/ListingFaults.h"
#include "listing/ListingFiles.h"
#include "platform/ByteText.h"
#include "platform/MessageHooks.h"
#include "trace/CAsciiTraceRecord.h"
#include "trace/CLayer1TraceRecord.h"
#include "trace/ProtocolTables.h"
#include "tracefile/RecordReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>

namespace tovik::listing {
namespace {

using platform::FixedField;
using platform::LayOut;
using platform::LayoutArg;
using platform::LineBuffer;
using platform::LayOutPlanned;
using platform::LineFormat;

// The entry buffer holds 5000 characters, its terminator included.
constexpr std::size_t kEntryBufferSize = 5000;
constexpr std::size_t kEntryTerminator = 1;

constexpr std::string_view kExtendedExtension = ".ext";

// Messages.
constexpr std::string_view kOpenFailedPrefix = "Error opening ";
constexpr std::string_view kOpenFailedSuffix = "\nCan't save Extended Trace";
constexpr std::string_view kUnbufferedRefusedText = "Couldn't set NO buffering for ExOutputFilePtr\nCan't save Trace";
constexpr std::string_view kEntryOverflowText = "Failed to format raw trace event record\n";

// Record header line and prefix.
constexpr LineFormat kRecordHeaderFormat("SEQ TIME        B LN  MOD %s\n");
constexpr std::string_view kAsciiColumnNames = "          MESSAGE";
constexpr std::string_view kDChannelColumnNames = "S  ADDRESS  FTYP P NS  NR  CRV    MESSAGE";
constexpr LineFormat kPrefixFormat("%03d %02d:%02d:%02d.%02d %01d %03d ");
constexpr int kPrefixSequenceModulus = 1000;
// Three digits of sequence, eleven characters of time, one of B channel, three of line and four
// blanks: 3 + 11 + 1 + 3 + 4 = 22. The ASCII line width is reckoned from it, so it has to change
// with kPrefixFormat.
constexpr std::size_t kPrefixWidth = 22;

// Bodies.
constexpr std::string_view kAsciiBody = "ASC ";
constexpr std::string_view kHexBody = "HEX\n";
constexpr std::string_view kBChannelBody = "BCH\n";
constexpr std::string_view kPppBody = "PPP\n";
constexpr std::string_view kX25Body = "X25\n";
// Our own: a layer-1 record shows its two status bytes as the record object's text does.
constexpr std::string_view kLayer1Body = "L1 ";
constexpr const auto& kLayer1StatusFormat = trace::kLayer1MessageFormat;
constexpr LineFormat kUnknownFrameTypeFormat("UNKNOWN FRAME TYPE %d\n");

// ASCII text lines.
constexpr std::string_view kContinuation = " + ";
// The text begins in column 22 + 4 = 26, so the first line has room for 54 characters and a
// continuation line, which begins in column 3, for 77.
constexpr std::size_t kAsciiFirstColumn = kPrefixWidth + kAsciiBody.size();
constexpr std::size_t kContinuationColumn = kContinuation.size();
constexpr std::size_t kAsciiLineWidth = 80;
constexpr std::size_t kTabWidth = 8;

// D-channel lines.
constexpr LineFormat kAddressFormat("DCH %s %.2d-%.3d-%c ");   // source, SAPI, TEI, C/R letter
// The three control layouts are equally wide, 15 characters for a frame type of up to four
// letters, so that what follows stays in its columns; the blanks of the shorter ones stand where
// the sequence numbers would be.
constexpr LineFormat kInformationControlFormat("%-4s %c %.3d %.3d ");
constexpr LineFormat kSupervisoryControlFormat("%-4s %c     %.3d ");
constexpr LineFormat kUnnumberedControlFormat("%-4s %c         ");
constexpr LineFormat kTeiMessageLineFormat("       ID_%s R:%.5u A:%.3d\n");
constexpr LineFormat kMessageLineFormat("%c%.5ld %s\n");        // call reference letter, value, name
constexpr std::string_view kElementHeader = "        indx #  ln element name       element highlight mnemonic\n";
constexpr LineFormat kSingleOctetElementFormat("        %04X %02X 01 %-15s");
constexpr LineFormat kSingleOctetOtherCodesetFormat("        %04X %02X 01                 : UNKNOWN CODESET %d\n");
constexpr LineFormat kVariableElementFormat("        %04X %02X %02X %-15s");
constexpr LineFormat kVariableOtherCodesetFormat("        %04X %02X %02X                 : UNKNOWN CODESET %d\n");
constexpr LineFormat kElementTextFormat(" : %s\n");
constexpr const auto& kUnknownProtocolLineFormat = trace::kUnknownProtocolFormat;  // as the decode's message

// Hex dump.
constexpr LineFormat kDumpFullLineFormat(
    "    %04X: %02X %02X %02X %02X  %02X %02X %02X %02X  %02X %02X %02X %02X  %02X %02X %02X %02X  "
    "%c%c%c%c%c%c%c%c%c%c%c%c%c%c%c%c\n");
constexpr std::size_t kDumpBytesPerLine = 16;
// What a dump needs left in the entry buffer before it is laid out: this much per line, and the
// terminator.
constexpr std::size_t kDumpRoomPerLine = 80;

// A dump line is its format's skeleton with the offset, the bytes and their characters written
// into the fields, at the places the format gives them; it is the line the listing writes most.
// The last, shorter line keeps the columns of a full one: where the data has ended, the byte
// fields stay blank (three blanks with the one behind them, and one more after every fourth),
// and the line ends behind the characters there are.
constexpr bool IsDumpLineShape(const auto& format)
{
    if (!format.IsFixed() || format.ConversionCount() != 1 + 2 * kDumpBytesPerLine)
        return false;
    const auto fields = format.Fields();
    if (fields[0].type != 'X' || fields[0].width != 4)
        return false;
    // The characters start in column 62: 10 for the indent, the offset, its colon and a blank,
    // then four groups of 13. AppendDumpLine writes them as one run, so they have to be adjacent.
    const std::size_t charactersAt = fields[1 + kDumpBytesPerLine].offset;
    for (std::size_t i = 0; i < kDumpBytesPerLine; ++i) {
        const FixedField& byte = fields[1 + i];
        const FixedField& character = fields[1 + kDumpBytesPerLine + i];
        if (byte.type != 'X' || byte.width != 2 || character.type != 'c' || character.offset != charactersAt + i)
            return false;
    }
    const std::string_view skeleton = format.Skeleton();
    // Nothing but the line end may follow the characters, since AppendDumpLine puts its own line
    // end there: 62 + 16 + 1 = 79.
    return skeleton.size() == charactersAt + kDumpBytesPerLine + 1 && skeleton.back() == '\n';
}
// A change of the format that AppendDumpLine cannot follow stops the build here.
static_assert(IsDumpLineShape(kDumpFullLineFormat));

// count has to be from 1 to 16, as AppendDump passes it: the format has fields for no more.
bool AppendDumpLine(LineBuffer& entry, std::size_t offset, const std::uint8_t* bytes, std::size_t count)
{
    constexpr std::size_t kOffsetLimit = 0x10000;  // a record holds at most 5000 bytes
    constexpr auto kFields = kDumpFullLineFormat.Fields();
    constexpr std::size_t kCharactersAt = kFields[1 + kDumpBytesPerLine].offset;
    if (offset >= kOffsetLimit)
        return false;
    char* line = entry.Extend(kCharactersAt + count + 1);
    if (line == nullptr)
        return false;
    // Only the part before the characters is copied; its blank fields are what a short line shows
    // after its last byte.
    std::memcpy(line, kDumpFullLineFormat.Skeleton().data(), kCharactersAt);
    platform::PutHexDigits(line + kFields[0].offset, offset, kFields[0].width);
    for (std::size_t i = 0; i < count; ++i) {
        platform::PutHexByte(line + kFields[1 + i].offset, bytes[i]);
        line[kCharactersAt + i] = platform::DumpCharacter(bytes[i]);
    }
    line[kCharactersAt + count] = '\n';
    return true;
}

// The room for the whole dump is asked for before its first line, so a dump is laid out fully or
// not at all. For 280 bytes that is 18 lines and 1440 characters; 993 bytes need 63 lines or 5040
// characters, more than even an empty entry holds. No bytes give no lines.
bool AppendDump(LineBuffer& entry, const std::uint8_t* bytes, std::size_t count)
{
    const std::size_t lines = (count + kDumpBytesPerLine - 1) / kDumpBytesPerLine;
    // Counted with the terminator, which the entry's limit leaves out.
    const std::size_t required = lines * kDumpRoomPerLine + kEntryTerminator;
    if (!entry.HasRoom(required - kEntryTerminator))
        return false;
    for (std::size_t offset = 0; offset < count; offset += kDumpBytesPerLine) {
        if (!AppendDumpLine(entry, offset, bytes + offset, std::min(kDumpBytesPerLine, count - offset)))
            return false;
    }
    return true;
}

// Tracks where an ASCII line stands. A continuation line is written once something goes on it,
// so that one started after the last byte does not appear.
class AsciiLines {
public:
    explicit AsciiLines(LineBuffer& entry) : m_entry(entry) {}

    // Returns false when the entry is full. last marks the final byte, whose line is closed even
    // if short; a continuation that is due goes first, because its mark moves the column the byte
    // is placed by.
    bool Byte(std::uint8_t byte, bool last)
    {
        if (m_continuationDue && !StartContinuation())
            return false;
        bool fits = true;
        if (byte == '\t') {
            // A tab gives at least one blank and runs to the next multiple of 8: from column 26
            // six blanks to 32, from 32 eight to 40. As 80 is such a multiple, a tab cannot run
            // over the line's end.
            do {
                fits = m_entry.Put(' ');
                ++m_column;
            } while (fits && m_column % kTabWidth != 0);
        } else if (byte == '\n') {
            // A line end in the text writes the continuation mark at once, so two in a row show a
            // line with the mark alone.
            fits = m_entry.Put('\n') && StartContinuation();
        } else {
            fits = m_entry.Put(platform::DumpCharacter(byte));
            ++m_column;
        }
        // The continuation is only noted here; the next byte, if there is one, writes it.
        if (fits && (m_column >= kAsciiLineWidth || last)) {
            fits = m_entry.Put('\n');
            m_continuationDue = true;
        }
        return fits;
    }

private:
    bool StartContinuation()
    {
        m_continuationDue = false;
        m_column = kContinuationColumn;
        return m_entry.Put(kContinuation);
    }

    LineBuffer& m_entry;
    std::size_t m_column = kAsciiFirstColumn;
    bool m_continuationDue = false;
};

bool AppendAsciiBody(LineBuffer& entry, const std::uint8_t* data, std::size_t count)
{
    // Bytes past the length that AsciiTextLength gives are not shown; with none left the entry is
    // just the body's mark and a line end. A text of 60 plain characters fills the first line with
    // 54 and continues with 6.
    count = trace::AsciiTextLength(data, count);
    if (!entry.Put(kAsciiBody))
        return false;
    if (count == 0)
        return entry.Put('\n');
    AsciiLines lines(entry);
    for (std::size_t i = 0; i < count; ++i) {
        if (!lines.Byte(data[i], i + 1 == count))
            return false;
    }
    return true;
}

// Each frame class has two ways to the same columns: LayOutPlanned when every value is there, and
// LayOut with blanks in place of absent ones. A change to one format must keep both argument lists
// in its order.
bool AppendControlField(LineBuffer& entry, const trace::FrameDecode& decode)
{
    const LayoutArg pollFinal = LayoutArg::CharacterOrAbsent(decode.pollFinal);
    // With every octet there (nearly every frame), by the formats' plans.
    const bool hasPollFinal = decode.pollFinal != 0;
    switch (decode.frameClass) {
    case trace::FrameClass::Information:
        if (hasPollFinal && decode.sendSeq >= 0 && decode.recvSeq >= 0)
            return LayOutPlanned<kInformationControlFormat>(entry, decode.frameType, decode.pollFinal, decode.sendSeq,
                                                            decode.recvSeq);
        return LayOut(entry, kInformationControlFormat,
                      {decode.frameType, pollFinal, LayoutArg::NumberOrAbsent(decode.sendSeq),
                       LayoutArg::NumberOrAbsent(decode.recvSeq)});
    case trace::FrameClass::Supervisory:
        if (hasPollFinal && decode.recvSeq >= 0)
            return LayOutPlanned<kSupervisoryControlFormat>(entry, decode.frameType, decode.pollFinal, decode.recvSeq);
        return LayOut(entry, kSupervisoryControlFormat,
                      {decode.frameType, pollFinal, LayoutArg::NumberOrAbsent(decode.recvSeq)});
    case trace::FrameClass::Unnumbered:
        if (hasPollFinal)
            return LayOutPlanned<kUnnumberedControlFormat>(entry, decode.frameType, decode.pollFinal);
        return LayOut(entry, kUnnumberedControlFormat, {decode.frameType, pollFinal});
    case trace::FrameClass::None:
        break;
    }
    // No control octet: the control part of the line stays blank, as wide as any frame class's.
    return LayOut(entry, kUnnumberedControlFormat, {LayoutArg::Absent(), LayoutArg::Absent()});
}

// The order of the tests matters: a TEI management frame is shown by its own message, then a frame
// without layer 3 gets a bare line end, and only then is the protocol looked at.
bool AppendMessageLine(LineBuffer& entry, const trace::FrameDecode& decode)
{
    if (decode.teiManagement) {
        if (decode.teiMessage.empty())
            return entry.Put('\n');
        return LayOut(entry, kTeiMessageLineFormat,
                      {decode.teiMessage, LayoutArg::NumberOrAbsent(decode.teiReference),
                       LayoutArg::NumberOrAbsent(decode.teiAction)});
    }
    if (!decode.hasLayer3)
        return entry.Put('\n');
    // A missing discriminator is -1 and does not match here; it goes on to the blank message line.
    if (decode.protocol >= 0 && decode.protocol != trace::kProtocolDiscriminatorQ931)
        return LayOut(entry, kUnknownProtocolLineFormat, {decode.protocol});
    // A missing protocol discriminator leaves the whole message line blank.
    const bool hasCallRef = decode.callRefValue >= 0;
    const char letter = decode.callRefFlag ? trace::kCallRefFlagSetLetter : trace::kCallRefFlagClearLetter;
    if (hasCallRef)
        return LayOutPlanned<kMessageLineFormat>(entry, letter, decode.callRefValue, decode.Text(decode.messageName));
    // Reached only without a call reference: its letter and five digits become six blanks, and the
    // name follows in its usual column.
    return LayOut(entry, kMessageLineFormat,
                  {hasCallRef ? LayoutArg(letter) : LayoutArg::Absent(), LayoutArg::NumberOrAbsent(decode.callRefValue),
                   decode.Text(decode.messageName)});
}

// Four shapes, by single octet or variable length and by codeset. Outside codeset 0 the codeset's
// number takes the place of name and mnemonic, and the format ends the line itself.
bool AppendElementLine(LineBuffer& entry, const trace::FrameDecode& decode, const trace::ElementDecode& element)
{
    const long offset = element.offset;
    const LayoutArg identifier(element.identifier);
    if (element.singleOctet) {
        if (element.codeset != 0)
            return LayOut(entry, kSingleOctetOtherCodesetFormat, {offset, identifier, element.codeset});
        if (!LayOutPlanned<kSingleOctetElementFormat>(entry, offset, element.identifier, element.name))
            return false;
        return element.detail.empty() ? entry.Put('\n') : LayOutPlanned<kElementTextFormat>(entry, element.detail);
    }
    const LayoutArg length = LayoutArg::NumberOrAbsent(element.length);
    if (element.codeset != 0)
        return LayOut(entry, kVariableOtherCodesetFormat, {offset, identifier, length, element.codeset});
    // An element whose length octet is missing has -1 there and goes by LayOut, which blanks the
    // length.
    const bool laidOut =
        element.length >= 0
            ? LayOutPlanned<kVariableElementFormat>(entry, offset, element.identifier, element.length, element.name)
            : LayOut(entry, kVariableElementFormat, {offset, identifier, length, element.name});
    if (!laidOut)
        return false;
    const std::string_view mnemonic = decode.Text(element.mnemonic);
    return mnemonic.empty() ? entry.Put('\n') : LayOutPlanned<kElementTextFormat>(entry, mnemonic);
}

// Missing octets: a field whose octets are not in the frame (the decode keeps it as -1, a 0
// character or an empty text) is shown as blanks as wide as its conversion, so every line keeps
// its columns: "%.3d" three blanks, "%c" one. A frame without its control octet gets a blank
// control part, one without a protocol discriminator a blank message line. TEI management
// frames show their message line when the message type octet names a message.
bool AppendDChannelBody(LineBuffer& entry, const tracefile::RecordView& record, trace::FrameDecode& decode)
{
    const std::uint8_t* frame = record.Data();
    const std::size_t length = record.DataLength();
    trace::DecodeLapdFrame({frame, length}, record.Direction(), trace::kDefaultOptionMask, decode);
    const bool hasAddress = decode.sapi >= 0 && decode.tei >= 0 && decode.commandResponse != 0;
    const bool addressLaidOut =
        hasAddress ? LayOutPlanned<kAddressFormat>(entry, decode.source, decode.sapi, decode.tei, decode.commandResponse)
                   : LayOut(entry, kAddressFormat,
                            {decode.source, LayoutArg::NumberOrAbsent(decode.sapi), LayoutArg::NumberOrAbsent(decode.tei),
                             LayoutArg::CharacterOrAbsent(decode.commandResponse)});
    if (!addressLaidOut || !AppendControlField(entry, decode) || !AppendMessageLine(entry, decode) || !AppendDump(entry, frame, length))
        return false;
    // Elements are listed only for Q.931; for other frames the dump ends the body.
    if (!decode.hasLayer3 || decode.protocol != trace::kProtocolDiscriminatorQ931 || decode.elements.empty())
        return true;
    if (!entry.Put(kElementHeader))
        return false;
    for (const trace::ElementDecode& element : decode.elements) {
        if (!AppendElementLine(entry, decode, element))
            return false;
    }
    return true;
}

std::string_view ColumnNames(std::uint16_t type)
{
    switch (type) {
    case tracefile::kRecordAscii: return kAsciiColumnNames;
    case tracefile::kRecordDChannel: return kDChannelColumnNames;
    default: return {};
    }
}

// An empty result means that the type is none of these; AppendBody then writes the unknown-type
// line instead.
std::string_view OpaqueBody(std::uint16_t type)
{
    switch (type) {
    case tracefile::kRecordHex: return kHexBody;
    case tracefile::kRecordBChannel: return kBChannelBody;
    case tracefile::kRecordPpp: return kPppBody;
    case tracefile::kRecordX25: return kX25Body;
    default: return {};
    }
}

bool AppendLayer1Body(LineBuffer& entry, const tracefile::RecordView& record)
{
    // Read from the record's own bytes at a fixed offset, so the record has to be at least two
    // bytes longer than that offset.
    const std::uint8_t* status = record.Bytes() + tracefile::kOffLayer1Status;
    return entry.Put(kLayer1Body) && LayOut(entry, kLayer1StatusFormat, {status[0], status[1]}) && entry.Put('\n');
}

bool AppendBody(LineBuffer& entry, const tracefile::RecordView& record, trace::FrameDecode& decode)
{
    const std::uint16_t type = record.Type();
    switch (type) {
    case tracefile::kRecordAscii: return AppendAsciiBody(entry, record.Data(), record.DataLength());
    case tracefile::kRecordDChannel: return AppendDChannelBody(entry, record, decode);
    case tracefile::kRecordLayer1: return AppendLayer1Body(entry, record);
    default: break;
    }
    if (const std::string_view body = OpaqueBody(type); !body.empty())
        return entry.Put(body) && AppendDump(entry, record.Data(), record.DataLength());
    // An unknown type is no failure: its number is shown without a dump and the listing goes on.
    return LayOut(entry, kUnknownFrameTypeFormat, {type});
}

bool WriteHead(ListingSink& sink, std::string_view headerText)
{
    std::string head(headerText);
    head += '\n';
    head += ListingBanner();
    head += "\n\n";
    return sink.Write(head);
}

// The entry buffer and the record buffer, or none when they cannot be had.
struct ExtendedBuffers {
    std::unique_ptr<ExtendedEntryBuilder> builder;
    std::unique_ptr<tracefile::TraceLogReader> reader;
};

// An active buffer fault, a failed allocation and a reader without its buffer all end with a null
// pointer here, so the caller needs one check and one message.
ExtendedBuffers ObtainBuffers(std::FILE* input)
{
    ExtendedBuffers buffers;
    if (IsListingFaultActive(kExtendedListingBufferFault))
        return buffers;
    try {
        buffers.builder = std::make_unique<ExtendedEntryBuilder>();
        buffers.reader = std::make_unique<tracefile::TraceLogReader>(input, tracefile::ReaderKind::ExtendedExport);
    } catch (const std::bad_alloc&) {
        return {};
    }
    if (!buffers.reader->HasBuffer())
        buffers.reader.reset();
    return buffers;
}

// One object per thread, so the entry buffer and the decode are not shared. The entry goes to out
// only once it is complete, so a record that Build refuses leaves no partial text in the chunk.
class ExtendedEntryLayout final : public EntryLayout {
public:
    bool Append(const tracefile::RecordView& record, LineBuffer& out) override
    {
        return m_builder.Build(record) && out.Put(m_builder.Entry());
    }

private:
    ExtendedEntryBuilder m_builder;
};

}  // namespace

std::string ExtendedListingPath(const std::string& textListingPath)
{
    // run.txt gives run.ext, and run without an extension also gives run.ext. A listing already
    // named run.ext gives its own path, which ExportExtendedListing refuses.
    std::filesystem::path path(textListingPath);
    path.replace_extension(kExtendedExtension);
    return path.string();
}

ExtendedEntryBuilder::ExtendedEntryBuilder() : m_entry(kEntryBufferSize - kEntryTerminator) {}

// Clears the entry and lays out the next; after false it holds a partial entry that must not be
// written, and the text is good until the next call. The prefix has no line end: the body's first
// line goes on behind it.
bool ExtendedEntryBuilder::Build(const tracefile::RecordView& record)
{
    m_entry.Clear();
    return LayOutPlanned<kRecordHeaderFormat>(m_entry, ColumnNames(record.Type())) &&
           LayOutPlanned<kPrefixFormat>(m_entry, record.Sequence() % kPrefixSequenceModulus, record.Hour(),
                                        record.Minute(), record.Second(), record.Hundredths(), record.BChannel(),
                                        record.Line()) &&
           AppendBody(m_entry, record, m_decode) && m_entry.Put('\n');
}

namespace {

ExtendedOutcome WriteExtendedListingFrom(ExtendedBuffers buffers, ListingSink& sink, tracefile::ReadProgress* progress,
                                         const RecordSelection& selection)
{
    if (!buffers.builder || !buffers.reader) {
        platform::ShowMessage(tracefile::kMallocFailedText);
        return ExtendedOutcome::Failed;
    }
    tracefile::TraceLogReader& reader = *buffers.reader;
    if (!reader.ReadFileHeader())
        return ExtendedOutcome::Failed;
    if (!WriteHead(sink, reader.HeaderText()))
        return ExtendedOutcome::Failed;
    for (std::size_t position = 0;; ++position) {
        // Asked before each read, also for records that the selection skips, so a long run without
        // a match can be cancelled too.
        if (progress && !progress->GoOn())
            return ExtendedOutcome::Cancelled;
        switch (reader.ReadRecord()) {
        case tracefile::TraceLogReader::Next::End: return ExtendedOutcome::Complete;
        case tracefile::TraceLogReader::Next::Failed: return ExtendedOutcome::Failed;
        case tracefile::TraceLogReader::Next::Record: break;
        }
        // position counts all records read, taken or not, as SelectedRecords does for a checked
        // log.
        if (selection && !selection(position))
            continue;
        // The refused entry is not written; those before it stay, which sets Truncated apart from
        // Failed.
        if (!buffers.builder->Build(reader.Current())) {
            platform::ShowMessage(kEntryOverflowText);
            return ExtendedOutcome::Truncated;
        }
        if (!sink.Write(buffers.builder->Entry()))
            return ExtendedOutcome::Failed;
    }
}

}  // namespace

ExtendedOutcome WriteExtendedListing(std::FILE* input, ListingSink& sink, tracefile::ReadProgress* progress,
                                     const RecordSelection& selection)
{
    return WriteExtendedListingFrom(ObtainBuffers(input), sink, progress, selection);
}

ExtendedOutcome WriteExtendedListing(const tracefile::CheckedTraceLog& log, ListingSink& sink,
                                     const RecordSelection& selection)
{
    if (IsListingFaultActive(kExtendedListingBufferFault)) {
        platform::ShowMessage(tracefile::kMallocFailedText);
        return ExtendedOutcome::Failed;
    }
    if (!WriteHead(sink, log.headerText))
        return ExtendedOutcome::Failed;
    // Has to outlive LayOutInChunks, as the span handed to it may point into this vector.
    std::vector<tracefile::RecordSpan> selected;
    // The layouts are made on the worker threads and the calling one, but write runs on the
    // calling thread alone, so the sink needs no lock.
    const ChunkedResult result = LayOutInChunks(
        log.bytes, SelectedRecords(log.records, selection, selected), [] { return std::make_unique<ExtendedEntryLayout>(); },
        [&sink](std::string_view text) { return sink.Write(text); });
    switch (result.outcome) {
    case ChunkedOutcome::Complete: return sink.Failed() ? ExtendedOutcome::Failed : ExtendedOutcome::Complete;
    case ChunkedOutcome::Refused: platform::ShowMessage(kEntryOverflowText); return ExtendedOutcome::Truncated;
    case ChunkedOutcome::WriteFailed: break;
    }
    return ExtendedOutcome::Failed;
}

ExtendedOutcome ExportExtendedListing(std::FILE* input, const std::string& textListingPath, tracefile::ReadProgress* progress)
{
    const std::string path = ExtendedListingPath(textListingPath);
    // Both name checks come before anything is created, since the finished listing is put in place
    // of whatever is at path.
    if (NamesOpenFile(path, input)) {
        ShowMessageWithPath(kListingReplacesTraceLogText, path);
        return ExtendedOutcome::Failed;
    }
    if (NameSameFile(path, textListingPath)) {
        ShowMessageWithPath(kExtendedReplacesListingText, path);
        return ExtendedOutcome::Failed;
    }
    ReplacementFile replacement(path);
    FilePtr file(std::fopen(replacement.WritePath().c_str(), "wb"));
    if (!file) {
        std::string message(kOpenFailedPrefix);
        message += path;
        message += kOpenFailedSuffix;
        platform::ShowMessage(message);
        return ExtendedOutcome::Failed;
    }
    if (IsListingFaultActive(kUnbufferedWritingFault) || std::setvbuf(file.get(), nullptr, _IONBF, 0) != 0) {
        platform::ShowMessage(kUnbufferedRefusedText);
        file.reset();
        replacement.Discard();
        return ExtendedOutcome::Failed;
    }
    ExtendedOutcome outcome;
    bool writeFailed = false;
    {
        // The sink is flushed and gone before the stream is closed, and the flush result tells a
        // write error apart from a failure in reading.
        ListingSink sink(file.get(), LineEnding::CarriageReturnLineFeed, SinkMode::OneWritePerCall);
        outcome = WriteExtendedListing(input, sink, progress);
        writeFailed = !sink.Flush();
    }
    if (outcome == ExtendedOutcome::Cancelled) {
        file.reset();
        replacement.Discard();
        return outcome;
    }
    if (outcome == ExtendedOutcome::Failed) {
        file.reset();
        replacement.Discard();
        if (writeFailed)
            ShowMessageWithPath(kWriteFailedText, path);
        return outcome;
    }
    // Complete and Truncated both come here, so a truncated listing is kept with its entries up to
    // the refused record. Closing comes before Commit because it may still report a write error.
    if (writeFailed || !CloseFile(file) || !replacement.Commit()) {
        file.reset();
        replacement.Discard();
        ShowMessageWithPath(kWriteFailedText, path);
        return ExtendedOutcome::Failed;
    }
    return outcome;
}

}  // namespace tovik::listing
