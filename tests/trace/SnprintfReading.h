#pragma once
// What snprintf lays out for a decode format: the reference that the layout engine and the
// decoders' hand-written fields are held against. The format is read at run time, so the compiler
// cannot check the arguments against it: each caller passes the types its format's conversions
// take (int for %d and %c, unsigned for %u and %X, long for %ld, a terminated text for %s).

#include "platform/LineLayout.h"
#include "platform/TextFormat.h"

#include <cstddef>
#include <string>

namespace tovik::test {

template <std::size_t Length, class... Args>
std::string SnprintfReading(const platform::LineFormat<Length>& format, Args... args)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    return platform::FormatText(format.Text(), args...);
#pragma GCC diagnostic pop
}

}  // namespace tovik::test
