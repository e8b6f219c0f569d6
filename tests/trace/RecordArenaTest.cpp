#include "trace/RecordArena.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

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

// How many of the pages of [from, to) of the arena are resident.
std::size_t ResidentPages(const RecordArena& arena, std::size_t from, std::size_t to)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> resident((to - from + page - 1) / page);
    auto* begin = const_cast<std::byte*>(arena.At(from));
    EXPECT_EQ(::mincore(begin, to - from, resident.data()), 0);
    return static_cast<std::size_t>(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }));
}

// Filled ahead while appends use the reserved room, the arena keeps what was appended, and once
// the filling stops no page past the appended bytes' huge page stays resident; a growth ends the filling.
TEST(RecordArena, FillingAheadKeepsTheBytesAndGivesTheRestBack)
{
    constexpr std::size_t kRoom = 64u << 20;
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    for (const std::size_t used : {std::size_t{0}, std::size_t{100}, std::size_t{21u << 20}}) {
        SCOPED_TRACE(used);
        RecordArena arena;
        arena.Reserve(kRoom);
        arena.FillAhead();
        for (std::size_t at = 0; at < used; at += 1000) {
            const std::size_t size = std::min<std::size_t>(1000, used - at);
            std::memset(arena.At(arena.Append(size, 1)), static_cast<int>(at / 1000 % 251), size);
        }
        arena.StopFillingAhead();
        ASSERT_EQ(arena.Size(), used);
        for (std::size_t at = 0; at < used; at += 1000)
            ASSERT_EQ(std::to_integer<int>(*arena.At(at)), static_cast<int>(at / 1000 % 251)) << at;
        // The writes themselves may have taken the whole huge page the last record lies in.
        const auto start = reinterpret_cast<std::uintptr_t>(arena.At(0));
        const std::size_t usedPages = ((start + used + kHugePage - 1) & ~(kHugePage - 1)) - start;
        EXPECT_EQ(ResidentPages(arena, usedPages, kRoom), 0u);
    }
    RecordArena grown;
    grown.Reserve(16u << 20);
    grown.FillAhead();
    for (int i = 0; i < 20000; ++i)
        std::memset(grown.At(grown.Append(1000, 8)), 7, 1000);  // past the room: it grows
    EXPECT_EQ(std::to_integer<int>(*grown.At(19999 * 1000)), 7);
}

}  // namespace
}  // namespace tovik::trace
