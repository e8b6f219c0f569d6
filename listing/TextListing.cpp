/*
 * Lays out a trace log as text, a head and then an entry for each selected record, and can export
 * it from file to file. One path reads records singly through a TraceLogReader; the other hands
 * the records of a checked log in memory to LayOutInChunks. Both format entries with EntryWriter
 * and send them to a ListingSink, so their layout agrees. ExportTextListing wraps the reading
 * path: it writes to a replacement file, runs the extended listing over the same input and only
 * then commits and, if asked, deletes the input.
 */
#include "listing/TextListing.h"

#include "listing/ChunkedLayout.h"
#include "listing/ListingBanner.h"
#include "listing/ListingFaults.h"
#include "listing/ListingFiles.h"
#include "platform/LineLayout.h"
#include "platform/MessageHooks.h"
#include "trace/CAsciiTraceRecord.h"
#include "trace/FrameDecode.h"
#include "trace/RecordFactory.h"
#include "tracefile/RecordReader.h"

#include <array>
#include <memory>
#include <memory_resource>
#include <vector>

namespace tovik::listing {
namespace {

using platform::LineBuffer;
using platform::LineFormat;

constexpr std::string_view kErrorOpeningText = "Error opening: ";

constexpr std::string_view kColumnHeader =
    "Seq #     Timestamp  BCh Line  MOD   Source    Address  FTYP   P   NS   NR    CRV               Message\n";
constexpr std::size_t kSeparatorWidth = 126;
// An entry: the record's header fields, its kind (a record object's kind tag, if longer, as it is)
// and its texts. A message that holds line feeds ends the entry with its own: the format's last one
// is left out.
constexpr LineFormat kEntryFormat(
    " %4d     %2d:%2d:%2d   %1d   %2d   %-8s%2s      %-8s  %-4s %2s   %3s  %3s  %6s  %s\n");

constexpr std::string_view kAsciiKind = "ASC";
constexpr std::string_view kHexKind = "HEX";
constexpr std::string_view kDChannelKind = "DCH";

constexpr std::size_t kInputBufferSize = 64 * 1024;

// Room for the record object of a typical record; a larger one borrows from the heap for a moment.
constexpr std::size_t kRecordArenaSize = 16 * 1024;

// The texts of an entry's columns, in the order of the getters they come from.
using ColumnTexts = std::array<std::string_view, trace::kSummaryTextCount>;

void AppendEntry(LineBuffer& entry, const tracefile::RecordView& raw, std::string_view kind, const ColumnTexts& texts)
{
    const std::string_view message = texts[static_cast<std::size_t>(trace::SummaryText::Message)];
    platform::LayOutPlanned<kEntryFormat>(entry, raw.Sequence(), raw.Hour(), raw.Minute(), raw.Second(), raw.BChannel(),
                                          raw.Line(), kind, texts[0], texts[1], texts[2], texts[3], texts[4], texts[5],
                                          texts[6], message);
    // With the message "x\n" the laid-out entry ends in two line feeds, the message's and the
    // format's; cutting one character leaves a single one, so no blank line follows.
    if (message.find('\n') != std::string_view::npos)
        entry.Truncate(entry.Size() - 1);
}

// The kinds without a kind piece of their own show the record object's kind tag and texts.
void AppendEntryFromRecord(LineBuffer& entry, const tracefile::RecordView& raw, std::pmr::memory_resource& arena)
{
    // The texts below are views that come from this record, so it has to live until AppendEntry
    // has laid them out.
    const trace::RecordPtr record = trace::BuildTraceRecord(raw, trace::kDefaultOptionMask, &arena);
    const std::string tag = record->GetKindTag();
    ColumnTexts texts;
    for (std::size_t i = 0; i < texts.size(); ++i)
        texts[i] = record->TextView(static_cast<trace::SummaryText>(i));
    AppendEntry(entry, raw, tag, texts);
}

// The entries of the three kinds that have a kind piece are laid out from the same decode the
// record objects keep their texts from, without building one.
class EntryWriter {
public:
    void Append(LineBuffer& entry, const tracefile::RecordView& raw)
    {
        switch (raw.Type()) {
        case tracefile::kRecordAscii: AppendAscii(entry, raw); return;
        case tracefile::kRecordHex: AppendHex(entry, raw); return;
        case tracefile::kRecordDChannel: AppendDChannel(entry, raw); return;
        default:
            AppendEntryFromRecord(entry, raw, m_arena);
            // The record object is gone once AppendEntryFromRecord has returned, so its memory can
            // be taken back; without this the arena would grow with every such record.
            m_arena.release();
            return;
        }
    }

private:
    void AppendAscii(LineBuffer& entry, const tracefile::RecordView& raw)
    {
        // m_message is a member so that its storage can be reused from record to record; the view
        // put into texts holds only until the next call.
        trace::RenderAsciiMessage(raw.Data(), trace::AsciiTextLength(raw.Data(), raw.DataLength()), m_message);
        ColumnTexts texts{};
        texts[static_cast<std::size_t>(trace::SummaryText::Message)] = m_message;
        AppendEntry(entry, raw, kAsciiKind, texts);
    }

