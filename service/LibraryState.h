#pragma once
// The library's only state of its own: the close flag and the trace sequence counter. Everything
// else lives in the caller's records.

#include <cstdint>

namespace tovik::tav {

// Every connection numbers its records from 1; the counter is shared by the three record kinds
// and wraps from 65535 to 0.
void ResetTraceSequence();
std::uint16_t NextTraceSequence();

}  // namespace tovik::tav
