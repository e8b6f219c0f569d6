/*
 * Tests the device channel against an in-process driver that picks its behaviour from the control
 * code: answer at once, fail at once or hold the request. Held requests wait in a queue until a
 * test takes one out and completes it, or until the channel reports it cancelled, so the tests
 * choose how completion, cancel and close follow each other. Outcomes are read from the record's
 * event and through Result, and the driver's call log shows what reached it. The last test gives
 * up that control and lets three threads race.
 */
#include "platform/DeviceChannel.h"
#include "platform/Thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <string>
#include <vector>

namespace tovik::platform {
namespace {

// Control codes of the scripted driver.
constexpr std::uint32_t kAnswerNow = 1;  // completes at once: every input byte plus one
constexpr std::uint32_t kFailNow = 2;    // completes at once with kErrorGenFailure
constexpr std::uint32_t kHold = 3;       // stays pending until the test completes it

// The queue and the call log are shared between the channel's calls and the test's threads, so
// both are touched only under m_mutex. refuseOpen is atomic and needs no lock.
class ScriptedDriver : public DeviceDriver {
public:
    ErrorCode OpenHandle(DeviceHandleId) override
    {
        Log("open");
        return refuseOpen;
    }

    void Control(const std::shared_ptr<DeviceRequest>& request) override
    {
        switch (request->ControlCode()) {
        case kAnswerNow: {
            // The request's buffer already holds the input and is also where the answer goes, so
            // the bytes are changed in place: 10, 20, 30, 40 become 11, 21, 31, 41. With an input
            // size of 0 the loop does nothing and the request still completes.
            auto buffer = request->Buffer();
            for (std::size_t i = 0; i < request->InputSize(); ++i)
                buffer[i] = static_cast<std::uint8_t>(buffer[i] + 1);
            request->Complete(kErrorSuccess, request->InputSize());
            break;
        }
        case kFailNow: request->Complete(kErrorGenFailure, 0); break;
        // Any other code lands here, not just kHold. Returning without calling Complete is what
        // leaves the request pending; the queue's shared pointer keeps it alive meanwhile.
        default: {
            std::lock_guard lock(m_mutex);
            m_held.push_back(request);
        }
        }
    }

    void Cancelled(const std::shared_ptr<DeviceRequest>& request) override
    {
        // Log locks m_mutex itself, so it has to finish before the lock below is taken: a
        // std::mutex locked twice by one thread would deadlock.
        Log("cancelled");
        std::lock_guard lock(m_mutex);
        // Compares pointers, so just this request goes. One that TakeHeld has already handed out
        // is no longer queued, and nothing is erased.
        std::erase(m_held, request);
    }

    void CloseHandle(DeviceHandleId) override { Log("close"); }

    // Hands out the oldest held request, or null when there is none. From then on the caller holds
    // it, and a cancel can't take it away, which lets a test complete a request after it was
    // cancelled.
    std::shared_ptr<DeviceRequest> TakeHeld()
    {
        std::lock_guard lock(m_mutex);
        if (m_held.empty())
            return nullptr;
        auto request = m_held.front();
        m_held.pop_front();
        return request;
    }

    std::vector<std::string> Calls()
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

    // What OpenHandle returns; any value but kErrorSuccess makes the next open fail with that
    // code.
    std::atomic<ErrorCode> refuseOpen{kErrorSuccess};

private:
    void Log(const char* call)
    {
        std::lock_guard lock(m_mutex);
        m_calls.emplace_back(call);
    }

    std::mutex m_mutex;
    std::deque<std::shared_ptr<DeviceRequest>> m_held;
    std::vector<std::string> m_calls;
};

// Each test gets its own driver, registration and open handle, so its call log starts with "open".
// Members are destroyed in reverse order: the handle first, then the registration, then this
// reference to the driver.
class DeviceChannel : public testing::Test {
protected:
    void SetUp() override
    {
        m_registration = RegisterDevice("TESTDEV", m_driver);
        ASSERT_TRUE(m_registration.IsValid());
        m_device = OpenDevice("\\\\.\\TESTDEV");
        ASSERT_TRUE(m_device.IsValid());
    }

