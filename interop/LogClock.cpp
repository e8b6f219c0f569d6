/*
 * Turns the local dates and times of a trace log into seconds since the epoch, and such seconds
 * back into a local date. The header line supplies the starting day, and RecordClock then places
 * each record's time of day on it. The clock keeps the current day, the last time seen and one
 * cached hour, so Next has to be called in record order.
 */
#include "interop/LogClock.h"

#include "tracefile/TraceFormat.h"

#include <charconv>
#include <limits>

namespace tovik::interop {
namespace {

constexpr long kSecondsPerDay = 24L * 3600;
constexpr long kHalfDay = kSecondsPerDay / 2;
constexpr int kCenturyPivot = 70;  // two-digit years from here on are 19xx
constexpr unsigned kHundredthsPerSecond = 100;
constexpr std::int32_t kMicrosecondsPerHundredth = 10000;

// "DD/MM/YY hh:mm:ss": six two-digit numbers, each followed by its separator.
bool ReadTwoDigits(std::string_view& text, char separator, int& value)
{
    if (text.size() < 2)
        return false;
    // Requiring the end to be two characters on rejects a lone digit: "7/" stops after one
    // character.
    auto [end, error] = std::from_chars(text.data(), text.data() + 2, value);
    if (error != std::errc() || end != text.data() + 2)
        return false;
    text.remove_prefix(2);
    if (separator == 0)
        return true;
    if (text.empty() || text.front() != separator)
        return false;
    text.remove_prefix(1);
    return true;
}

}  // namespace

std::optional<std::tm> HeaderDateTime(std::string_view headerText)
{
    if (!headerText.starts_with(tracefile::kFileSignature))
        return std::nullopt;
    std::string_view text = headerText.substr(tracefile::kFileSignature.size());
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    if (!ReadTwoDigits(text, '/', day) || !ReadTwoDigits(text, '/', month) || !ReadTwoDigits(text, ' ', year) ||
        !ReadTwoDigits(text, ':', hour) || !ReadTwoDigits(text, ':', minute) || !ReadTwoDigits(text, 0, second))
        return std::nullopt;
    if (day < 1 || day > 31 || month < 1 || month > 12 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    std::tm date{};
    date.tm_mday = day;
    date.tm_mon = month - 1;
    // tm_year counts from 1900: 95 stays 95 (1995), 24 becomes 124 (2024).
    date.tm_year = year >= kCenturyPivot ? year : year + 100;
    date.tm_hour = hour;
    date.tm_min = minute;
    date.tm_sec = second;
    date.tm_isdst = -1;
    return date;
}

RecordClock::RecordClock(const std::tm& date) : m_day(date)
{
}

// The local clock is asked once an hour of records (mktime is slow), which also keeps a change
// to or from summer time right.
std::int64_t RecordClock::StartOfHour(unsigned hour)
{
    if (m_cachedHour != static_cast<long>(hour)) {
        // A copy, because mktime normalises its argument and m_day must keep its own fields.
        std::tm start = m_day;
        start.tm_hour = static_cast<int>(hour);  // hours past 23 (foreign files) run into the next day
        start.tm_min = 0;
        start.tm_sec = 0;
        start.tm_isdst = -1;
        m_cachedHourStart = static_cast<std::int64_t>(std::mktime(&start));
        m_cachedHour = hour;
    }
    return m_cachedHourStart;
}

PacketTime RecordClock::Next(unsigned hour, unsigned minute, unsigned second, unsigned hundredths)
{
    const long secondOfDay = (static_cast<long>(hour) * 60 + minute) * 60 + second;
    // From 23:59:59 (86399) to 00:00:01 (1) the drop is 86398, over 43200, so the day advances.
    // From 10:00:00 to 09:59:59 the drop is 1, and the record stays on the same day.
    if (m_lastSecondOfDay >= 0 && m_lastSecondOfDay - secondOfDay > kHalfDay) {
        ++m_day.tm_mday;  // mktime carries it into the month and year
        // The cache is keyed by the hour alone, so the same hour of the new day would otherwise
        // get the previous day's start.
        m_cachedHour = -1;
    }
    m_lastSecondOfDay = secondOfDay;
    PacketTime time;
    time.seconds = StartOfHour(hour) + static_cast<long>(minute) * 60 + second;
    // 25 hundredths become 250000 microseconds; a value of 100 or more leaves the field at 0.
    if (hundredths < kHundredthsPerSecond)
        time.microseconds = static_cast<std::int32_t>(hundredths) * kMicrosecondsPerHundredth;
    return time;
}

std::optional<std::tm> LocalTimeOf(std::int64_t secondsSinceEpoch)
{
    if (secondsSinceEpoch < std::numeric_limits<std::time_t>::min() ||
        secondsSinceEpoch > std::numeric_limits<std::time_t>::max())
        return std::nullopt;
    const std::time_t time = static_cast<std::time_t>(secondsSinceEpoch);
    std::tm local{};
    if (!localtime_r(&time, &local))
        return std::nullopt;
    return local;
}

}  // namespace tovik::interop
