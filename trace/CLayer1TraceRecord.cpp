/*
 * Makes a layer-1 record's message from its first two data bytes, so 01 and 0A give "LAYER 1
 * STATUS 01 0A"; shorter data leaves it empty.
 */
#include "trace/CLayer1TraceRecord.h"

#include "platform/LineLayout.h"

namespace tovik::trace {

int CLayer1TraceRecord::Decode(const tracefile::RecordView&, unsigned)
{
    std::string message;
    if (GetDataLength() >= tracefile::kLayer1StatusSize)
        message = platform::LayOutText(kLayer1MessageFormat, {GetData()[0], GetData()[1]});
    StoreMessage(message);
    return 0;
}

std::string CLayer1TraceRecord::GetKindTag() const
{
    return "L1";
}

}  // namespace tovik::trace
