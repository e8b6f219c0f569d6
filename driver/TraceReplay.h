#pragma once
// A saved trace log played back as the line's events: D-channel records become D-channel events
// (direction, B channel and line as recorded), ASCII records ASCII events, layer-1 records layer-1
// events. Records keep the spacing of their time stamps (seconds; hundredths where recorded), the
// first one at the start time; the driver's pace then applies as for generated traffic. Other
// record types have no event and are passed over. The log is read record by record with the trace
// log reader; a broken record ends the replay there, silently.

#include "driver/TraceSource.h"
#include "tracefile/RecordReader.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace tovik::driver {

class TraceReplay final : public TraceSource {
public:
    // Nothing when the file cannot be opened or does not carry the trace log signature.
    static std::unique_ptr<TraceReplay> Open(const std::string& path, bool loop, std::uint32_t startTick);
    ~TraceReplay() override;

    const SimEvent* Peek() override;
    void Pop() override;

    // How many records have become events so far.
    std::uint64_t EventCount() const { return m_events; }

private:
    TraceReplay(std::string path, bool loop, std::uint32_t startTick);
    bool OpenPass();
    void ClosePass();
    bool ReadNext();

    std::string m_path;
    bool m_loop;
    std::FILE* m_file = nullptr;
    std::unique_ptr<tracefile::TraceLogReader> m_reader;
    std::optional<SimEvent> m_current;
    bool m_ended = false;
    std::uint32_t m_tick;
    long m_lastTime = -1;             // hundredths of the day of the last record; -1 at a pass's start
    std::uint64_t m_eventsThisPass = 0;
    std::uint64_t m_events = 0;
};

// The layer-1 F state that goes with the two signal codes a layer-1 record keeps.
std::uint8_t FStateForSignals(std::uint8_t receive, std::uint8_t transmit);

}  // namespace tovik::driver
