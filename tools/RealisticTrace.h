#pragma once
// A deterministic, realistic D-channel trace for benchmarks, tests, fuzz seeds and the sample log:
// TEI assignment, SABME/UA, RR polling, calls in both directions (SETUP with five or six elements,
// CALL PROCEEDING, ALERTING, CONNECT, CONNECT ACKNOWLEDGE, DISCONNECT with cause, RELEASE,
// RELEASE COMPLETE), now and then INFORMATION and STATUS, and adapter ASCII lines. Frames are built
// as the driver delivers them (trace events) and turned into records by the project's writers.

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace tovik::tracegen {

// A trace event message: 20-byte header (type at 4, flags at 10, channel word at 12) and data.
std::vector<std::uint8_t> MakeTraceEvent(std::uint32_t messageType, std::uint16_t flags, std::uint32_t channel,
                                         std::span<const std::uint8_t> data);

class RealisticTrace {
public:
    RealisticTrace();

    // The next trace event of the scenario, as the driver would deliver it.
    std::vector<std::uint8_t> NextEvent();

private:
    void PlanNextCall();

    std::vector<std::vector<std::uint8_t>> m_pending;  // events of the current step, in reverse order
    std::uint32_t m_step = 0;
    std::uint8_t m_callReference = 0;
};

// A whole trace log file of that many records (file header included), stamped from 09:00:00 with
// sequence numbers from 1.
std::vector<std::uint8_t> BuildRealisticTraceLog(std::size_t records);
void WriteRealisticTraceLog(const std::filesystem::path& path, std::size_t records);

// The records of one event, appended to a log in memory with the given stamp; false when the
// writers refuse the event.
bool AppendEventRecord(std::vector<std::uint8_t>& log, std::span<const std::uint8_t> event, std::uint16_t sequence,
                       std::uint32_t secondsOfDay);

}  // namespace tovik::tracegen
