#pragma once
// The 52-byte file header that starts every trace log: the signature text with the creation date
// (day first) and time in local time, its terminator, and two words nothing reads.

#include "tracefile/TraceFormat.h"

#include <array>
#include <cstdint>
#include <ctime>

namespace tovik::tracefile {

using FileHeader = std::array<std::uint8_t, kFileHeaderSize>;

FileHeader BuildFileHeader(const std::tm& localTime);
FileHeader BuildFileHeaderNow();

}  // namespace tovik::tracefile
