#pragma once
// Trace records built from the driver's trace events. A record is appended in the parts the
// writers use: the header with the type-specific fields, the data, then the trailing length.

#include "tracefile/TraceFormat.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tovik::tracefile {

struct RecordStamp {
    std::uint16_t sequence = 0;
    std::uint8_t hour = 0;
    std::uint8_t minute = 0;
    std::uint8_t second = 0;
};

// The current local time with the given sequence number.
RecordStamp StampNow(std::uint16_t sequence);

struct EventRecord {
    std::array<std::uint8_t, kLayer1RecordLength> head{};
    std::uint32_t headSize = 0;
    std::span<const std::uint8_t> data;  // points into the event message
    std::array<std::uint8_t, kTrailerSize> trailer{};
    std::uint32_t trailerSize = 0;       // 0 for the layer-1 record, which is one piece

    std::uint32_t TotalLength() const
    {
        return headSize + static_cast<std::uint32_t>(data.size()) + trailerSize;
    }
    std::vector<std::uint8_t> Flatten() const;
};

// event is the whole trace event message (20-byte header, then data); dataLength is the data length
// the driver reported. Each returns nothing when the event is shorter than it claims, or for a
// record no reader could take (a frame of more than 280 octets, a text of more than 4976 bytes).
std::optional<EventRecord> BuildDChannelRecord(std::span<const std::uint8_t> event, std::uint16_t dataLength,
                                               const RecordStamp& stamp);
std::optional<EventRecord> BuildAsciiRecord(std::span<const std::uint8_t> event, std::uint16_t dataLength,
                                            const RecordStamp& stamp);
std::optional<EventRecord> BuildLayer1Record(std::span<const std::uint8_t> event, std::uint16_t dataLength,
                                             const RecordStamp& stamp);

// Dispatches on the event's message type (0x2080, 0x2081, 0x2082); nothing for other types.
std::optional<EventRecord> BuildRecordForEvent(std::span<const std::uint8_t> event, std::uint16_t dataLength,
                                               const RecordStamp& stamp);

}  // namespace tovik::tracefile
