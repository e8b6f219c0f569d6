#pragma once
// The calls and problems of one trace, kept up to date as its buffer grows: Follow takes the
// records appended since the last call, each once and in order, with constant work per record
// (nothing is looked at twice), so the same object serves a loaded log and a live trace.

#include "analysis/Calls.h"
#include "analysis/Problems.h"
#include "analysis/RecordFacts.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace tovik::trace {
class CTraceBuffer;
}

namespace tovik::analysis {

// The records' time of day made continuous: a stamp that goes back by more than half a day is
// taken as the next day.
class TraceClock {
public:
    static constexpr std::uint32_t kHundredthsPerDay = 24u * 60 * 60 * 100;

    std::uint64_t Stamp(std::uint32_t hundredthsOfDay);

private:
    std::uint64_t m_dayBase = 0;
    std::uint32_t m_last = 0;
    bool m_started = false;
};

// A time on the continuous clock as the time of day it was stamped with: "hh:mm:ss.hh".
std::string TimeOfDayText(std::uint64_t hundredths);

class TraceAnalysis {
public:
    explicit TraceAnalysis(std::vector<ConfiguredTerminal> terminals = {});

    // Takes the buffer's records from RecordCount() on, up to the record before index end (all of
    // them without end).
    void Follow(const trace::CTraceBuffer& buffer, int end = std::numeric_limits<int>::max());
    // Takes one record, which must be the one at index RecordCount().
    void Add(const trace::CTraceRecord& record);

    int RecordCount() const { return static_cast<int>(m_callOfRecord.size()); }
    const std::vector<Call>& Calls() const { return m_calls.Calls(); }
    const std::vector<Problem>& Problems() const { return m_problems.Problems(); }
    const std::vector<ConfiguredTerminal>& Terminals() const { return m_calls.Terminals(); }
    // The number of the call the record belongs to, 0 when none (or not taken yet).
    int CallOfRecord(int index) const;
    // The time of a record taken, in hundredths on the trace's continuous clock.
    std::uint64_t TimeOfRecord(int index) const;

private:
    TraceClock m_clock;
    CallTracker m_calls;
    ProblemFinder m_problems;
    RecordFacts m_facts;
    std::vector<int> m_callOfRecord;
    std::vector<std::uint64_t> m_timeOfRecord;
};

}  // namespace tovik::analysis
