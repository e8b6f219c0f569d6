#include "platform/FileWatch.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace tovik::platform {
namespace {

using Result = FileWatch::WaitResult;

// Long enough never to pass in a test: only a write or a wake ends these waits.
constexpr std::uint32_t kNever = 3'600'000;

void Append(const std::string& path, const char* text)
{
    std::ofstream(path, std::ios::app) << text;
}

TEST(FileWatch, AWriteSinceTheWatchOrTheLastWaitEndsTheWait)
{
    test::TempDir dir;
    const std::string path = dir.File("trc0000.log").string();
    Append(path, "header");
    FileWatch watch;
    ASSERT_TRUE(watch.Watch(path));
    EXPECT_EQ(watch.Wait(1), Result::TimedOut) << "nothing written yet";

    Append(path, "a record");  // before the wait: not missed
    EXPECT_EQ(watch.Wait(kNever), Result::Written);
    EXPECT_EQ(watch.Wait(1), Result::TimedOut) << "that write was taken in";

    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        Append(path, "another");
    });
    EXPECT_EQ(watch.Wait(kNever), Result::Written);
    writer.join();
}

TEST(FileWatch, AWakeEndsTheWaitInProgressOrTheNextOne)
{
    FileWatch watch;  // nothing watched: only the time-out and a wake end a wait
    EXPECT_FALSE(watch.Watch("/nonexistent/directory/trc0000.log"));
    EXPECT_EQ(watch.Wait(1), Result::TimedOut);
    watch.Wake();
    EXPECT_EQ(watch.Wait(kNever), Result::Woken);
    EXPECT_EQ(watch.Wait(1), Result::TimedOut) << "one wake, one wait";

    std::thread waker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        watch.Wake();
    });
    EXPECT_EQ(watch.Wait(kNever), Result::Woken);
    waker.join();
}

}  // namespace
}  // namespace tovik::platform
