#pragma once
// A layer-1 record (type 7): the two status bytes of a layer-1 trace event.

#include "trace/CTraceRecord.h"

#include "platform/LineLayout.h"

namespace tovik::trace {

inline constexpr platform::LineFormat kLayer1MessageFormat("LAYER 1 STATUS %02X %02X");

class CLayer1TraceRecord : public CTraceRecord {
public:
    using CTraceRecord::CTraceRecord;

    int Decode(const tracefile::RecordView& raw, unsigned options) override;
    std::string GetKindTag() const override;
};

}  // namespace tovik::trace
