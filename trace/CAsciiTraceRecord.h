#pragma once
// An ASCII record: text the adapter produced, rendered into one message text.

#include "trace/CTraceRecord.h"

namespace tovik::trace {

class CAsciiTraceRecord : public CTraceRecord {
public:
    using CTraceRecord::CTraceRecord;

    int Decode(const tracefile::RecordView& raw, unsigned options) override;
    std::string GetKindTag() const override;
};

// The length of ASCII data without a final 0, the adapter's terminator, which is not text.
inline std::size_t AsciiTextLength(const std::uint8_t* bytes, std::size_t count)
{
    return count != 0 && bytes[count - 1] == 0 ? count - 1 : count;
}

// The message text of ASCII data: tabs to the next multiple of 8 from column 26, every byte that is
// not printable as ".", a line feed at column 80 and after the last byte.
void RenderAsciiMessage(const std::uint8_t* bytes, std::size_t count, std::string& out);

}  // namespace tovik::trace
