#pragma once
// One thing that happens on the simulated line, and the trace event message it becomes.
//
// Time is the adapter's clock in hundredths of a second since its line started to run (a line
// found in service brings the up time of its history to the line model as well). The trace
// event message is the one the record writers read (type at 4, flags at 10, channel word at 12,
// data from 20); the fields the library does not read are ours:
//
//   +0 module word 3 (trace)  +2 version 1  +4 message type  +8 event number (16, wraps)
//   +10 flags (low byte: direction octet)  +12 channel word  +16 adapter time, hundredths (32)

#include "protocol/TavProtocol.h"
#include "tracefile/TraceFormat.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace tovik::driver {

class LineModel;

// The adapter's clock (protocol::kTicksPerSecond) in real time.
using protocol::kTicksPerSecond;
inline constexpr std::int64_t kMicrosPerTick = 1000000 / kTicksPerSecond;
inline constexpr std::uint32_t kSecondsPerDay = 24 * 3600;

// Direction octets: bits 0 and 2 equal mean the frame came from the TE side. The adapter is the
// TE, so bit 0 tells received (from the network) from transmitted.
inline constexpr std::uint8_t kDirectionFromTe = 0x00;
inline constexpr std::uint8_t kDirectionFromNt = tracefile::kDirectionSideBit;

inline constexpr std::uint16_t kModuleTrace = 3;
inline constexpr std::size_t kEventOffNumber = 8;
inline constexpr std::size_t kEventOffTime = 16;

// Events that only move the line model (counters the trace does not show). Never delivered.
inline constexpr std::uint32_t kInternalReceiveError = 0x1001;   // data[0]: link number
inline constexpr std::uint32_t kInternalReceiveDiscard = 0x1002; // data[0]: link number
// The line as its hours of service before the adapter was opened left it (history): a scenario
// that starts in service hands the model its state and counters this way.
inline constexpr std::uint32_t kInternalInService = 0x1003;

// Layer-1 event data: the two status bytes the layer-1 record keeps, then the F state.
inline constexpr std::size_t kLayer1OffReceive = 0;
inline constexpr std::size_t kLayer1OffTransmit = 1;
inline constexpr std::size_t kLayer1OffFState = 2;
inline constexpr std::size_t kLayer1DataSize = 4;

// Layer-1 F states of the terminal side (I.430) the line goes through.
inline constexpr std::uint8_t kFStateDeactivated = 3;
inline constexpr std::uint8_t kFStateAwaitingSignal = 4;
inline constexpr std::uint8_t kFStateSynchronized = 6;
inline constexpr std::uint8_t kFStateActivated = 7;

struct SimEvent {
    std::uint32_t tick = 0;
    std::uint32_t type = 0;       // kEventDChannel, kEventAscii, kEventLayer1 or an internal type
    std::uint16_t flags = 0;      // D channel: the direction octet in the low byte
    std::uint32_t channel = 0;    // bits 0-2 B channel, bits 4-6 line
    std::vector<std::uint8_t> data;
    std::shared_ptr<const LineModel> history;  // kInternalInService only

    bool IsDelivered() const { return tracefile::IsTraceEvent(type); }
    bool FromTe() const
    {
        return ((flags & tracefile::kDirectionSideBit) != 0) == ((flags & tracefile::kDirectionReadingBit) != 0);
    }
};

inline constexpr std::uint32_t ChannelWord(unsigned bChannel, unsigned line)
{
    return (bChannel & 7u) | ((line & 7u) << 4);
}

// The trace mask bit that lets the event through; 0 for internal events.
std::uint32_t MaskBitFor(std::uint32_t type);

// The whole trace event message (header, then data), and its header length.
std::vector<std::uint8_t> BuildTraceEventMessage(const SimEvent& event, std::uint16_t number);
inline constexpr std::uint16_t kTraceEventHeaderLength = static_cast<std::uint16_t>(tracefile::kEventHeaderSize);

}  // namespace tovik::driver