    std::shared_ptr<ScriptedDriver> m_driver = std::make_shared<ScriptedDriver>();
    DeviceRegistration m_registration;
    DeviceHandle m_device;
};

TEST_F(DeviceChannel, CompletedAtOnce)
{
    std::array<std::uint8_t, 4> block{10, 20, 30, 40};
    CompletionRecord record(Event::Create());
    EXPECT_EQ(m_device.Control(kAnswerNow, block.data(), block.size(), block.data(), block.size(), record),
              kErrorSuccess);
    EXPECT_TRUE(record.event.IsSignalled());
    std::size_t bytes = 0;
    EXPECT_EQ(m_device.Result(record, &bytes), kErrorSuccess);
    EXPECT_EQ(bytes, 4u);
    EXPECT_EQ(block, (std::array<std::uint8_t, 4>{11, 21, 31, 41}));

    // The same record is issued again once its first request has ended, and Result then gives the
    // new outcome.
    EXPECT_EQ(m_device.Control(kFailNow, block.data(), block.size(), block.data(), block.size(), record),
              kErrorGenFailure);
    EXPECT_EQ(m_device.Result(record, &bytes), kErrorGenFailure);
}

TEST_F(DeviceChannel, PendingThenCompletedFromTheDriversThread)
{
    std::array<std::uint8_t, 8> block{1, 2, 3};
    CompletionRecord record(Event::Create(true));  // issuing resets it
    ASSERT_EQ(m_device.Control(kHold, block.data(), block.size(), block.data(), block.size(), record),
              kErrorIoPending);
    EXPECT_FALSE(record.event.IsSignalled());
    EXPECT_EQ(m_device.Result(record), kErrorIoIncomplete);
    // The driver works on what the caller passed when it issued the request.
    block[0] = 99;

    auto request = m_driver->TakeHeld();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->Input()[0], 1);
    // The lambda copies the shared pointer, so the request stays valid on the other thread
    // whatever the test does with its own.
    Thread driverThread([request] {
        request->Buffer()[0] = 7;
        request->Complete(kErrorSuccess, 1);
    });
    // The event alone must make the result and the copied byte visible: they are checked before
    // the thread is joined.
    ASSERT_EQ(record.event.Wait(kInfinite), kWaitObject0);
    std::size_t bytes = 0;
    EXPECT_EQ(m_device.Result(record, &bytes), kErrorSuccess);
    EXPECT_EQ(bytes, 1u);
    EXPECT_EQ(block[0], 7);
    EXPECT_EQ(block[1], 2);  // only the bytes returned are copied back
    driverThread.Join();
    EXPECT_FALSE(request->Complete(kErrorSuccess, 1));  // a request ends once
}

TEST_F(DeviceChannel, CancelEndsOneRequestOrAll)
{
    std::array<std::uint8_t, 4> first{};
    std::array<std::uint8_t, 4> second{};
    std::array<std::uint8_t, 4> third{};
    CompletionRecord firstRecord(Event::Create());
    CompletionRecord secondRecord(Event::Create());
    CompletionRecord thirdRecord(Event::Create());
    ASSERT_EQ(m_device.Control(kHold, nullptr, 0, first.data(), first.size(), firstRecord), kErrorIoPending);
    ASSERT_EQ(m_device.Control(kHold, nullptr, 0, second.data(), second.size(), secondRecord), kErrorIoPending);
    ASSERT_EQ(m_device.Control(kHold, nullptr, 0, third.data(), third.size(), thirdRecord), kErrorIoPending);
    // Requests come out in the order issued, so this is the first one. Taking it leaves the second
    // and third in the queue and lets the test complete the first one late.
    auto firstRequest = m_driver->TakeHeld();

    // The record's address selects the request to cancel; called without one, as further down,
    // Cancel ends all that are still pending.
    EXPECT_EQ(m_device.Cancel(&firstRecord), kErrorSuccess);
    EXPECT_EQ(m_device.Result(firstRecord), kErrorOperationAborted);
    EXPECT_EQ(m_device.Result(secondRecord), kErrorIoIncomplete);
    // A driver that completes it afterwards does not reach the caller's buffer.
    firstRequest->Buffer()[0] = 0xAA;
    EXPECT_FALSE(firstRequest->Complete(kErrorSuccess, 4));
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(m_device.Cancel(&firstRecord), kErrorNotFound);

    EXPECT_EQ(m_device.Cancel(), kErrorSuccess);
    EXPECT_EQ(m_device.Result(secondRecord), kErrorOperationAborted);
    EXPECT_EQ(m_device.Result(thirdRecord), kErrorOperationAborted);
    EXPECT_TRUE(thirdRecord.event.IsSignalled());
    EXPECT_FALSE(m_driver->TakeHeld());  // the driver was told to drop them
    EXPECT_EQ(m_device.Cancel(), kErrorNotFound);
}

TEST_F(DeviceChannel, CloseEndsPendingRequestsBeforeItReturns)
{
    std::array<std::uint8_t, 4> block{};
    CompletionRecord record(Event::Create());
    ASSERT_EQ(m_device.Control(kHold, nullptr, 0, block.data(), block.size(), record), kErrorIoPending);
    // Shares the open handle, so the test can still ask for results after m_device is closed.
    DeviceHandle copy = m_device;
    m_device.Close();
    EXPECT_EQ(copy.Result(record), kErrorOperationAborted);
    EXPECT_EQ(m_driver->Calls(), (std::vector<std::string>{"open", "cancelled", "close"}));

    // Every copy of the handle is closed now.
    EXPECT_FALSE(copy.IsValid());
    CompletionRecord later(Event::Create());
    EXPECT_EQ(copy.Control(kAnswerNow, nullptr, 0, nullptr, 0, later), kErrorInvalidHandle);
    EXPECT_EQ(copy.Result(later), kErrorInvalidParameter);  // never issued
    copy.Close();
    // A second close does not reach the driver: the log still holds open, cancelled and close.
    EXPECT_EQ(m_driver->Calls().size(), 3u);
}

TEST_F(DeviceChannel, LastCopyGoingClosesTheHandle)
{
    CompletionRecord record(Event::Create());
    ASSERT_EQ(m_device.Control(kHold, nullptr, 0, nullptr, 0, record), kErrorIoPending);
    // Nothing else refers to the open handle, so overwriting it must act like Close. The zero
    // timeout below shows that the request has ended by the time the assignment returns.
    m_device = DeviceHandle();
    EXPECT_EQ(record.event.Wait(0), kWaitObject0);
    // Even an empty handle can report the result, so the outcome has to come from the record.
    EXPECT_EQ(DeviceHandle().Result(record), kErrorOperationAborted);
}

TEST(DeviceNames, OpenFindsOnlyServedDevices)
{
    auto driver = std::make_shared<ScriptedDriver>();
    DeviceRegistration registration = RegisterDevice("FennTav", driver);
    ErrorCode error = 1;
    EXPECT_TRUE(OpenDevice("\\\\.\\FENNTAV", &error).IsValid());
    EXPECT_EQ(error, kErrorSuccess);

    struct Case {
        const char* path;
        ErrorCode expected;
    };
    // In turn: a suffix after the name, a name without the prefix, the prefix without a name, and
    // a different prefix. Each must fail as not found, though the device itself is registered.
    for (Case c : {Case{"\\\\.\\FENNTAV.VXD", kErrorFileNotFound}, Case{"FENNTAV", kErrorFileNotFound},
                   Case{"\\\\.\\", kErrorFileNotFound}, Case{"\\\\?\\FENNTAV", kErrorFileNotFound}}) {
        SCOPED_TRACE(c.path);
        DeviceHandle handle = OpenDevice(c.path, &error);
        EXPECT_FALSE(handle.IsValid());
        EXPECT_EQ(error, c.expected);
    }

    // The driver's own refusal code must reach the caller unchanged. The lower-case path still
    // finds the driver, since names match regardless of case.
    driver->refuseOpen = kErrorAccessDenied;
    EXPECT_FALSE(OpenDevice("\\\\.\\fenntav", &error).IsValid());
    EXPECT_EQ(error, kErrorAccessDenied);
    driver->refuseOpen = kErrorSuccess;

    // Case is ignored here too, so this name collides with "FennTav".
    EXPECT_FALSE(RegisterDevice("FENNTAV", driver, &error).IsValid());
    EXPECT_EQ(error, kErrorAlreadyExists);

    // Unregistering stops new opens; an open handle keeps its driver.
    DeviceHandle open = OpenDevice("\\\\.\\FENNTAV");
    registration.Unregister();
    EXPECT_FALSE(OpenDevice("\\\\.\\FENNTAV", &error).IsValid());
    EXPECT_EQ(error, kErrorFileNotFound);
    std::uint8_t byte = 1;
    CompletionRecord record(Event::Create());
    EXPECT_EQ(open.Control(kAnswerNow, &byte, 1, &byte, 1, record), kErrorSuccess);
    EXPECT_EQ(byte, 2);
}

// A standing read on one thread, writes and a close on another, completions from a driver
// thread: every request ends exactly once, and its record may be freed the moment its event is
// signalled (the sanitizers see any later touch).
TEST(DeviceChannelThreads, RequestsEndOnceWhateverRacesThem)
{
    auto driver = std::make_shared<ScriptedDriver>();
    DeviceRegistration registration = RegisterDevice("RACEDEV", driver);
    for (int round = 0; round < 50; ++round) {
        DeviceHandle device = OpenDevice("\\\\.\\RACEDEV");
        ASSERT_TRUE(device.IsValid());
        std::atomic<bool> stop{false};
        // Only the reader's requests are ever queued, as kAnswerNow completes inside Control. They
        // carry 332 bytes, so writing Buffer()[0] is in range. The request may already be
        // cancelled here; Complete then has no effect.
        Thread completer([&] {
            while (!stop.load()) {
                if (auto request = driver->TakeHeld()) {
                    request->Buffer()[0] = 0x5A;
                    request->Complete(kErrorSuccess, 1);
                } else {
                    std::this_thread::yield();
                }
            }
        });
        Thread reader([&] {
            for (;;) {
                auto record = std::make_unique<CompletionRecord>(Event::Create());
                auto buffer = std::make_unique<std::array<std::uint8_t, 332>>();
                ErrorCode issued = device.Control(kHold, buffer->data(), buffer->size(), buffer->data(),
                                                  buffer->size(), *record);
                // Close came between two requests. This one was never issued, so its event would
                // never be signalled and waiting would hang.
                if (issued == kErrorInvalidHandle)
                    return;
                record->event.Wait(kInfinite);
                ErrorCode result = device.Result(*record);
                // Freed at once: the channel must be done with both.
                record.reset();
                buffer.reset();
                // Close cancelled the request while it was pending; a success means the completer
                // got there first, and the loop issues another.
                if (result != kErrorSuccess) {
                    EXPECT_EQ(result, kErrorOperationAborted);
                    return;
                }
            }
        });
        for (int i = 0; i < 20; ++i) {
            std::uint8_t byte = 0;
            CompletionRecord record(Event::Create());
            EXPECT_EQ(device.Control(kAnswerNow, &byte, 1, &byte, 1, record), kErrorSuccess);
        }
        // Close comes while the completer is still running, so that both compete for the reader's
        // last request. It also ends the reader, whose wait has no timeout. Both threads use
        // locals of this round by reference and must be joined before it ends.
        device.Close();
        reader.Join();
        stop = true;
        completer.Join();
    }
}

}  // namespace
}  // namespace tovik::platform
