/*
 * Keeps the record type given at construction and turns it into the kind tag for the B-channel,
 * PPP and X.25 types; another type gets an empty tag.
 */
#include "trace/COpaqueTraceRecord.h"

namespace tovik::trace {

COpaqueTraceRecord::COpaqueTraceRecord(std::uint16_t recordType, std::uint32_t dataLength,
                                       std::pmr::memory_resource* memory)
    : CTraceRecord(dataLength, memory), m_recordType(recordType)
{
}

std::string COpaqueTraceRecord::GetKindTag() const
{
    switch (m_recordType) {
    case tracefile::kRecordBChannel: return "BCH";
    case tracefile::kRecordPpp: return "PPP";
    case tracefile::kRecordX25: return "X25";
    default: return {};
    }
}

}  // namespace tovik::trace
