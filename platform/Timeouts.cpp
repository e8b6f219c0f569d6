/*
 * Keeps one process-wide factor and multiplies time-outs by it. The first read of the factor or
 * the first test setting uses up the once flag, so the environment is consulted at most once.
 */
#include "platform/Timeouts.h"

#include "platform/Event.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace tovik::platform {
namespace {

std::atomic<double> g_scale{1.0};
std::once_flag g_readEnvironment;

void ReadEnvironment()
{
    const char* text = std::getenv("TOVIK_TEST_TIMEOUT_SCALE");
    if (!text || !*text)
        return;
    char* end = nullptr;
    double scale = std::strtod(text, &end);
    // Trailing characters reject the whole text, and !(scale > 0) also catches NaN.
    if (end == text || *end != '\0' || !(scale > 0) || !std::isfinite(scale)) {
        std::fprintf(stderr, "TOVIK_TEST_TIMEOUT_SCALE=%s is not a positive number; time-outs are not scaled\n",
                     text);
        return;
    }
    g_scale.store(scale);
}

}  // namespace

double TimeoutScale()
{
    std::call_once(g_readEnvironment, ReadEnvironment);
    return g_scale.load();
}

void SetTimeoutScaleForTest(double scale)
{
    // The environment must not override a test's choice later.
    std::call_once(g_readEnvironment, [] {});
    g_scale.store(scale > 0 && std::isfinite(scale) ? scale : 1.0);
}

std::uint32_t ScaledTimeout(std::uint32_t milliseconds)
{
    if (milliseconds == kInfinite || milliseconds == 0)
        return milliseconds;
    double scaled = std::round(static_cast<double>(milliseconds) * TimeoutScale());
    // With a factor of 0.01, 20 ms rounds to 0, which would turn a wait into a zero time-out.
    if (scaled < 1)
        return 1;
    // Clamped below kInfinite so that a finite wait stays finite.
    if (scaled >= static_cast<double>(kInfinite))
        return kInfinite - 1;
    return static_cast<std::uint32_t>(scaled);
}

}  // namespace tovik::platform
