#include "trace/RecordArena.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace tovik::trace {
namespace {

// What was appended keeps its bytes and its offset through every growth of the block (past the
// sizes where the heap would have copied it), at offsets of the alignment asked for.
TEST(RecordArena, AppendedBytesSurviveEveryGrowth)
{
    RecordArena arena;
    std::vector<std::size_t> offsets;
    const auto fill = [](std::size_t i) { return static_cast<std::uint8_t>(i * 131 + 7); };
    std::size_t total = 0;
    for (std::size_t i = 0; total < (48u << 20); ++i) {
        const std::size_t size = 1 + (i * 7919) % 3000;
        const std::size_t alignment = std::size_t{1} << (i % 4);
        const std::size_t at = arena.Append(size, alignment);
        ASSERT_EQ(at % alignment, 0u);
        ASSERT_GE(at, total);
        std::memset(arena.At(at), fill(i), size);
        offsets.push_back(at);
        total = at + size;
        if (i == 1000)
            arena.Reserve(arena.Size() + (5u << 20));  // a reserve in between moves nothing either
    }
    EXPECT_EQ(arena.Size(), total);
    for (std::size_t i = 0; i < offsets.size(); ++i) {
        const std::size_t end = i + 1 < offsets.size() ? offsets[i + 1] : total;
        const std::size_t size = 1 + (i * 7919) % 3000;
        ASSERT_LE(offsets[i] + size, end);
        for (std::size_t b = offsets[i]; b < offsets[i] + size; b += 97)
            ASSERT_EQ(std::to_integer<std::uint8_t>(*arena.At(b)), fill(i)) << "record " << i;
    }
    arena.Release();
    EXPECT_EQ(arena.Size(), 0u);
    const std::size_t again = arena.Append(10, 8);
    EXPECT_EQ(again, 0u);
    std::memset(arena.At(again), 1, 10);
}

}  // namespace
}  // namespace tovik::trace
