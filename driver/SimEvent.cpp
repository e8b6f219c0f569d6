/*
 * Builds the trace event message of a line event, a little-endian header followed by the event's
 * data, and finds the trace mask bit for an event type.
 */
#include "driver/SimEvent.h"

#include "platform/ByteOrder.h"

#include <algorithm>

namespace tovik::driver {

std::uint32_t MaskBitFor(std::uint32_t type)
{
    switch (type) {
    case tracefile::kEventDChannel: return protocol::kTraceMaskDChannel;
    case tracefile::kEventAscii: return protocol::kTraceMaskAscii;
    case tracefile::kEventLayer1: return protocol::kTraceMaskLayer1;
    default: return 0;
    }
}

std::vector<std::uint8_t> BuildTraceEventMessage(const SimEvent& event, std::uint16_t number)
{
    // Zero-filled, so header octets that are not written below go out as 0. The copy at the end
    // fits only while kEventDataStart equals the header size.
    std::vector<std::uint8_t> message(tracefile::kEventHeaderSize + event.data.size(), 0);
    std::uint8_t* p = message.data();
    WriteLe16(p + protocol::kMsgOffModule, kModuleTrace);
    WriteLe16(p + protocol::kMsgOffVersion, protocol::kMessageVersion);
    WriteLe32(p + tracefile::kEventOffMessageType, event.type);
    WriteLe16(p + kEventOffNumber, number);
    WriteLe16(p + tracefile::kEventOffFlags, event.flags);
    WriteLe32(p + tracefile::kEventOffChannel, event.channel);
    WriteLe32(p + kEventOffTime, event.tick);
    std::copy(event.data.begin(), event.data.end(), message.begin() + tracefile::kEventDataStart);
    return message;
}

}  // namespace tovik::driver
