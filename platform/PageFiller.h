#pragma once
// Clears the pages of a block ahead of the one thread that writes it front to back, on a thread
// of its own: the writer then finds its pages there instead of waiting, at each first touch, for
// the kernel to give it a cleared one. The filler keeps a bounded lead over the writer, so that
// no more is resident than the writer is about to use, and touches only page tables, never a
// byte of the block. Without the kernel's support it does nothing.

#include "platform/Thread.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace tovik::platform {

class PageFiller {
public:
    // Fills [from, end) of a page-aligned block, at most lead bytes ahead of the writer, which
    // starts at from. The block must stay where it is until Stop.
    PageFiller(std::byte* block, std::size_t from, std::size_t end, std::size_t lead);
    // Stops.
    ~PageFiller();
    PageFiller(const PageFiller&) = delete;
    PageFiller& operator=(const PageFiller&) = delete;

    // The writer has come to offset; cheap, to be told at every write.
    void WriterAt(std::size_t offset)
    {
        if (offset >= m_wakeAt.load(std::memory_order_relaxed))
            Wake(offset);
    }
    // Ends the filling (waits at most for the page range being filled) and returns the end of
    // what was filled; the block may then move.
    std::size_t Stop();

private:
    void Wake(std::size_t offset);
    void Run();

    std::byte* const m_block;
    const std::size_t m_end;
    const std::size_t m_lead;
    std::atomic<std::size_t> m_wakeAt;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::size_t m_writer;  // under m_mutex
    std::size_t m_filled;  // under m_mutex
    bool m_stop = false;   // under m_mutex
    Thread m_thread;
};

}  // namespace tovik::platform
