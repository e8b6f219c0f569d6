/*
 * Builds trace log records and whole logs in memory as byte vectors. A record starts with a common
 * header carrying its total length, continues with its payload, and ends with that same total
 * repeated as a trailer. The two copies must agree for a record to be well formed, so the patch
 * functions can break one field after building.
 */
#include "tests/support/TraceBytes.h"

#include "platform/ByteOrder.h"
#include "tracefile/TraceFormat.h"
#include "tracefile/TraceLogHeader.h"

#include <ctime>

namespace tovik::test {
namespace {

// Returns only the header; the caller appends exactly enough octets to reach the total given here.
Bytes CommonHeader(std::uint16_t type, std::uint32_t total, const RecordHead& head)
{
    // Zero fill gives header octets not set below a fixed value.
    Bytes bytes(tracefile::kCommonHeaderSize, 0);
    WriteLe32(bytes.data(), total);
    WriteLe16(bytes.data() + tracefile::kOffType, type);
    WriteLe16(bytes.data() + tracefile::kOffSequence, head.sequence);
    bytes[tracefile::kOffHour] = head.hour;
    bytes[tracefile::kOffMinute] = head.minute;
    bytes[tracefile::kOffSecond] = head.second;
    bytes[tracefile::kOffHundredths] = head.hundredths;
    bytes[tracefile::kOffBChannel] = head.bChannel;
    bytes[tracefile::kOffLine] = head.line;
    return bytes;
}

void AppendLe32(Bytes& bytes, std::uint32_t value)
{
    std::uint8_t word[4];
    WriteLe32(word, value);
    bytes.insert(bytes.end(), word, word + 4);
}

}  // namespace

Bytes FileHeaderBytes()
{
    std::tm created{};
    // tm_mon counts from 0 and tm_year from 1900, so 11 and 126 mean December 2026.
    created.tm_mday = 18;
    created.tm_mon = 11;
    created.tm_year = 126;
    created.tm_hour = 9;
    const auto header = tracefile::BuildFileHeader(created);
    return Bytes(header.begin(), header.end());
}

Bytes TextRecord(std::uint16_t type, const Bytes& data, const RecordHead& head)
{
    // The total covers header, length field, data and trailer: "LINE UP" gives 16 + 4 + 7 + 4 =
    // 31.
    const auto total = static_cast<std::uint32_t>(data.size() + tracefile::kTextRecordOverhead);
    Bytes bytes = CommonHeader(type, total, head);
    AppendLe32(bytes, static_cast<std::uint32_t>(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    AppendLe32(bytes, total);
    return bytes;
}

Bytes AsciiRecord(std::string_view text, const RecordHead& head)
{
    return TextRecord(tracefile::kRecordAscii, Bytes(text.begin(), text.end()), head);
}

Bytes FrameRecord(std::uint8_t direction, const Bytes& frame, const RecordHead& head)
{
    const auto total = static_cast<std::uint32_t>(frame.size() + tracefile::kFrameRecordOverhead);
    Bytes bytes = CommonHeader(tracefile::kRecordDChannel, total, head);
    // The direction is the second of four octets ahead of the frame length, which doesn't count
    // them.
    for (std::uint8_t octet : {std::uint8_t{0}, direction, std::uint8_t{0}, std::uint8_t{0}})
        bytes.push_back(octet);
    AppendLe32(bytes, static_cast<std::uint32_t>(frame.size()));
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    AppendLe32(bytes, total);
    return bytes;
}

Bytes OpaqueRecord(std::uint16_t type, const Bytes& data, const RecordHead& head)
{
    // With no inner length field, the data size follows only from the total: 3 octets give 16 + 3
    // + 4 = 23.
    const auto total = static_cast<std::uint32_t>(data.size() + tracefile::kOpaqueRecordOverhead);
    Bytes bytes = CommonHeader(type, total, head);
    bytes.insert(bytes.end(), data.begin(), data.end());
    AppendLe32(bytes, total);
    return bytes;
}

Bytes Layer1Record(std::uint8_t first, std::uint8_t second, const RecordHead& head)
{
    Bytes bytes = CommonHeader(tracefile::kRecordLayer1, tracefile::kLayer1RecordLength, head);
    for (std::uint8_t octet : {first, second, std::uint8_t{0}, std::uint8_t{0}})
        bytes.push_back(octet);
    AppendLe32(bytes, tracefile::kLayer1RecordLength);
    return bytes;
}

Bytes LogFile(std::initializer_list<Bytes> pieces)
{
    Bytes bytes = FileHeaderBytes();
    // Pieces go in unchecked, so a deliberately broken record stays broken.
    for (const Bytes& piece : pieces)
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    return bytes;
}

// The caller keeps offset + 4 within the vector. Patching the leading length leaves the trailer
// unchanged.
void PatchLe32(Bytes& bytes, std::size_t offset, std::uint32_t value)
{
    WriteLe32(bytes.data() + offset, value);
}

void PatchLe16(Bytes& bytes, std::size_t offset, std::uint16_t value)
{
    WriteLe16(bytes.data() + offset, value);
}

}  // namespace tovik::test
