#pragma once
// Lays out the entries of a checked trace log in memory on a few threads, a chunk of records per
// task, and hands the chunks' text over in file order, so that the output is byte for byte what
// one thread would write. Only a few chunks are laid out ahead of the one being written, so the
// memory stays small whatever the log's size. A log too small to share out is laid out on the
// calling thread alone.

#include "listing/RecordSelection.h"
#include "platform/LineLayout.h"
#include "tracefile/RecordReader.h"
#include "tracefile/TraceFormat.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace tovik::listing {

// Lays out the entries of one thread, one record at a time (each thread has its own).
class EntryLayout {
public:
    virtual ~EntryLayout() = default;
    // Appends the record's entry to out; false when the record cannot be laid out (the listing
    // then ends before it).
    virtual bool Append(const tracefile::RecordView& record, platform::LineBuffer& out) = 0;
};

enum class ChunkedOutcome {
    Complete,    // every record was laid out and written
    Refused,     // a record's layout refused: the entries before it were written
    WriteFailed, // write gave false: nothing was written after that
};

struct ChunkedResult {
    ChunkedOutcome outcome = ChunkedOutcome::Complete;
    std::size_t refusedRecord = 0;  // with Refused, the index of the record that was refused
};

// The records that selection takes, by their position, kept in storage; all of them, as they
// are, when it is empty.
std::span<const tracefile::RecordSpan> SelectedRecords(std::span<const tracefile::RecordSpan> records,
                                                       const RecordSelection& selection,
                                                       std::vector<tracefile::RecordSpan>& storage);

// Lays out the records (which lie in log) with layouts made by makeLayout, one per thread, and
// passes the text to write in order, one chunk at a time.
ChunkedResult LayOutInChunks(std::span<const std::uint8_t> log, std::span<const tracefile::RecordSpan> records,
                             const std::function<std::unique_ptr<EntryLayout>()>& makeLayout,
                             const std::function<bool(std::string_view)>& write);

// The threads a listing may use besides the calling one: the processors this process may run on,
// less the caller's, at most a few.
unsigned ListingWorkerThreads();

}  // namespace tovik::listing
