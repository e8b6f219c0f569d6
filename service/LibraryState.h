#pragma once
// The trace sequence counter, shared by every connection's record writers. The library's other
// state of its own is the table of device handles (RequestChannel.h) and the close flag, which
// SetCloseFlag sets and nothing reads; everything else lives in the caller's records.

#include <cstdint>

namespace tovik::tav {

// Every connection numbers its records from 1; the counter is shared by the three record kinds
// and wraps from 65535 to 0.
void ResetTraceSequence();
std::uint16_t NextTraceSequence();

}  // namespace tovik::tav
