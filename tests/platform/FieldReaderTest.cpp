// The bounded little-endian field reads.

#include "platform/FieldReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>

namespace tovik::test {
namespace {

// Six bytes in a heap block of exactly their size, so that the address sanitizer sees any read
// past them.
class SixBytes : public ::testing::Test {
protected:
    SixBytes() : m_bytes(std::make_unique<std::uint8_t[]>(6))
    {
        const std::uint8_t values[] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66};
        std::copy(std::begin(values), std::end(values), m_bytes.get());
    }
    // The span covers exactly the six bytes and does not own them, so a reader must not outlive
    // the fixture.
    FieldReader Reader() const { return FieldReader(std::span<const std::uint8_t>(m_bytes.get(), 6)); }

private:
    std::unique_ptr<std::uint8_t[]> m_bytes;
};

TEST_F(SixBytes, FieldsInsideAreReadLittleEndian)
{
    EXPECT_EQ(Reader().Octet(5), 0x66);
    EXPECT_EQ(Reader().Le16(0), 0x2211);
    EXPECT_EQ(Reader().Le16(4), 0x6655) << "the last two bytes";
    EXPECT_EQ(Reader().Le32(0), 0x44332211u);
    EXPECT_EQ(Reader().Le32(2), 0x66554433u) << "the last four bytes";
}

TEST_F(SixBytes, AFieldThatRunsPastTheEndIsAbsent)
{
    constexpr std::size_t kHuge = std::numeric_limits<std::size_t>::max();
    struct Case {
        const char* what;
        std::size_t offset;
    };
    // With 3 the field would need bytes 3 to 6, one too many. With kHuge - 1, adding the size 4
    // wraps round to 2, so a check of the form offset + size <= length would let it through.
    for (const Case& c : {Case{"one byte short", 3}, Case{"at the end", 6}, Case{"far past", 1000},
                          Case{"an offset that wraps when a size is added", kHuge - 1}}) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Reader().Le32(c.offset));
    }
    EXPECT_FALSE(Reader().Le16(5));
    EXPECT_FALSE(Reader().Octet(6));
    EXPECT_FALSE(Reader().Le16(kHuge));
    EXPECT_FALSE(FieldReader().Octet(0)) << "an empty reader holds nothing";
}

TEST_F(SixBytes, BytesStopAtTheEnd)
{
    // Only two bytes remain from offset 4, so the request for ten is cut to two, where a
    // fixed-size field would be absent altogether.
    EXPECT_EQ(Reader().Bytes(4, 10).size(), 2u);
    EXPECT_EQ(Reader().Bytes(4, 10)[1], 0x66);
    EXPECT_EQ(Reader().Bytes(1, 2).size(), 2u);
    EXPECT_TRUE(Reader().Bytes(6, 1).empty());
    EXPECT_TRUE(Reader().Bytes(std::numeric_limits<std::size_t>::max(), 4).empty());
    // 2 + 4 ends exactly at 6 and fits, 3 + 4 does not; an empty range may still start at the end.
    EXPECT_TRUE(Reader().Holds(2, 4));
    EXPECT_FALSE(Reader().Holds(3, 4));
    EXPECT_TRUE(Reader().Holds(6, 0));
}

}  // namespace
}  // namespace tovik::test
