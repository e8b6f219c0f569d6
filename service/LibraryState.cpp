#include "service/LibraryState.h"

#include "tavagent/TavAgent.h"

#include <atomic>

namespace tovik::tav {
namespace {

constexpr std::uint16_t kFirstSequence = 1;

std::atomic<std::uint16_t> g_traceSequence{kFirstSequence};
// Set by SetCloseFlag and kept for callers that expect it; no operation consults it.
std::atomic<std::uint32_t> g_closeFlag{0};

}  // namespace

void ResetTraceSequence()
{
    g_traceSequence.store(kFirstSequence, std::memory_order_relaxed);
}

std::uint16_t NextTraceSequence()
{
    return g_traceSequence.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace tovik::tav

void SetCloseFlag(void)
{
    tovik::tav::g_closeFlag.store(1, std::memory_order_relaxed);
}
