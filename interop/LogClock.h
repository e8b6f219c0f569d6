#pragma once
// Times of a trace log and of a capture. A log's records carry a time of day only; the date is that
// of the log's header line (day first, two-digit year). A capture's packets carry seconds since the
// epoch. Both sides work in local time, as the writers stamp records.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string_view>

namespace tovik::interop {

// The date and time of a header line ("... DD/MM/YY hh:mm:ss"); nothing when the text after the
// signature is not a date. Two-digit years from 70 are 19xx, the others 20xx.
std::optional<std::tm> HeaderDateTime(std::string_view headerText);

struct PacketTime {
    std::int64_t seconds = 0;        // since the epoch
    std::int32_t microseconds = 0;
};

// Turns records' times of day into packet times on the log's date. Records only go forward in a
// capture, so a time of day more than half a day earlier than the one before is on the next day
// (a capture that ran past midnight).
class RecordClock {
public:
    explicit RecordClock(const std::tm& date);

    PacketTime Next(unsigned hour, unsigned minute, unsigned second, unsigned hundredths);

private:
    std::int64_t StartOfHour(unsigned hour);

    std::tm m_day{};
    long m_lastSecondOfDay = -1;
    long m_cachedHour = -1;          // the hour of the current day whose start is cached
    std::int64_t m_cachedHourStart = 0;
};

// The local date and time of a packet time; nothing when the local clock cannot show it.
std::optional<std::tm> LocalTimeOf(std::int64_t secondsSinceEpoch);

}  // namespace tovik::interop
