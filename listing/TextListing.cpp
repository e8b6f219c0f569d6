#include "listing/TextListing.h"

#include "listing/ListingBanner.h"
#include "listing/ListingFaults.h"
#include "listing/ListingFiles.h"
#include "platform/LineLayout.h"
#include "platform/MessageHooks.h"
#include "trace/RecordFactory.h"
#include "tracefile/RecordReader.h"

#include <array>
#include <memory_resource>

namespace tovik::listing {
namespace {

using platform::LayOut;
using platform::LineBuffer;
using platform::LineFormat;

constexpr std::string_view kErrorOpeningText = "Error opening: ";

constexpr std::string_view kColumnHeader =
    "Seq #     Timestamp  BCh Line  MOD   Source    Address  FTYP   P   NS   NR    CRV               Message\n";
constexpr std::size_t kSeparatorWidth = 126;
constexpr LineFormat kPrefixFormat(" %4d     %2d:%2d:%2d   %1d   %2d   ");
// A message that holds line feeds ends the entry with its own: the format's last one is left out.
constexpr LineFormat kColumnsFormat("%2s      %-8s  %-4s %2s   %3s  %3s  %6s  %s\n");

constexpr std::string_view kAsciiKind = "ASC     ";
constexpr std::string_view kHexKind = "HEX     ";
constexpr std::string_view kDChannelKind = "DCH     ";
// Records without a kind of their own in the listing show the record object's kind tag, as wide.
constexpr std::size_t kKindWidth = 8;

constexpr std::size_t kInputBufferSize = 64 * 1024;

// Room for the record object of a typical record; a larger one borrows from the heap for a moment.
constexpr std::size_t kRecordArenaSize = 16 * 1024;

void AppendKind(LineBuffer& entry, std::uint16_t type, const trace::CTraceRecord& record)
{
    switch (type) {
    case tracefile::kRecordAscii: entry.Put(kAsciiKind); return;
    case tracefile::kRecordHex: entry.Put(kHexKind); return;
    case tracefile::kRecordDChannel: entry.Put(kDChannelKind); return;
    default: break;
    }
    const std::string tag = record.GetKindTag();
    entry.Put(tag);
    if (tag.size() < kKindWidth)
        entry.Put(' ', kKindWidth - tag.size());
}

void AppendEntry(LineBuffer& entry, const tracefile::RecordView& raw, const trace::CTraceRecord& record)
{
    LayOut(entry, kPrefixFormat,
           {raw.Sequence(), raw.Hour(), raw.Minute(), raw.Second(), raw.BChannel(), raw.Line()});
    AppendKind(entry, raw.Type(), record);
    const std::string_view message = record.TextView(trace::SummaryText::Message);
    LayOut(entry, kColumnsFormat,
           {record.TextView(trace::SummaryText::Source), record.TextView(trace::SummaryText::Address),
            record.TextView(trace::SummaryText::FrameType), record.TextView(trace::SummaryText::PollFinal),
            record.TextView(trace::SummaryText::SendSeq), record.TextView(trace::SummaryText::RecvSeq),
            record.TextView(trace::SummaryText::CallRef), message});
    if (message.find('\n') != std::string_view::npos)
        entry.Truncate(entry.Size() - 1);
}

bool WriteHead(ListingSink& sink, std::string_view headerText)
{
    std::string head(headerText);
    head += '\n';
    head += ListingBanner();
    head += "\n\n";
    head += kColumnHeader;
    head.append(kSeparatorWidth, '-');
    head += '\n';
    return sink.Write(head);
}

void DeleteOutput(bool plainFile, const std::string& output)
{
    if (plainFile)
        std::remove(output.c_str());
}

}  // namespace

bool WriteTextListing(std::FILE* input, ListingSink& sink, tracefile::ReadProgress* progress,
                      const RecordSelection& selection)
{
    tracefile::TraceLogReader reader(input, tracefile::ReaderKind::TextExport);
    if (!reader.HasBuffer() || IsListingFaultActive(kTextListingBufferFault)) {
        platform::ShowMessage(tracefile::kMallocFailedText);
        return false;
    }
    if (!reader.ReadFileHeader() || !WriteHead(sink, reader.HeaderText()))
        return false;

    std::array<std::byte, kRecordArenaSize> arenaStorage;
    std::pmr::monotonic_buffer_resource arena(arenaStorage.data(), arenaStorage.size());
    LineBuffer entry;
    for (std::size_t position = 0;; ++position) {
        if (progress && !progress->GoOn())
            return false;
        const tracefile::TraceLogReader::Next next = reader.ReadRecord();
        if (next == tracefile::TraceLogReader::Next::End)
            return !sink.Failed();
        if (next == tracefile::TraceLogReader::Next::Failed)
            return false;
        if (selection && !selection(position))
            continue;
        entry.Clear();
        {
            const trace::RecordPtr record = trace::BuildTraceRecord(reader.Current(), trace::kDefaultOptionMask, &arena);
            AppendEntry(entry, reader.Current(), *record);
        }
        arena.release();
        if (!sink.Write(entry.View()))
            return false;
    }
}

bool ExportTextListing(const std::string& input, const std::string& output, const ListingOptions& options,
                       ExtendedOutcome* extended)
{
    if (extended)
        *extended = ExtendedOutcome::NotRun;
    FilePtr in(std::fopen(input.c_str(), "rb"));
    if (!in) {
        ShowMessageWithPath(kErrorOpeningText, input);
        return false;
    }
    std::setvbuf(in.get(), nullptr, _IOFBF, kInputBufferSize);
    if (NamesOpenFile(output, in.get())) {
        ShowMessageWithPath(kListingReplacesTraceLogText, output);
        return false;
    }
    FilePtr out(std::fopen(output.c_str(), "wb"));
    if (!out) {
        ShowMessageWithPath(kErrorOpeningText, output);
        return false;
    }
    const bool outputIsPlainFile = IsRegularFile(out.get());

    bool listed = false;
    bool sinkFailed = false;
    tracefile::ReadProgress textPass(in.get(), options.progress, 0, 2);
    {
        ListingSink sink(out.get(), LineEnding::CarriageReturnLineFeed, SinkMode::Batched);
        listed = WriteTextListing(in.get(), sink, &textPass);
        sinkFailed = !sink.Flush();
    }
    if (textPass.Stopped()) {
        CloseFile(out);
        DeleteOutput(outputIsPlainFile, output);
        return false;
    }
    if (!CloseFile(out) || sinkFailed) {
        ShowMessageWithPath(kWriteFailedText, output);
        listed = false;
    }
    if (!listed) {
        DeleteOutput(outputIsPlainFile, output);
        return false;
    }

    ExtendedOutcome outcome = ExtendedOutcome::Failed;
    if (std::fseek(in.get(), 0, SEEK_SET) == 0) {
        tracefile::ReadProgress extendedPass(in.get(), options.progress, 1, 2);
        outcome = ExportExtendedListing(in.get(), output, &extendedPass);
    } else {
        ShowMessageWithPath(kReadFailedText, input);
    }
    if (extended)
        *extended = outcome;
    if (outcome == ExtendedOutcome::Cancelled) {
        DeleteOutput(outputIsPlainFile, output);
        return false;
    }
    const bool inputIsPlainFile = IsRegularFile(in.get());
    in.reset();
    if (options.deleteInputOnSuccess && inputIsPlainFile)
        std::remove(input.c_str());
    return true;
}

}  // namespace tovik::listing
