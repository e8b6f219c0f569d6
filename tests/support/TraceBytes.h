#pragma once
// Small trace log fixtures built byte by byte, so a test shows exactly what the file holds.

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace tovik::test {

using Bytes = std::vector<std::uint8_t>;

struct RecordHead {
    std::uint16_t sequence = 1;
    std::uint8_t hour = 10;
    std::uint8_t minute = 20;
    std::uint8_t second = 30;
    std::uint8_t bChannel = 0;
    std::uint8_t line = 1;
    std::uint8_t hundredths = 0;
};

// The file header of a log created on 18/12/26 at 09:00:00.
Bytes FileHeaderBytes();

// Well-formed records of each type.
Bytes TextRecord(std::uint16_t type, const Bytes& data, const RecordHead& head = {});
Bytes AsciiRecord(std::string_view text, const RecordHead& head = {});
Bytes FrameRecord(std::uint8_t direction, const Bytes& frame, const RecordHead& head = {});
Bytes OpaqueRecord(std::uint16_t type, const Bytes& data, const RecordHead& head = {});
Bytes Layer1Record(std::uint8_t first, std::uint8_t second, const RecordHead& head = {});

// A log: the file header followed by the pieces.
Bytes LogFile(std::initializer_list<Bytes> pieces);

// Overwrites a 32-bit or 16-bit little-endian field of a record (to break one rule).
void PatchLe32(Bytes& bytes, std::size_t offset, std::uint32_t value);
void PatchLe16(Bytes& bytes, std::size_t offset, std::uint16_t value);

}  // namespace tovik::test
