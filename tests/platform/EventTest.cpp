#include "platform/Event.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <vector>

namespace tovik::platform {
namespace {

TEST(NamedEvent, CreatedAndOpenedByNameAreTheSameEvent)
{
    // Starts as true so that the check below shows CreateNamed really writes it.
    bool existed = true;
    Event created = Event::CreateNamed("TovikAppEvent", false, &existed);
    ASSERT_TRUE(created.IsValid());
    EXPECT_FALSE(existed);

    ErrorCode error = 1;
    Event opened = Event::OpenNamed("TovikAppEvent", &error);
    ASSERT_TRUE(opened.IsValid());
    EXPECT_EQ(error, kErrorSuccess);
    EXPECT_EQ(opened, created);

    // A second create opens the same event, keeps its state and says so.
    opened.Set();
    // The handle is valid although the error is not kErrorSuccess, so callers have to test the
    // handle. The false asked for here is ignored, because the event is already set.
    Event again = Event::CreateNamed("TovikAppEvent", false, &existed, &error);
    EXPECT_TRUE(existed);
    EXPECT_EQ(error, kErrorAlreadyExists);
    EXPECT_TRUE(again.IsSignalled());
    EXPECT_EQ(created.Wait(0), kWaitObject0);
}

TEST(NamedEvent, LivesWhileAnyHandleIsOpen)
{
    Event first = Event::CreateNamed("TovikDriverEvent");
    Event second = Event::OpenNamed("TovikDriverEvent");
    first.Close();
    EXPECT_TRUE(NamedObjectExists("TovikDriverEvent"));
    // Leaves the old event set, so that the fresh one further down can be told apart from it.
    second.Set();
    second.Close();
    EXPECT_FALSE(NamedObjectExists("TovikDriverEvent"));

    ErrorCode error = 0;
    EXPECT_FALSE(Event::OpenNamed("TovikDriverEvent", &error).IsValid());
    EXPECT_EQ(error, kErrorFileNotFound);
    // Created anew, it starts in the state asked for, not in the old one's.
    bool existed = true;
    Event fresh = Event::CreateNamed("TovikDriverEvent", false, &existed);
    EXPECT_FALSE(existed);
    EXPECT_FALSE(fresh.IsSignalled());
}

TEST(NamedEvent, NameHeldByAMutexIsNotAnEvent)
{
    // Events and mutexes share one set of names, so a name taken by one kind can't be created or
    // opened as the other.
    NamedMutex mutex = NamedMutex::Create("IncomingQueueEmpty");
    ASSERT_TRUE(mutex.IsValid());
    ErrorCode error = 0;
    EXPECT_FALSE(Event::CreateNamed("IncomingQueueEmpty", false, nullptr, &error).IsValid());
    EXPECT_EQ(error, kErrorInvalidHandle);
    EXPECT_FALSE(Event::OpenNamed("IncomingQueueEmpty", &error).IsValid());
    EXPECT_EQ(error, kErrorInvalidHandle);

    bool existed = false;
    NamedMutex second = NamedMutex::Create("IncomingQueueEmpty", &existed);
    EXPECT_TRUE(second.IsValid());
    EXPECT_TRUE(existed);
}

TEST(NamedMutex, DetachedMutexOutlivesItsHandles)
{
    NamedMutex mutex = NamedMutex::Create("TestDetachedMutex");
    // Detach empties the handle but leaves the name in place, so no other test here should reuse
    // this name.
    mutex.Detach();
    EXPECT_FALSE(mutex.IsValid());
    EXPECT_TRUE(NamedObjectExists("TestDetachedMutex"));
}

TEST(Event, ManualResetStaysSetUntilReset)
{
    Event event = Event::Create();
    EXPECT_EQ(event.Wait(0), kWaitTimeout);
    event.Set();
    EXPECT_EQ(event.Wait(0), kWaitObject0);
    EXPECT_EQ(event.Wait(1), kWaitObject0);  // a wait does not consume it
    event.Reset();
    EXPECT_EQ(event.Wait(1), kWaitTimeout);

    EXPECT_EQ(Event::Create(true).Wait(0), kWaitObject0);
}

TEST(Event, SetOnAnotherThreadReleasesAnEndlessWait)
{
    Event request = Event::Create();
    Event answer = Event::Create();
    // Written before answer is set and read after the join, so it needs no lock. The failure value
    // shows up if the wait never stored a result.
    std::uint32_t waited = kWaitFailed;
    Thread waiter([&] {
        waited = request.Wait(kInfinite);
        answer.Set();
    });
    request.Set();
    EXPECT_EQ(answer.Wait(kInfinite), kWaitObject0);
    waiter.Join();
    EXPECT_EQ(waited, kWaitObject0);
}

// A manual-reset event: one set releases every thread that waits on it, whether its wait has an
// end or not, asleep already or just about to be.
TEST(Event, OneSetReleasesEveryWaiter)
{
    Event event = Event::Create();
    Event counted = Event::Create();
    std::atomic<int> waiting{0};
    std::uint32_t results[4] = {kWaitFailed, kWaitFailed, kWaitFailed, kWaitFailed};
    std::vector<Thread> waiters;
    for (int i = 0; i < 4; ++i)
        waiters.emplace_back([&, i] {
            // The fourth thread to arrive signals counted. It counts before it waits, so some
            // threads may not be asleep yet when the event is set.
            if (++waiting == 4)
                counted.Set();
            // Threads 0 and 2 wait without end, 1 and 3 for at most 60'000. Each writes its own
            // slot, and the slots are read after the joins.
            results[i] = event.Wait(i % 2 == 0 ? kInfinite : 60'000);
        });
    ASSERT_EQ(counted.Wait(60'000), kWaitObject0);
    event.Set();
    for (Thread& waiter : waiters)
        waiter.Join();
    for (std::uint32_t result : results)
        EXPECT_EQ(result, kWaitObject0);
}

// A wait up to a point in time ends at the set, or once that point has passed, never before it.
TEST(Event, WaitUntilEndsAtTheSetOrAtItsDeadline)
{
    using Clock = std::chrono::steady_clock;
    Event event = Event::Create();
    EXPECT_EQ(event.WaitUntil(Clock::now() - std::chrono::seconds(1)), kWaitTimeout);  // only looks
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(20);
    EXPECT_EQ(event.WaitUntil(deadline), kWaitTimeout);
    EXPECT_GE(Clock::now(), deadline);

    Thread setter([&] { event.Set(); });
    EXPECT_EQ(event.WaitUntil(Clock::now() + std::chrono::seconds(60)), kWaitObject0);
    setter.Join();
    EXPECT_EQ(event.WaitUntil(Clock::now() - std::chrono::seconds(1)), kWaitObject0);  // stays set
}

TEST(Event, EmptyHandleFailsEverything)
{
    Event none;
    EXPECT_FALSE(none.Set());
    EXPECT_FALSE(none.Reset());
    EXPECT_EQ(none.Wait(0), kWaitFailed);
    EXPECT_EQ(none.WaitUntil(std::chrono::steady_clock::now()), kWaitFailed);
}

}  // namespace
}  // namespace tovik::platform
