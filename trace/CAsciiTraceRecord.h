#pragma once
// An ASCII record (type 1): text the adapter produced, rendered into the record's one message
// text by these rules (the record itself is a CTraceRecord).

#include <cstddef>
#include <cstdint>
#include <string>

namespace tovik::trace {

// The length of ASCII data without a final 0, the adapter's terminator, which is not text.
inline std::size_t AsciiTextLength(const std::uint8_t* bytes, std::size_t count)
{
    return count != 0 && bytes[count - 1] == 0 ? count - 1 : count;
}

// The message text of ASCII data: tabs to the next multiple of 8 from column 26, every byte that is
// not printable as ".", a line feed at column 80 and after the last byte.
void RenderAsciiMessage(const std::uint8_t* bytes, std::size_t count, std::string& out);

}  // namespace tovik::trace
