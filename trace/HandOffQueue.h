#pragma once
// A record target for a thread that runs its own loop instead of a toolkit's: the reader's
// hand-offs wait in a queue until the owning thread drains it, and the records it takes there go
// to a receiver (the adapter document's OnTraceRecord, or whatever a test or a benchmark does with
// them). The CLI, the benchmarks and the tests use it; a window of the desktop program posts a
// queued call to itself instead.
//
// PostTraceRecord is called on the reader thread and never blocks on the owner; every other member
// belongs to the owning thread.

#include "trace/CaptureReader.h"

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>

namespace tovik::trace {

class HandOffQueue : public TraceRecordTarget {
public:
    // Takes one record on the owning thread: appends it and acknowledges it to the reader.
    using RecordReceiver = std::function<void(const TraceReaderParams&)>;
    static constexpr int kNoLimit = std::numeric_limits<int>::max();

    // The reader thread's side: queues the hand-off and wakes the owner.
    void PostTraceRecord(TraceRecordHandOff handOff) override;

    // Takes the hand-offs queued so far, oldest first, and gives each record that is still there
    // to receiver, until limit records were taken; returns how many were. Hand-offs beyond the
    // limit stay queued; those whose reader was stopped first are counted as dropped.
    int RunPending(const RecordReceiver& receiver, int limit = kNoLimit);
    // Waits up to timeout for a hand-off to arrive (none when one is queued already), then runs
    // what is queued as RunPending does.
    int WaitAndRun(std::chrono::milliseconds timeout, const RecordReceiver& receiver, int limit = kNoLimit);
    // Waits up to timeout, without running anything, until a hand-off is queued; false if none came.
    bool WaitForPost(std::chrono::milliseconds timeout);
    // Empties the queue without taking a record: what an owner that cannot take records does.
    // The reader keeps waiting for each of them until it is stopped. Returns how many went.
    int DiscardPending();

    std::size_t QueuedCount() const;
    // Hand-offs that were no longer there when their turn came (their reader was stopped first).
    int DroppedCount() const { return m_dropped; }

private:
    mutable std::mutex m_mutex;  // held only to queue or take a hand-off, never while waiting
    platform::Event m_posted = platform::Event::Create();  // set by every post
    std::deque<TraceRecordHandOff> m_queue;
    int m_dropped = 0;
};

}  // namespace tovik::trace