    static void AppendHex(LineBuffer& entry, const tracefile::RecordView& raw)
    {
        AppendEntry(entry, raw, kHexKind, ColumnTexts{});
    }

    void AppendDChannel(LineBuffer& entry, const tracefile::RecordView& raw)
    {
        trace::DecodeLapdFrame({raw.Data(), raw.DataLength()}, raw.Direction(), trace::kSummaryOptionMask, m_decode);
        const trace::FrameDecode& d = m_decode;
        // The order here must match trace::SummaryText, because AppendEntry finds the message by
        // that index and the other columns by position.
        AppendEntry(entry, raw, kDChannelKind,
                    {d.source, d.Text(d.address), d.frameType, d.PollFinalText(), d.Text(d.sendSeqText),
                     d.Text(d.recvSeqText), d.Text(d.callRef), d.Text(d.message)});
    }

    trace::FrameDecode m_decode;
    std::string m_message;
    std::array<std::byte, kRecordArenaSize> m_arenaStorage;
    std::pmr::monotonic_buffer_resource m_arena{m_arenaStorage.data(), m_arenaStorage.size()};
};

// Gives LayOutInChunks the same entry format as the reading path. Each layout has its own
// EntryWriter, since the writer's decode, message and arena are scratch space that two layouts at
// work at once could not share.
class TextEntryLayout final : public EntryLayout {
public:
    bool Append(const tracefile::RecordView& record, LineBuffer& out) override
    {
        m_writer.Append(out, record);
        return true;
    }

private:
    EntryWriter m_writer;
};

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

bool WriteTextListingFrom(tracefile::TraceLogReader& reader, ListingSink& sink, tracefile::ReadProgress* progress,
                          const RecordSelection& selection)
{
    if (!reader.HasBuffer() || IsListingFaultActive(kTextListingBufferFault)) {
        platform::ShowMessage(tracefile::kMallocFailedText);
        return false;
    }
    // The header text is used only after ReadFileHeader has succeeded; a log refused at this point
    // leaves the sink without a head.
    if (!reader.ReadFileHeader() || !WriteHead(sink, reader.HeaderText()))
        return false;

    // On the heap because the writer carries its 16 KiB arena inside itself.
    const auto writer = std::make_unique<EntryWriter>();
    LineBuffer entry;
    // position counts skipped records too: with a selection that takes 0 and 2, record 1 is read
    // and dropped, and the one after it still gets 2.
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
        writer->Append(entry, reader.Current());
        if (!sink.Write(entry.View()))
            return false;
    }
}

}  // namespace

bool WriteTextListing(std::FILE* input, ListingSink& sink, tracefile::ReadProgress* progress,
                      const RecordSelection& selection)
{
    tracefile::TraceLogReader reader(input, tracefile::ReaderKind::TextExport);
    return WriteTextListingFrom(reader, sink, progress, selection);
}

