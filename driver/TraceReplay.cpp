/*
 * Turns the records of a saved log into simulated events one at a time. Peek() has ReadNext()
 * fetch an event when none is held, and Pop() lets it go, so at most one event is read ahead of
 * the driver. ReadNext() works through a pass, one reading of the log from its header on;
 * OpenPass() starts it and ClosePass() ends it. The clock m_tick runs on across passes, so a
 * looped log keeps its time order.
 */
#include "driver/TraceReplay.h"


#include <array>

namespace tovik::driver {
namespace {

constexpr long kHundredthsPerDay = long{kSecondsPerDay} * kTicksPerSecond;

}  // namespace

std::uint8_t FStateForSignals(std::uint8_t receive, std::uint8_t transmit)
{
    // The received signal decides first; the transmitted one counts only while neither INFO 4 nor
    // INFO 2 comes in.
    if (receive == protocol::kReceiveInfo4)
        return kFStateActivated;
    if (receive == protocol::kReceiveInfo2)
        return kFStateSynchronized;
    return transmit == protocol::kTransmitInfo1 ? kFStateAwaitingSignal : kFStateDeactivated;
}

std::unique_ptr<TraceReplay> TraceReplay::Open(const std::string& path, bool loop, std::uint32_t startTick)
{
    std::unique_ptr<TraceReplay> replay(new TraceReplay(path, loop, startTick));
    if (!replay->OpenPass())
        return nullptr;
    return replay;
}

TraceReplay::TraceReplay(std::string path, bool loop, std::uint32_t startTick)
    : m_path(std::move(path)), m_loop(loop), m_tick(startTick)
{
}

TraceReplay::~TraceReplay()
{
    ClosePass();
}

bool TraceReplay::OpenPass()
{
    ClosePass();
    m_file = std::fopen(m_path.c_str(), "rb");
    if (!m_file)
        return false;
    // Checked here first, so that a file that is no trace log at all ends quietly.
    std::array<std::uint8_t, tracefile::kFileSignature.size()> start{};
    std::size_t got = std::fread(start.data(), 1, start.size(), m_file);
    if (!tracefile::HasTraceLogSignature(std::span<const std::uint8_t>(start.data(), got)) ||
        std::fseek(m_file, 0, SEEK_SET) != 0) {
        ClosePass();
        return false;
    }
    m_reader = std::make_unique<tracefile::TraceLogReader>(m_file, tracefile::ReaderKind::LogLoader);
    m_reader->SetReporting(false);  // a driver shows no message boxes
    if (!m_reader->HasBuffer() || !m_reader->ReadFileHeader()) {
        ClosePass();
        return false;
    }
    // With -1 the first record of a pass adds no pause, so the jump from the last stamp of one
    // pass to the first of the next stays out of m_tick.
    m_lastTime = -1;
    m_eventsThisPass = 0;
    return true;
}

void TraceReplay::ClosePass()
{
    // The reader goes first, as it was built on m_file.
    m_reader.reset();
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

bool TraceReplay::ReadNext()
{
    while (m_reader) {
        tracefile::TraceLogReader::Next next = m_reader->ReadRecord();
        if (next != tracefile::TraceLogReader::Next::Record) {
            // A pass without a single event is not repeated, or a looped log of skipped types
            // would be reopened forever.
            bool again = next == tracefile::TraceLogReader::Next::End && m_loop && m_eventsThisPass > 0;
            if (!again || !OpenPass()) {
                ClosePass();
                return false;
            }
            m_tick += kTicksPerSecond;  // a second's pause between passes
            continue;
        }
        tracefile::RecordView record = m_reader->Current();
        SimEvent event;
        event.channel = ChannelWord(record.BChannel(), record.Line());
        const std::uint8_t* data = record.Data();
        switch (record.Type()) {
        case tracefile::kRecordDChannel:
            event.type = tracefile::kEventDChannel;
            event.flags = record.Direction();
            event.data.assign(data, data + record.DataLength());
            break;
        case tracefile::kRecordAscii:
            event.type = tracefile::kEventAscii;
            event.data.assign(data, data + record.DataLength());
            break;
        case tracefile::kRecordLayer1:
            event.type = tracefile::kEventLayer1;
            event.data.assign(kLayer1DataSize, 0);
            event.data[kLayer1OffReceive] = data[0];
            event.data[kLayer1OffTransmit] = data[1];
            event.data[kLayer1OffFState] = FStateForSignals(data[0], data[1]);
            break;
        // m_lastTime stays as it was, so the pause before the next event includes the time around
        // the skipped record.
        default: continue;  // no event carries these
        }
        long time = ((record.Hour() * 60L + record.Minute()) * 60L + record.Second()) * 100L + record.Hundredths();
        if (m_lastTime >= 0) {
            // Adding a day before the remainder carries the pause over midnight: from 23:59:59.50
            // (8639950) to 00:00:00.25 (25) gives 75. A step back of one second gives 8639900,
            // more than half a day, and adds nothing.
            long delta = (time - m_lastTime + kHundredthsPerDay) % kHundredthsPerDay;
            // A stamp that went backwards (a clock set back) is taken as no pause at all.
            if (delta < kHundredthsPerDay / 2)
                m_tick += static_cast<std::uint32_t>(delta);
        }
        m_lastTime = time;
        event.tick = m_tick;
        ++m_eventsThisPass;
        ++m_events;
        m_current = std::move(event);
        return true;
    }
    return false;
}

const SimEvent* TraceReplay::Peek()
{
    if (!m_current && !m_ended && !ReadNext())
        m_ended = true;
    return m_current ? &*m_current : nullptr;
}

void TraceReplay::Pop()
{
    m_current.reset();
}

}  // namespace tovik::driver
