/*
 * Carries hand-offs from the posting thread to the thread that drains them, through a deque
 * guarded by one mutex and an event that wakes the waiter. Posting queues first and signals
 * second, while waiting clears the event first and looks at the queue second, so a post between
 * two steps is not slept through. Draining moves one hand-off out at a time and calls the receiver
 * with the mutex released.
 */
#include "trace/HandOffQueue.h"

#include <algorithm>
#include <optional>

namespace tovik::trace {

void HandOffQueue::PostTraceRecord(TraceRecordHandOff handOff)
{
    {
        std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(handOff));
    }
    m_posted.Set();
}

int HandOffQueue::RunPending(const RecordReceiver& receiver, int limit)
{
    int taken = 0;
    while (taken < limit) {
        std::optional<TraceRecordHandOff> next;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty())
                break;
            next.emplace(std::move(m_queue.front()));
            m_queue.pop_front();
        }
        // The receiver runs without the lock: the reader may post the next record meanwhile.
        if (const TraceReaderParams* params = next->Take()) {
            receiver(*params);
            ++taken;
        } else {
            // Not counted in taken, so dropped hand-offs do not use up the limit.
            ++m_dropped;
        }
    }
    return taken;
}

int HandOffQueue::WaitAndRun(std::chrono::milliseconds timeout, const RecordReceiver& receiver, int limit)
{
    WaitForPost(timeout);
    return RunPending(receiver, limit);
}

bool HandOffQueue::WaitForPost(std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        // Cleared before the look: a post after the look sets it again, and the wait sees that.
        m_posted.Reset();
        if (QueuedCount() > 0)
            return true;
        // Rounded up: with 0.4 ms left this waits 1 ms rather than giving up early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        const auto waitMs = std::min<std::chrono::milliseconds::rep>(left.count(), platform::kInfinite - 1);
        m_posted.Wait(static_cast<std::uint32_t>(waitMs));
    }
}

int HandOffQueue::DiscardPending()
{
    // Declared outside the locked block, so the hand-offs are destroyed after the mutex is
    // released.
    std::deque<TraceRecordHandOff> discarded;
    {
        std::lock_guard lock(m_mutex);
        discarded.swap(m_queue);
    }
    return static_cast<int>(discarded.size());
}

std::size_t HandOffQueue::QueuedCount() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

}  // namespace tovik::trace
