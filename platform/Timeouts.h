#pragma once
// The system's time-outs (10 000 ms and friends) are written with their real values and passed
// through ScaledTimeout where they are waited for. Only tests change the scale, to run the
// time-out paths quickly; for everyone else it is 1.

#include <cstdint>

namespace tovik::platform {

// The factor, read once from $TOVIK_TEST_TIMEOUT_SCALE (a positive number, e.g. 0.01) unless a
// test has set it; 1 when unset or unreadable.
double TimeoutScale();

// For tests: sets the factor for the whole process (a value <= 0 puts back 1).
void SetTimeoutScaleForTest(double scale);

// milliseconds times the factor, at least 1 for a non-zero time-out; kInfinite stays infinite
// and 0 stays 0.
std::uint32_t ScaledTimeout(std::uint32_t milliseconds);

// Sets the factor while it lives and puts back the previous one afterwards.
class ScopedTimeoutScale {
public:
    explicit ScopedTimeoutScale(double scale) : m_previous(TimeoutScale()) { SetTimeoutScaleForTest(scale); }
    ~ScopedTimeoutScale() { SetTimeoutScaleForTest(m_previous); }
    ScopedTimeoutScale(const ScopedTimeoutScale&) = delete;
    ScopedTimeoutScale& operator=(const ScopedTimeoutScale&) = delete;

private:
    double m_previous;
};

}  // namespace tovik::platform
