/*
 * Builds file headers from fixed times and checks their bytes: a 46-character text line with a
 * day-first date and a closing newline, then six fixed bytes.
 */
#include "tracefile/TraceLogHeader.h"

#include <gtest/gtest.h>

#include <string>

namespace tovik::tracefile {
namespace {

// Takes calendar values and shifts them to std::tm's ranges: February 1998 becomes tm_mon 1 and
// tm_year 98.
std::tm Time(int day, int month, int year, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_mday = day;
    t.tm_mon = month - 1;
    t.tm_year = year - 1900;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

TEST(TraceLogHeader, CarriesDayFirstDateAndTimeThenTheFixedTail)
{
    const FileHeader header = BuildFileHeader(Time(3, 2, 1998, 9, 5, 7));
    const std::string text(header.begin(), header.begin() + 46);
    EXPECT_EQ(text, "Fenn Intl Binary Trace File 03/02/98 09:05:07\n");
    EXPECT_EQ(header[45], '\n');
    const std::array<std::uint8_t, 6> tail{header[46], header[47], header[48], header[49], header[50], header[51]};
    EXPECT_EQ(tail, (std::array<std::uint8_t, 6>{0x00, 0x00, 0x00, 0x01, 0x03, 0x00}));
}

TEST(TraceLogHeader, YearTwoThousandIsTwoZeros)
{
    // tm_year is 100 here, so the header must print the year modulo 100.
    const FileHeader header = BuildFileHeader(Time(31, 12, 2000, 23, 59, 58));
    EXPECT_EQ(std::string(header.begin(), header.begin() + 46), "Fenn Intl Binary Trace File 31/12/00 23:59:58\n");
}

}  // namespace
}  // namespace tovik::tracefile
