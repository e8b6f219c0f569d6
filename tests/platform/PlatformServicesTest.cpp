/*
 * Exercises the platform helpers for scaled timeouts, threads, the reported Windows version and
 * the system directory. The version override and the TOVIK_SYSTEM_DIR variable outlive a single
 * test, so the tests that change them put them back at the end. The thread tests read a result
 * only after Join, which orders the thread's writes before the test's reads.
 */
#include "platform/Event.h"
#include "platform/SystemInfo.h"
#include "platform/Thread.h"
#include "platform/Timeouts.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <pthread.h>
#include <sched.h>

namespace tovik::platform {
namespace {

TEST(Timeouts, ScaleShortensOnlyFiniteWaits)
{
    struct Case {
        double scale;
        std::uint32_t milliseconds;
        std::uint32_t expected;
    };
    // A result is rounded up: 250 at 0.01 is 2.5 and gives 3, and 10 at 0.0001 still waits 1
    // instead of turning into a poll. 10000 at 1e6 does not fit 32 bits and stops one below
    // kInfinite, so a finite wait cannot become an endless one. A negative scale changes nothing.
    for (Case c : {Case{1, 10000, 10000}, Case{0.01, 10000, 100}, Case{0.01, 250, 3}, Case{0.0001, 10, 1},
                   Case{0.01, 0, 0}, Case{0.01, kInfinite, kInfinite}, Case{1e6, 10000, kInfinite - 1},
                   Case{-1, 10000, 10000}}) {
        SCOPED_TRACE(c.scale);
        ScopedTimeoutScale scale(c.scale);
        EXPECT_EQ(ScaledTimeout(c.milliseconds), c.expected) << c.milliseconds;
    }
}

TEST(Thread, ExitCodeSurvivesAMoveOfTheThread)
{
    Event release = Event::Create();
    // The thread blocks until the event is set, so the move below happens while it is still
    // running.
    Thread started([&] {
        release.Wait(kInfinite);
        return std::uint32_t{995};
    });
    Thread moved = std::move(started);
    EXPECT_FALSE(started.Joinable());
    release.Set();
    moved.Join();
    EXPECT_EQ(moved.ExitCode(), 995u);
}

TEST(Thread, IdlePriorityRunsTheThreadAsIdle)
{
    int policy = -1;
    Thread idle(
        [&] {
            sched_param param{};
            ::pthread_getschedparam(::pthread_self(), &policy, &param);
        },
        ThreadPriority::Idle);
    idle.Join();
    EXPECT_EQ(policy, SCHED_IDLE);
}

TEST(SystemInfo, ReportsTheNtFamilyUnlessATestSaysOtherwise)
{
    PlatformVersion version;
    ASSERT_TRUE(GetPlatformVersion(version));
    EXPECT_EQ(version.platformId, kPlatformWin32Nt);

    PlatformVersion windows95{4, 0, 950, kPlatformWindows, ""};
    OverridePlatformVersion(&windows95);
    ASSERT_TRUE(GetPlatformVersion(version));
    EXPECT_EQ(version.platformId, kPlatformWindows);
    // A null override is not the same as no override: it makes the query fail until the override
    // is cleared.
    OverridePlatformVersion(nullptr);
    EXPECT_FALSE(GetPlatformVersion(version));
    ClearPlatformVersionOverride();
    ASSERT_TRUE(GetPlatformVersion(version));
    EXPECT_EQ(version.platformId, kPlatformWin32Nt);
}

TEST(SystemInfo, SystemDirectoryFromTheEnvironmentOrShipped)
{
    const char* old = std::getenv("TOVIK_SYSTEM_DIR");
    // Copied at once, because the setenv below may invalidate the pointer getenv returned.
    std::string saved = old ? old : "";
    ::setenv("TOVIK_SYSTEM_DIR", "/opt/fenn/system32", 1);
    EXPECT_EQ(SystemDirectory(), "/opt/fenn/system32");
    ::unsetenv("TOVIK_SYSTEM_DIR");
    EXPECT_TRUE(SystemDirectory().ends_with("/system")) << SystemDirectory();
    if (old)
        ::setenv("TOVIK_SYSTEM_DIR", saved.c_str(), 1);
}

}  // namespace
}  // namespace tovik::platform
