#include "trace/RecordArena.h"

#include <cstdint>
#include <new>

namespace tovik::trace {
namespace {
constexpr std::size_t kLargestChunk = 16 * 1024 * 1024;  // growth stops here: little waste at the end
}

RecordArena::~RecordArena()
{
    Release();
}

void RecordArena::Release()
{
    for (std::byte* chunk : m_chunks)
        ::operator delete(chunk);
    m_chunks.clear();
    m_next = m_end = nullptr;
    m_nextChunkSize = 64 * 1024;
}

void* RecordArena::do_allocate(std::size_t bytes, std::size_t alignment)
{
    const auto at = reinterpret_cast<std::uintptr_t>(m_next);
    const std::uintptr_t aligned = (at + alignment - 1) & ~(std::uintptr_t{alignment} - 1);
    if (m_next && aligned + bytes <= reinterpret_cast<std::uintptr_t>(m_end)) {
        m_next = reinterpret_cast<std::byte*>(aligned + bytes);
        return reinterpret_cast<void*>(aligned);
    }
    return AllocateInNewChunk(bytes, alignment);
}

void* RecordArena::AllocateInNewChunk(std::size_t bytes, std::size_t alignment)
{
    std::size_t size = m_nextChunkSize;
    while (size < bytes + alignment)
        size *= 2;
    if (m_nextChunkSize < kLargestChunk)
        m_nextChunkSize *= 2;
    m_chunks.reserve(m_chunks.size() + 1);
    auto* chunk = static_cast<std::byte*>(::operator new(size));  // aligned for any fundamental type
    m_chunks.push_back(chunk);
    m_next = chunk;
    m_end = chunk + size;
    return do_allocate(bytes, alignment);
}

}  // namespace tovik::trace
