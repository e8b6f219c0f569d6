/*
 * Turns one trace event message from the driver into one trace log record. BuildRecordForEvent
 * reads the message type and hands the event to the builder for that type, which checks the
 * lengths before it fills the common header, the type's own fields and the trailing length. The
 * finished record only refers to the event's data, so the event bytes must stay in place until the
 * record is written out or flattened.
 */
#include "tracefile/RecordWriter.h"

#include "platform/ByteOrder.h"

#include <ctime>

namespace tovik::tracefile {
namespace {

constexpr std::uint32_t kChannelBChannelMask = 0x07;
constexpr unsigned kChannelLineShift = 4;
constexpr std::uint32_t kChannelLineMask = 0x07;

void FillCommonHeader(EventRecord& record, std::span<const std::uint8_t> event, RecordType type,
                      std::uint32_t totalLength, const RecordStamp& stamp)
{
    std::uint8_t* head = record.head.data();
    const std::uint32_t channel = ReadLe32(event.data() + kEventOffChannel);
    WriteLe32(head + kOffTotalLength, totalLength);
    WriteLe16(head + kOffType, type);
    WriteLe16(head + kOffSequence, stamp.sequence);
    head[kOffHour] = stamp.hour;
    head[kOffMinute] = stamp.minute;
    head[kOffSecond] = stamp.second;
    head[kOffHundredths] = 0;
    head[kOffBChannel] = static_cast<std::uint8_t>(channel & kChannelBChannelMask);
    head[kOffLine] = static_cast<std::uint8_t>((channel >> kChannelLineShift) & kChannelLineMask);
}

void SetTrailer(EventRecord& record, std::uint32_t totalLength)
{
    WriteLe32(record.trailer.data(), totalLength);
    record.trailerSize = kTrailerSize;
}

// Counts the 20-byte event header as well, so a pass also means the header fields can be read: 10
// data bytes need an event of at least 30.
bool EventHolds(std::span<const std::uint8_t> event, std::uint32_t dataLength)
{
    return event.size() >= kEventDataStart + dataLength;
}

}  // namespace

RecordStamp StampNow(std::uint16_t sequence)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return RecordStamp{sequence, static_cast<std::uint8_t>(local.tm_hour), static_cast<std::uint8_t>(local.tm_min),
                       static_cast<std::uint8_t>(local.tm_sec)};
}

// Copies the parts in file order, so the result no longer depends on the event's bytes.
std::vector<std::uint8_t> EventRecord::Flatten() const
{
    std::vector<std::uint8_t> bytes(head.begin(), head.begin() + headSize);
    bytes.insert(bytes.end(), data.begin(), data.end());
    bytes.insert(bytes.end(), trailer.begin(), trailer.begin() + trailerSize);
    return bytes;
}

std::optional<EventRecord> BuildDChannelRecord(std::span<const std::uint8_t> event, std::uint16_t dataLength,
                                               const RecordStamp& stamp)
{
    if (!EventHolds(event, dataLength) || dataLength > kMaxFrameLength)
        return std::nullopt;
    EventRecord record;
    // A 10-octet frame gives 38: 24 bytes of head, 10 of data and 4 of trailer.
    const std::uint32_t total = dataLength + kFrameRecordOverhead;
    FillCommonHeader(record, event, kRecordDChannel, total, stamp);
    record.head[kOffDirection] = event[kEventOffFlags];  // low byte of the flags field
    WriteLe32(record.head.data() + kOffFrameLength, dataLength);
    record.headSize = kFrameDataStart;
    record.data = event.subspan(kEventDataStart, dataLength);
    SetTrailer(record, total);
    return record;
}

std::optional<EventRecord> BuildAsciiRecord(std::span<const std::uint8_t> event, std::uint16_t dataLength,
                                            const RecordStamp& stamp)
{
    // The sum is taken in 32 bits and cannot wrap for a 16-bit length: 4976 + 24 = 5000 still
    // passes, 4977 is refused.
    if (!EventHolds(event, dataLength) || dataLength + kTextRecordOverhead > kMaxRecordLength)
        return std::nullopt;
    EventRecord record;
    const std::uint32_t total = dataLength + kTextRecordOverhead;
    FillCommonHeader(record, event, kRecordAscii, total, stamp);
    WriteLe32(record.head.data() + kOffTextDataLength, dataLength);
    record.headSize = kTextDataStart;
    record.data = event.subspan(kEventDataStart, dataLength);
    SetTrailer(record, total);
    return record;
}

std::optional<EventRecord> BuildLayer1Record(std::span<const std::uint8_t> event, std::uint16_t dataLength,
                                             const RecordStamp& stamp)
{
    // Data beyond the two status bytes is accepted but not copied, since this record has a fixed
    // length.
    if (dataLength < kLayer1StatusSize || !EventHolds(event, kLayer1StatusSize))
        return std::nullopt;
    EventRecord record;
    FillCommonHeader(record, event, kRecordLayer1, kLayer1RecordLength, stamp);
    record.head[kOffLayer1Status] = event[kEventDataStart];
    record.head[kOffLayer1Status + 1] = event[kEventDataStart + 1];
    // The trailing length goes into the head itself, at +20. SetTrailer would add four more bytes
    // and make the record 28 long instead of 24.
    WriteLe32(record.head.data() + kLayer1RecordLength - kTrailerSize, kLayer1RecordLength);
    record.headSize = kLayer1RecordLength;
    return record;
}

std::optional<EventRecord> BuildRecordForEvent(std::span<const std::uint8_t> event, std::uint16_t dataLength,
                                               const RecordStamp& stamp)
{
    // The message type at +4 is read before a builder checks the size, so the header must be known
    // to be there.
    if (event.size() < kEventHeaderSize)
        return std::nullopt;
    switch (ReadLe32(event.data() + kEventOffMessageType)) {
    case kEventDChannel: return BuildDChannelRecord(event, dataLength, stamp);
    case kEventAscii: return BuildAsciiRecord(event, dataLength, stamp);
    case kEventLayer1: return BuildLayer1Record(event, dataLength, stamp);
    default: return std::nullopt;
    }
}

}  // namespace tovik::tracefile
