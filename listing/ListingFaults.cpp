/*
 * Holds the active faults in one process-wide bit mask that scopes swap and queries test.
 */
#include "listing/ListingFaults.h"

#include <atomic>

namespace tovik::listing {
namespace {

std::atomic<unsigned> g_faults{kNoListingFault};

}  // namespace

unsigned ActiveListingFaults()
{
    return g_faults.load(std::memory_order_relaxed);
}

bool IsListingFaultActive(ListingFault fault)
{
    return (ActiveListingFaults() & fault) != 0;
}

// Replaces the outer mask instead of adding to it, so nested scopes must end in reverse order.
ScopedListingFaults::ScopedListingFaults(unsigned faults) : m_previous(g_faults.exchange(faults)) {}

ScopedListingFaults::~ScopedListingFaults()
{
    g_faults.store(m_previous);
}

}  // namespace tovik::listing
