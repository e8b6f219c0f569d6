#pragma once
// Builds the record object of a validated trace record, the same way for the live capture, the log
// loader and the text listing: kind by type, data copied, decoded with the option mask, header kept.

#include "tracefile/TraceFormat.h"
#include "trace/CTraceRecord.h"

#include <memory>

namespace tovik {

std::unique_ptr<CTraceRecord> BuildTraceRecord(const tracefile::RecordView& raw, unsigned options);

}  // namespace tovik
