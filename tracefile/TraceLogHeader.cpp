/*
 * Builds the fixed-size header of a trace log from a broken-down time, either one given by the
 * caller or the current local time. The text is formatted in a scratch buffer and copied into a
 * zeroed header, then the two words follow.
 */
#include "tracefile/TraceLogHeader.h"

#include "platform/ByteOrder.h"
#include "platform/TextFormat.h"

#include <cstring>

namespace tovik::tracefile {

namespace {
constexpr std::uint16_t kHeaderWord48Value = 256;
constexpr std::uint16_t kHeaderWord50Value = 3;
}  // namespace

FileHeader BuildFileHeader(const std::tm& localTime)
{
    FileHeader header{};
    // Out-of-range fields would widen the text; the header is 46 characters by definition.
    char text[kFileHeaderSize] = {};
    // tm_mon counts from 0 and tm_year from 1900, so month 0 of year 124 is written as 01 and 24.
    platform::FormatInto(text, sizeof text, kFileHeaderFormat, localTime.tm_mday % 100, (localTime.tm_mon + 1) % 100,
                         localTime.tm_year % 100, localTime.tm_hour % 100, localTime.tm_min % 100,
                         localTime.tm_sec % 100);
    // Only the 46 text bytes are copied; the two zero bytes after them end the text.
    std::memcpy(header.data(), text, kFileHeaderTextSize);
    WriteLe16(header.data() + kFileHeaderWord48, kHeaderWord48Value);
    WriteLe16(header.data() + kFileHeaderWord50, kHeaderWord50Value);
    return header;
}

FileHeader BuildFileHeaderNow()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return BuildFileHeader(local);
}

}  // namespace tovik::tracefile
