#pragma once
// Writing the texts of a FrameDecode: every text is appended to its one buffer and kept as a
// TextRef (an offset, so that the buffer may grow while decoding).

#include "trace/FrameDecode.h"

#include "platform/LineLayout.h"

#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace tovik::trace {

inline TextRef TextSince(const FrameDecode& out, std::size_t begin)
{
    return TextRef{static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(out.text.size() - begin)};
}

inline TextRef AppendText(FrameDecode& out, std::string_view text)
{
    const std::size_t begin = out.text.size();
    out.text.append(text);
    return TextSince(out, begin);
}

// Appends size characters for the caller to write at the place returned (valid until the text
// grows again); ref becomes the new text. Characters written straight into the text are not read
// back from a copy on the stack, which would wait for each of their stores.
inline char* AppendRoom(FrameDecode& out, std::size_t size, TextRef& ref)
{
    const std::size_t begin = out.text.size();
    out.text.resize(begin + size);
    ref = TextSince(out, begin);
    return out.text.data() + begin;
}

// Writes value as exactly Count decimal digits, zero filled: what "%.<Count>d" lays out for a value
// below 10^Count. The fields that every frame shows (address, N(S), N(R), call reference) are laid
// out with it by hand, at a fraction of the cost of their formats; their values are bounded by
// their masks, and the decode tests compare the results with the formats for every value.
template <std::size_t Count>
void PutDigits(char* out, unsigned long value)
{
    constexpr unsigned long kBase = 10;
    for (std::size_t i = Count; i > 0; --i) {
        out[i - 1] = static_cast<char>('0' + value % kBase);
        value /= kBase;
    }
}

// Appends format laid out with args and returns the new text.
template <std::size_t Length>
TextRef AppendLaidOutText(FrameDecode& out, const platform::LineFormat<Length>& format,
                          std::initializer_list<platform::LayoutArg> args)
{
    const std::size_t begin = out.text.size();
    platform::AppendLayout(out.text, format, args);
    return TextSince(out, begin);
}

}  // namespace tovik::trace
