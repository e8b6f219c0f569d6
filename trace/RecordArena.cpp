/*
 * Append rounds the used size up to the alignment and hands out the bytes from there, growing the
 * block by doubling when they do not fit. Reserve grows to exactly the size asked for.
 */
#include "trace/RecordArena.h"

#include "platform/HugePages.h"

#include <cstdint>
#include <cstdlib>
#include <new>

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
    std::free(m_block);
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
    // With m_size 13 and alignment 8, (13 + 7) & ~7 gives offset 16.
    const std::size_t at = (m_size + alignment - 1) & ~(alignment - 1);
    // An unsigned sum that wraps comes out smaller than its operand.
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
    // Plain bytes: realloc moves them, and remaps a large block's pages instead of copying them.
    void* block = std::realloc(m_block, capacity);
    // A failed realloc leaves the old block valid, so m_block is replaced only after this check.
    if (!block)
        throw std::bad_alloc();
    m_block = static_cast<std::byte*>(block);
    m_capacity = capacity;
    platform::AdviseHugePages(m_block, m_capacity);
}

}  // namespace tovik::trace
