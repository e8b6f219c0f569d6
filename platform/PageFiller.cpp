#include "platform/PageFiller.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <sys/mman.h>
#include <unistd.h>

namespace tovik::platform {
namespace {

// Filled a huge page at a time, so that Stop waits for little.
constexpr std::size_t kStep = std::size_t{2} << 20;
constexpr std::size_t kNoWake = std::numeric_limits<std::size_t>::max();

}  // namespace

PageFiller::PageFiller(std::byte* block, std::size_t from, std::size_t end, std::size_t lead)
    : m_block(block), m_end(end), m_lead(lead), m_wakeAt(kNoWake), m_writer(from), m_filled(from)
{
    m_thread = Thread([this] { Run(); }, ThreadPriority::BelowNormal);
}

PageFiller::~PageFiller()
{
    Stop();
}

std::size_t PageFiller::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.Join();
    return m_filled;
}

void PageFiller::Wake(std::size_t offset)
{
    m_wakeAt.store(kNoWake, std::memory_order_relaxed);
    {
        std::lock_guard lock(m_mutex);
        m_writer = offset;
    }
    m_wake.notify_one();
}

void PageFiller::Run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stop && m_filled < m_end) {
        const std::size_t target = std::min(m_end, m_writer + m_lead);
        if (m_filled >= target) {
            // Woken again once the writer has used half the lead.
            m_wakeAt.store(m_filled - m_lead / 2, std::memory_order_relaxed);
            m_wake.wait(lock);
            continue;
        }
        // From the page the filled part ends in to the next huge page boundary (or the end):
        // the kernel takes a whole huge page where it can, so whole ones are filled and counted.
        const auto base = reinterpret_cast<std::uintptr_t>(m_block);
        const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        const std::uintptr_t from = (base + m_filled) & ~(page - 1);
        const std::uintptr_t to = std::min<std::uintptr_t>(base + m_end, ((base + m_filled) & ~(kStep - 1)) + kStep);
        lock.unlock();
        const bool filled = ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) == 0;
        lock.lock();
        if (!filled)
            return;  // no support, or no memory left: the writer takes its pages as they come
        m_filled = to - base;
    }
}

}  // namespace tovik::platform
