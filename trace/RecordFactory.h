#pragma once
// Builds the record object of a validated trace record, the same way for the live capture, the log
// loader and the text listing: kind by type, data copied, decoded with the option mask, header kept.

#include "tracefile/TraceFormat.h"
#include "trace/CTraceRecord.h"

#include <memory>
#include <memory_resource>

namespace tovik::trace {

// Destroys a record built by BuildTraceRecord and gives its memory back to where it came from.
// Stateless, so that a list of a million records holds one pointer per record.
struct RecordDeleter {
    void operator()(CTraceRecord* record) const;
};
using RecordPtr = std::unique_ptr<CTraceRecord, RecordDeleter>;

RecordPtr BuildTraceRecord(const tracefile::RecordView& raw, unsigned options,
                           std::pmr::memory_resource* memory = std::pmr::new_delete_resource());

}  // namespace tovik::trace
