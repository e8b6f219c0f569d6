#pragma once
// The memory of a record list: records are only ever removed all at once, so every piece of every
// record is a bump in a growing chunk, and releasing the list frees a handful of chunks.

#include <cstddef>
#include <memory_resource>
#include <vector>

namespace tovik::trace {

class RecordArena final : public std::pmr::memory_resource {
public:
    RecordArena() = default;
    ~RecordArena() override;
    RecordArena(const RecordArena&) = delete;
    RecordArena& operator=(const RecordArena&) = delete;

    // Frees every chunk; what was allocated from the arena must no longer be used.
    void Release();

private:
    void* do_allocate(std::size_t bytes, std::size_t alignment) override;
    void do_deallocate(void*, std::size_t, std::size_t) override {}
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }

    void* AllocateInNewChunk(std::size_t bytes, std::size_t alignment);

    std::vector<std::byte*> m_chunks;
    std::byte* m_next = nullptr;
    std::byte* m_end = nullptr;
    std::size_t m_nextChunkSize = 64 * 1024;
};

}  // namespace tovik::trace
