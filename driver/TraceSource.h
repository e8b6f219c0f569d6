#pragma once
// Where the events of a simulated line come from: the generated traffic scenario or a replayed
// trace log. Events come in time order; the driver takes each one when its adapter clock reaches it.

#include "driver/SimEvent.h"

#include <cstdint>

namespace tovik::driver {

class TraceSource {
public:
    virtual ~TraceSource() = default;

    // The next event, or null once the source has nothing more. Valid until Pop() or a command.
    virtual const SimEvent* Peek() = 0;
    virtual void Pop() = 0;

    // Layer 1 switched off or on by a management request at adapter time tick.
    virtual void LineDisable(std::uint32_t tick) { (void)tick; }
    virtual void LineEnable(std::uint32_t tick) { (void)tick; }
};

}  // namespace tovik::driver
