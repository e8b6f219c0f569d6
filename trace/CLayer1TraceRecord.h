#pragma once
// A layer-1 record (type 7): the two status bytes of a layer-1 trace event, shown as the record's
// message in this format (the record itself is a CTraceRecord).

#include "platform/LineLayout.h"

namespace tovik::trace {

inline constexpr platform::LineFormat kLayer1MessageFormat("LAYER 1 STATUS %02X %02X");

}  // namespace tovik::trace
