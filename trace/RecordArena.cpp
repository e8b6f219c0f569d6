#include "trace/RecordArena.h"

#include "platform/HugePages.h"

#include <cstdint>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace tovik::trace {
namespace {
constexpr std::size_t kFirstCapacity = 64 * 1024;
}

RecordArena::~RecordArena()
{
    Release();
}

void RecordArena::Release()
{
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
    return at;
}

void RecordArena::Grow(std::size_t capacity)
{
    // Whole pages; plain bytes, which the remap moves.
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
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

}  // namespace tovik::trace
