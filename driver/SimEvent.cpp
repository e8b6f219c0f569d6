#include "driver/SimEvent.h"

#include "platform/ByteOrder.h"

#include <algorithm>

namespace tovik::driver {

std::uint32_t MaskBitFor(std::uint32_t type)
{
    switch (type) {
    case tav::kEventDChannel: return tav::kTraceMaskDChannel;
    case tav::kEventAscii: return tav::kTraceMaskAscii;
    case tav::kEventLayer1: return tav::kTraceMaskLayer1;
    default: return 0;
    }
}

std::vector<std::uint8_t> BuildTraceEventMessage(const SimEvent& event, std::uint16_t number)
{
    std::vector<std::uint8_t> message(tav::kEventHeaderSize + event.data.size(), 0);
    std::uint8_t* p = message.data();
    WriteLe16(p + tav::kMsgOffModule, kModuleTrace);
    WriteLe16(p + tav::kMsgOffVersion, tav::kMessageVersion);
    WriteLe32(p + tav::kEventOffMessageType, event.type);
    WriteLe16(p + kEventOffNumber, number);
    WriteLe16(p + tav::kEventOffFlags, event.flags);
    WriteLe32(p + tav::kEventOffChannel, event.channel);
    WriteLe32(p + kEventOffTime, event.tick);
    std::copy(event.data.begin(), event.data.end(), message.begin() + tav::kEventDataStart);
    return message;
}

}  // namespace tovik::driver