bool WriteTextListing(const tracefile::CheckedTraceLog& log, ListingSink& sink, const RecordSelection& selection)
{
    if (IsListingFaultActive(kTextListingBufferFault)) {
        platform::ShowMessage(tracefile::kMallocFailedText);
        return false;
    }
    if (!WriteHead(sink, log.headerText))
        return false;
    std::vector<tracefile::RecordSpan> selected;
    const ChunkedResult result = LayOutInChunks(
        log.bytes, SelectedRecords(log.records, selection, selected), [] { return std::make_unique<TextEntryLayout>(); },
        [&sink](std::string_view text) { return sink.Write(text); });
    return result.outcome == ChunkedOutcome::Complete && !sink.Failed();
}

bool ExportTextListing(const std::string& input, const std::string& output, const ListingOptions& options,
                       ExtendedOutcome* extended)
{
    // Set first, so that a return before the extended pass leaves NotRun.
    if (extended)
        *extended = ExtendedOutcome::NotRun;
    FilePtr in = OpenForReading(input);
    if (!in) {
        ShowMessageWithPath(kErrorOpeningText, input);
        return false;
    }
    std::setvbuf(in.get(), nullptr, _IOFBF, kInputBufferSize);
    // Checked before anything is written, as the finished listing would otherwise take the place
    // of the log being read.
    if (NamesOpenFile(output, in.get())) {
        ShowMessageWithPath(kListingReplacesTraceLogText, output);
        return false;
    }
    // The listing replaces a file of its name only once it is complete, with its extended
    // listing: a log found bad half-way leaves the earlier listings as they were.
    ReplacementFile replacement(output);
    FilePtr out(std::fopen(replacement.WritePath().c_str(), "wb"));
    if (!out) {
        ShowMessageWithPath(kErrorOpeningText, output);
        return false;
    }

    bool listed = false;
    bool sinkFailed = false;
    // The arguments 0 and 2 here, and 1 and 2 further down, mark the first and second of two
    // passes over the same input for one progress report.
    tracefile::ReadProgress textPass(in.get(), options.progress, 0, 2);
    {
        // The sink lives in its own block because its destructor may still write to out, which is
        // closed below.
        ListingSink sink(out.get(), LineEnding::CarriageReturnLineFeed, SinkMode::Batched);
        listed = WriteTextListing(in.get(), sink, &textPass);
        // Flushed even when the listing failed, and kept apart from listed: a failing sink shows
        // no message of its own, so the one below depends on this flag.
        sinkFailed = !sink.Flush();
    }
    if (textPass.Stopped()) {
        CloseFile(out);
        replacement.Discard();
        return false;
    }
    // CloseFile stands first so that it runs even if the sink failed; closing can itself bring up
    // a late write error.
    if (!CloseFile(out) || sinkFailed) {
        ShowMessageWithPath(kWriteFailedText, output);
        listed = false;
    }
    if (!listed) {
        replacement.Discard();
        return false;
    }

    ExtendedOutcome outcome = ExtendedOutcome::Failed;
    // The first pass has read the input to its end, and the extended listing needs it from the
    // start again.
    if (std::fseek(in.get(), 0, SEEK_SET) == 0) {
        tracefile::ReadProgress extendedPass(in.get(), options.progress, 1, 2);
        outcome = ExportExtendedListing(in.get(), output, &extendedPass);
    } else {
        ShowMessageWithPath(kReadFailedText, input);
    }
    if (extended)
        *extended = outcome;
    // Only a cancel undoes the finished text listing; after Failed it is still committed.
    if (outcome == ExtendedOutcome::Cancelled) {
        replacement.Discard();
        return false;
    }
    if (!replacement.Commit()) {
        ShowMessageWithPath(kWriteFailedText, output);
        return false;
    }
    // Asked while the file is open, since in is closed before the removal. By now the listing is
    // in place, so the log goes only once its replacement exists, and an input that is not a
    // regular file is kept.
    const bool inputIsPlainFile = IsRegularFile(in.get());
    in.reset();
    if (options.deleteInputOnSuccess && inputIsPlainFile)
        std::remove(input.c_str());
    return true;
}

}  // namespace tovik::listing
