#include "trace/RecordFactory.h"

#include "trace/CAsciiTraceRecord.h"
#include "trace/CDChannelTraceRecord.h"
#include "trace/CLayer1TraceRecord.h"
#include "trace/COpaqueTraceRecord.h"

namespace tovik {
namespace {

std::unique_ptr<CTraceRecord> MakeRecordOfKind(std::uint16_t type, std::uint32_t dataLength)
{
    switch (type) {
    case tracefile::kRecordAscii: return std::make_unique<CAsciiTraceRecord>(dataLength);
    case tracefile::kRecordDChannel: return std::make_unique<CDChannelTraceRecord>(dataLength);
    case tracefile::kRecordBChannel:
    case tracefile::kRecordPpp:
    case tracefile::kRecordX25: return std::make_unique<COpaqueTraceRecord>(type, dataLength);
    case tracefile::kRecordLayer1: return std::make_unique<CLayer1TraceRecord>(dataLength);
    default: return std::make_unique<CTraceRecord>(dataLength);
    }
}

HeaderWords HeaderWordsOf(const tracefile::RecordView& raw)
{
    HeaderWords words{};
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = ReadLe32(raw.Bytes() + 4 * i);
    return words;
}

}  // namespace

std::unique_ptr<CTraceRecord> BuildTraceRecord(const tracefile::RecordView& raw, unsigned options)
{
    auto record = MakeRecordOfKind(raw.Type(), raw.DataLength());
    record->SetData(raw.Data());
    record->Decode(raw, options);
    record->SetHeader(HeaderWordsOf(raw));
    return record;
}

}  // namespace tovik
