#pragma once
// Advice for large blocks that are filled from their start, page after page: huge pages take a
// fault per 2 MiB instead of one per 4 KiB. Only advice; where the kernel takes none (or the block
// holds no whole huge page), nothing changes.

#include <cstddef>
#include <cstdint>

#include <sys/mman.h>

namespace tovik::platform {

inline void AdviseHugePages(void* block, std::size_t size)
{
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto begin = (reinterpret_cast<std::uintptr_t>(block) + kHugePage - 1) & ~(kHugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + size) & ~(kHugePage - 1);
    if (begin < end)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

}  // namespace tovik::platform
