#include "trace/RecordFactory.h"

#include "trace/CAsciiTraceRecord.h"
#include "trace/CDChannelTraceRecord.h"
#include "trace/CLayer1TraceRecord.h"
#include "trace/COpaqueTraceRecord.h"

#include <new>

namespace tovik::trace {
namespace {

template <typename Kind, typename... Args>
RecordPtr MakeRecord(std::pmr::memory_resource* memory, Args... args)
{
    static_assert(alignof(Kind) == alignof(CTraceRecord));
    void* place = memory->allocate(sizeof(Kind), alignof(Kind));
    auto* record = new (place) Kind(args..., memory);
    record->SetObjectSize(sizeof(Kind));
    return RecordPtr(record);
}

RecordPtr MakeRecordOfKind(std::uint16_t type, std::uint32_t dataLength, std::pmr::memory_resource* memory)
{
    switch (type) {
    case tracefile::kRecordAscii: return MakeRecord<CAsciiTraceRecord>(memory, dataLength);
    case tracefile::kRecordDChannel: return MakeRecord<CDChannelTraceRecord>(memory, dataLength);
    case tracefile::kRecordBChannel:
    case tracefile::kRecordPpp:
    case tracefile::kRecordX25: return MakeRecord<COpaqueTraceRecord>(memory, type, dataLength);
    case tracefile::kRecordLayer1: return MakeRecord<CLayer1TraceRecord>(memory, dataLength);
    default: return MakeRecord<CTraceRecord>(memory, dataLength);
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

void RecordDeleter::operator()(CTraceRecord* record) const
{
    std::pmr::memory_resource* memory = record->Memory();
    const std::size_t size = record->ObjectSize();
    record->~CTraceRecord();
    memory->deallocate(record, size, alignof(CTraceRecord));
}

RecordPtr BuildTraceRecord(const tracefile::RecordView& raw, unsigned options, std::pmr::memory_resource* memory)
{
    auto record = MakeRecordOfKind(raw.Type(), raw.DataLength(), memory);
    record->SetData(raw.Data());
    record->Decode(raw, options);
    record->SetHeader(HeaderWordsOf(raw));
    return record;
}

}  // namespace tovik::trace
