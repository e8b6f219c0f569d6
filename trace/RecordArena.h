#pragma once
// The memory of a record list: one contiguous block that grows at its end, the records one after
// the other in it. Records are found by their offset; the block may move when it grows, so a
// record's address holds only until the next Append. Releasing the list frees the one block.
// The block is a mapping of its own: it grows by remapping its pages, never by a copy (the heap's
// realloc copies a block below its mapping threshold, which grows after large blocks were freed:
// a stall of milliseconds on the thread that appends), and only the pages written are resident.

#include "platform/PageFiller.h"

#include <cstddef>
#include <memory>

namespace tovik::trace {

class RecordArena {
public:
    RecordArena() = default;
    ~RecordArena();
    RecordArena(const RecordArena&) = delete;
    RecordArena& operator=(const RecordArena&) = delete;

    // Makes room for at least bytes in all without growing again.
    void Reserve(std::size_t bytes);
    // Room for bytes at the end, at an offset aligned to alignment (a power of two at most that
    // of max_align_t); returns the offset. Throws std::bad_alloc.
    std::size_t Append(std::size_t bytes, std::size_t alignment);
    std::byte* At(std::size_t offset) { return m_block + offset; }
    const std::byte* At(std::size_t offset) const { return m_block + offset; }
    std::size_t Size() const { return m_size; }

    // Frees the block; what was appended must no longer be used.
    void Release();

    // For a long run of appends into reserved room (more than a few MiB of it): the pages ahead
    // of them are cleared on another thread meanwhile, until the room is used up, the block grows
    // or StopFillingAhead.
    void FillAhead();
    // Ends that and gives the pages cleared beyond the appended bytes back.
    void StopFillingAhead();

private:
    void Grow(std::size_t capacity);

    std::byte* m_block = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    std::unique_ptr<platform::PageFiller> m_filler;
};

}  // namespace tovik::trace
