#pragma once
// The trace log file: a 52-byte file header, then trace records back to back, little-endian.
// Every writer (the service library's record writers, the simulator) and every reader (the log
// loader, the listings, the capture reader) takes its offsets, types and limits from here.
//
//   record  +0 total length (32)  +4 type (16)  +6 sequence (16)  +8 hour  +9 minute  +10 second
//           +11 hundredths  +12 B channel  +13 line  +14 reserved (16)  ... +total-4 trailing length
//   type 1/2 (ASCII/hex)   +16 data length n (32)  +20 data            total n + 24
//   type 3 (D channel)     +16 reserved  +17 direction  +18 reserved (16)  +20 frame length n (32)
//                          +24 frame (n <= 280)                        total n + 28
//   type 4/5/6 (B channel, PPP, X.25)  +16 data                       total n + 20
//   type 7 (layer 1)       +16 two status bytes  +18 two zero bytes     total 24

#include "platform/ByteOrder.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tovik::tracefile {

// File header.
inline constexpr std::size_t kFileHeaderSize = 52;
inline constexpr std::size_t kFileHeaderTextSize = 46;
inline constexpr std::string_view kFileSignature = "Fenn Intl Binary Trace File ";  // 28 bytes
inline constexpr const char kFileHeaderFormat[] = "Fenn Intl Binary Trace File %.2d/%.2d/%.2d %.2d:%.2d:%.2d\n";
inline constexpr std::size_t kFileHeaderWord48 = 48;  // 256; nothing reads it
inline constexpr std::size_t kFileHeaderWord50 = 50;  // 3; nothing reads it

// Common record header.
inline constexpr std::size_t kOffTotalLength = 0;
inline constexpr std::size_t kOffType = 4;
inline constexpr std::size_t kOffSequence = 6;
inline constexpr std::size_t kOffHour = 8;
inline constexpr std::size_t kOffMinute = 9;
inline constexpr std::size_t kOffSecond = 10;
inline constexpr std::size_t kOffHundredths = 11;
inline constexpr std::size_t kOffBChannel = 12;
inline constexpr std::size_t kOffLine = 13;
inline constexpr std::size_t kCommonHeaderSize = 16;
inline constexpr std::size_t kTrailerSize = 4;

// Type-specific fields.
inline constexpr std::size_t kOffTextDataLength = 16;  // types 1 and 2
inline constexpr std::size_t kTextDataStart = 20;
inline constexpr std::size_t kOffDirection = 17;       // type 3
inline constexpr std::size_t kOffFrameLength = 20;
inline constexpr std::size_t kFrameDataStart = 24;
inline constexpr std::size_t kOpaqueDataStart = 16;    // types 4 to 6
inline constexpr std::size_t kOffLayer1Status = 16;    // type 7
inline constexpr std::size_t kLayer1StatusSize = 2;

// Per-type overhead: total length = data length + overhead.
inline constexpr std::uint32_t kTextRecordOverhead = 24;
inline constexpr std::uint32_t kFrameRecordOverhead = 28;
inline constexpr std::uint32_t kOpaqueRecordOverhead = 20;
inline constexpr std::uint32_t kLayer1RecordLength = 24;

// Limits as far as readers are concerned.
inline constexpr std::uint32_t kMinRecordLength = 20;
inline constexpr std::uint32_t kMaxRecordLength = 5000;
inline constexpr std::uint32_t kMaxFrameLength = 280;

enum RecordType : std::uint16_t {
    kRecordAscii = 1,
    kRecordHex = 2,
    kRecordDChannel = 3,
    kRecordBChannel = 4,
    kRecordPpp = 5,
    kRecordX25 = 6,
    kRecordLayer1 = 7,
};
inline constexpr std::uint16_t kFirstRecordType = kRecordAscii;
inline constexpr std::uint16_t kLastRecordType = kRecordLayer1;

// Trace event message as the driver delivers it: a 20-byte header, then the data.
inline constexpr std::size_t kEventOffMessageType = 4;
inline constexpr std::size_t kEventOffFlags = 10;    // low byte: direction octet of a D-channel record
inline constexpr std::size_t kEventOffChannel = 12;  // bits 0-2 B channel, bits 4-6 line
inline constexpr std::size_t kEventHeaderSize = 20;
inline constexpr std::size_t kEventDataStart = 20;
inline constexpr std::uint32_t kEventDChannel = 0x2080;
inline constexpr std::uint32_t kEventAscii = 0x2081;
inline constexpr std::uint32_t kEventLayer1 = 0x2082;

// The direction octet of a D-channel record (and of its event): bit 0 is the side that sent the
// frame, bit 2 flips the reading of bit 0.
inline constexpr std::uint8_t kDirectionSideBit = 0x01;
inline constexpr std::uint8_t kDirectionReadingBit = 0x04;

// A message of one of the three trace event types (anything else a read returns is an answer).
inline constexpr bool IsTraceEvent(std::uint32_t messageType)
{
    return messageType == kEventDChannel || messageType == kEventAscii || messageType == kEventLayer1;
}

// Read-only view of one whole, validated record.
class RecordView {
public:
    RecordView() = default;
    RecordView(const std::uint8_t* bytes, std::uint32_t length) : m_bytes(bytes), m_length(length) {}

    const std::uint8_t* Bytes() const { return m_bytes; }
    std::uint32_t TotalLength() const { return m_length; }
    std::uint16_t Type() const { return ReadLe16(m_bytes + kOffType); }
    std::uint16_t Sequence() const { return ReadLe16(m_bytes + kOffSequence); }
    std::uint8_t Hour() const { return m_bytes[kOffHour]; }
    std::uint8_t Minute() const { return m_bytes[kOffMinute]; }
    std::uint8_t Second() const { return m_bytes[kOffSecond]; }
    std::uint8_t Hundredths() const { return m_bytes[kOffHundredths]; }
    std::uint8_t BChannel() const { return m_bytes[kOffBChannel]; }
    std::uint8_t Line() const { return m_bytes[kOffLine]; }
    std::uint8_t Direction() const { return m_bytes[kOffDirection]; }  // type 3 only

    // The data part of the record by its type, as the record objects copy it.
    std::uint32_t DataOffset() const;
    std::uint32_t DataLength() const;
    const std::uint8_t* Data() const { return m_bytes + DataOffset(); }

private:
    const std::uint8_t* m_bytes = nullptr;
    std::uint32_t m_length = 0;
};

inline std::uint32_t RecordView::DataOffset() const
{
    switch (Type()) {
    case kRecordAscii:
    case kRecordHex: return kTextDataStart;
    case kRecordDChannel: return kFrameDataStart;
    case kRecordLayer1: return kOffLayer1Status;
    default: return kOpaqueDataStart;
    }
}

inline std::uint32_t RecordView::DataLength() const
{
    switch (Type()) {
    case kRecordAscii:
    case kRecordHex: return m_length - kTextRecordOverhead;
    case kRecordDChannel: return m_length - kFrameRecordOverhead;
    case kRecordLayer1: return static_cast<std::uint32_t>(kLayer1StatusSize);
    default: return m_length - kOpaqueRecordOverhead;
    }
}

}  // namespace tovik::tracefile
