#include "analysis/TraceAnalysis.h"

#include "platform/TextFormat.h"
#include "trace/CTraceBuffer.h"

#include <algorithm>

namespace tovik::analysis {

using namespace tovik::trace;

namespace {

constexpr int kRecordsPerCallRoom = 16;

}  // namespace

std::uint64_t TraceClock::Stamp(std::uint32_t hundredthsOfDay)
{
    if (m_started && hundredthsOfDay + kHundredthsPerDay / 2 < m_last)
        m_dayBase += kHundredthsPerDay;
    m_started = true;
    m_last = hundredthsOfDay;
    return m_dayBase + hundredthsOfDay;
}

std::string TimeOfDayText(std::uint64_t hundredths)
{
    const auto ofDay = static_cast<unsigned>(hundredths % TraceClock::kHundredthsPerDay);
    return platform::FormatText("%02u:%02u:%02u.%02u", ofDay / 360000, ofDay / 6000 % 60, ofDay / 100 % 60,
                                ofDay % 100);
}

TraceAnalysis::TraceAnalysis(std::vector<ConfiguredTerminal> terminals) : m_calls(std::move(terminals)) {}

void TraceAnalysis::Follow(const CTraceBuffer& buffer, int end)
{
    const int count = buffer.GetRecordCount();
    // A loaded log comes at once: room for all of it, and for a call every kRecordsPerCallRoom
    // records (a busy line has one about every 25; the room is only address space until calls
    // fill it), so that taking it a slice at a time never stops to move every call. A live trace
    // grows by a record or a few and is left to the vectors' own growth (reserving each time
    // would copy them each time).
    if (count > 2 * RecordCount() + 1) {
        m_callOfRecord.reserve(static_cast<std::size_t>(count));
        m_timeOfRecord.reserve(static_cast<std::size_t>(count));
        m_calls.Reserve(static_cast<std::size_t>(count / kRecordsPerCallRoom));
    }
    const int last = std::min(count, end);
    for (int index = RecordCount(); index < last; ++index)
        Add(*buffer.RecordAt(index));
}

void TraceAnalysis::Add(const CTraceRecord& record)
{
    const int index = RecordCount();
    ReadRecordFacts(record, m_facts);
    const std::uint64_t time = m_clock.Stamp(m_facts.hundredthsOfDay);
    const int call = m_calls.Add(record, index, m_facts, time);
    m_problems.Add(record, index, m_facts, time, call, m_calls.Calls());
    m_callOfRecord.push_back(call);
    m_timeOfRecord.push_back(time);
}

int TraceAnalysis::CallOfRecord(int index) const
{
    if (index < 0 || index >= RecordCount())
        return 0;
    return m_callOfRecord[static_cast<std::size_t>(index)];
}

std::uint64_t TraceAnalysis::TimeOfRecord(int index) const
{
    if (index < 0 || index >= RecordCount())
        return 0;
    return m_timeOfRecord[static_cast<std::size_t>(index)];
}

}  // namespace tovik::analysis
