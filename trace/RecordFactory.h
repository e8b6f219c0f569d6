#pragma once
// Builds the record of a validated trace record, the same way for the live capture, the log loader
// and the text listing: kind by type, data copied, decoded with the option mask, header kept.

#include "trace/CTraceRecord.h"
#include "trace/FrameDecode.h"
#include "tracefile/TraceFormat.h"

#include <memory>
#include <memory_resource>
#include <string>

namespace tovik::trace {

// Decodes a record, then places it where the caller has made room for its size. Its scratch
// buffers keep their capacity from record to record.
class RecordBuilder {
public:
    // Decodes raw with the options; returns the bytes its record takes.
    std::size_t Prepare(const tracefile::RecordView& raw, unsigned options);
    // Places the prepared record at place (kRecordAlignment-aligned, of Prepare's size).
    CTraceRecord* Place(void* place) const { return CTraceRecord::Place(place, m_parts); }

private:
    RecordParts m_parts;
    FrameDecode m_decode;
    std::string m_message;
};

// Gives a record built by BuildTraceRecord back to where its memory came from.
struct RecordDeleter {
    std::pmr::memory_resource* memory = nullptr;
    void operator()(CTraceRecord* record) const;
};
using RecordPtr = std::unique_ptr<CTraceRecord, RecordDeleter>;

RecordPtr BuildTraceRecord(const tracefile::RecordView& raw, unsigned options,
                           std::pmr::memory_resource* memory = std::pmr::new_delete_resource());

}  // namespace tovik::trace
