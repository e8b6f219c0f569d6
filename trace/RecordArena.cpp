#include "trace/RecordArena.h"

#include "platform/HugePages.h"

#include <cstdint>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace tovik::trace {
namespace {
constexpr std::size_t kFirstCapacity = 64 * 1024;
// How far the page filler may run ahead of the appends: some milliseconds of them.
constexpr std::size_t kFillLead = 8u << 20;

std::size_t PageSize()
{
    return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace

RecordArena::~RecordArena()
{
    Release();
}

void RecordArena::Release()
{
    m_filler.reset();
    if (m_block != nullptr)
        ::munmap(m_block, m_capacity);
    m_block = nullptr;
    m_size = m_capacity = 0;
}

void RecordArena::Reserve(std::size_t bytes)
{
    if (bytes > m_capacity)
        Grow(bytes);
}

std::size_t RecordArena::Append(std::size_t bytes, std::size_t alignment)
{
    const std::size_t at = (m_size + alignment - 1) & ~(alignment - 1);
    if (at < m_size || at + bytes < at)
        throw std::bad_alloc();
    if (at + bytes > m_capacity) {
        std::size_t capacity = m_capacity < kFirstCapacity ? kFirstCapacity : m_capacity;
        while (capacity < at + bytes) {
            if (capacity > SIZE_MAX / 2)
                throw std::bad_alloc();
            capacity *= 2;
        }
        Grow(capacity);
    }
    m_size = at + bytes;
    if (m_filler)
        m_filler->WriterAt(m_size);
    return at;
}

void RecordArena::Grow(std::size_t capacity)
{
    StopFillingAhead();  // the filler's block is about to move
    // Whole pages; plain bytes, which the remap moves.
    const std::size_t page = PageSize();
    if (capacity > SIZE_MAX - page)
        throw std::bad_alloc();
    capacity = (capacity + page - 1) & ~(page - 1);
    void* block = m_block == nullptr
                      ? ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                      : ::mremap(m_block, m_capacity, capacity, MREMAP_MAYMOVE);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
    m_block = static_cast<std::byte*>(block);
    m_capacity = capacity;
    platform::AdviseHugePages(m_block, m_capacity);
}

void RecordArena::FillAhead()
{
    StopFillingAhead();
    // Room for less than the lead is cleared quickly enough as it is used.
    if (m_block != nullptr && m_capacity - m_size > kFillLead)
        m_filler = std::make_unique<platform::PageFiller>(m_block, m_size, m_capacity, kFillLead);
}

void RecordArena::StopFillingAhead()
{
    if (!m_filler)
        return;
    const std::size_t filled = m_filler->Stop();
    m_filler.reset();
    const std::size_t used = (m_size + PageSize() - 1) & ~(PageSize() - 1);
    if (filled > used)
        ::madvise(m_block + used, filled - used, MADV_DONTNEED);
}

}  // namespace tovik::trace
