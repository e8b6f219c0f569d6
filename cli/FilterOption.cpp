/*
 * Turns the --filter option into a compiled filter, then replays a log to mark the records it
 * takes. The two steps are separate so that a bad expression is reported before a log is opened.
 */
#include "cli/FilterOption.h"

#include "platform/TextFormat.h"
#include "trace/FrameDecode.h"
#include "trace/RecordFactory.h"

#include <string>

namespace tovik::cli {

std::optional<analysis::TraceFilter> FilterFromArguments(const Arguments& arguments, const CommandIo& io,
                                                         std::string_view who, const char* usage, int& status)
{
    const std::vector<std::string_view> values = arguments.Values(kFilterOption.name);
    if (values.empty())
        return analysis::TraceFilter();
    // "--filter" without a value counts as one empty value and goes on to Compile.
    if (values.size() > 1) {
        status = UsageError(io, who, "one --filter only (combine expressions with and, or)", usage);
        return std::nullopt;
    }
    analysis::FilterError error;
    std::optional<analysis::TraceFilter> filter = analysis::TraceFilter::Compile(values[0], &error);
    // The empty string is padded to the offset: at offset 5 the caret stands under values[0][5],
    // as both lines start with the same two blanks.
    if (!filter) {
        // The expression, and a caret under the place where it goes wrong.
        const std::string problem = platform::FormatText(
            "--filter: %s at %zu\n  %.*s\n  %*s^", error.message.c_str(), error.offset, static_cast<int>(values[0].size()),
            values[0].data(), static_cast<int>(error.offset), "");
        status = UsageError(io, who, problem, usage);
    }
    return filter;
}

std::vector<bool> SelectRecords(std::span<const std::uint8_t> log, tracefile::ReaderKind kind,
                                const analysis::TraceFilter& filter)
{
    std::vector<bool> selected;
    tracefile::TraceLogReader reader(log, kind);
    reader.SetReporting(false);
    analysis::TraceAnalysis analysis;
    if (reader.HasBuffer() && reader.ReadFileHeader()) {
        while (reader.ReadRecord() == tracefile::TraceLogReader::Next::Record) {
            const trace::RecordPtr record = trace::BuildTraceRecord(reader.Current(), trace::kDefaultOptionMask);
            const int index = analysis.RecordCount();
            // The index is taken before the record is added, and the match is made after, so that
            // a filter on the call already finds this record in the analysis.
            analysis.Add(*record);
            // One entry per record read, selected or not, so an entry's position is the record's
            // position in the log.
            selected.push_back(filter.Matches(*record, index, &analysis));
        }
    }
    return selected;
}

}  // namespace tovik::cli
