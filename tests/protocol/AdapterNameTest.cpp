// The adapter name slot and the adapter number.

#include "protocol/AdapterName.h"
#include "protocol/TavProtocol.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace tovik::test {
namespace {

using Slot = std::array<std::uint8_t, protocol::kNameSlotSize>;

// The slot starts zeroed, so bytes that WriteNameSlot leaves alone read as 0.
Slot SlotOf(std::string_view name)
{
    Slot slot{};
    protocol::WriteNameSlot(name, slot);
    return slot;
}

TEST(AdapterNameSlot, WritesOneUnitPerCharacterAndKeepsRoomForTheTerminator)
{
    struct Case {
        const char* name;
        std::string written;
        std::string read;
    };
    // The slot holds 20 units of two bytes. The last one is kept for the terminator, which leaves
    // 19 characters for the name.
    const Case cases[] = {
        {"empty", "", ""},
        {"short", "FennTav Adapter 1", "FennTav Adapter 1"},
        {"nineteen characters fill the slot", "An adapter name far", "An adapter name far"},
        {"a longer name is cut to nineteen", "An adapter name far too long", "An adapter name far"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Slot slot = SlotOf(c.written);
        EXPECT_EQ(protocol::NameSlotText(slot), c.read);
        // Characters are stored low byte first with a zero high byte.
        for (std::size_t i = 0; i < c.read.size(); ++i) {
            EXPECT_EQ(slot[2 * i], static_cast<std::uint8_t>(c.read[i]));
            EXPECT_EQ(slot[2 * i + 1], 0);
        }
        EXPECT_EQ(slot[protocol::kNameSlotSize - 2], 0);
        EXPECT_EQ(slot[protocol::kNameSlotSize - 1], 0);
    }
}

TEST(AdapterNameSlot, TextIsTheLowByteOfEachUnitUpToTheTerminator)
{
    Slot slot{};
    // The first unit is 0x0141 and reads as 'A' because its high byte is dropped. The zero unit
    // ends the text, so the 'x' behind it does not appear.
    const std::uint8_t units[] = {'A', 0x01, 'b', 0x00, 0xE9, 0x00, 0, 0, 'x', 0};
    std::copy(std::begin(units), std::end(units), slot.begin());
    EXPECT_EQ(protocol::NameSlotText(slot), "A" "b" "\xE9");
}

TEST(AdapterNameSlot, AnUnterminatedSlotIsReadToItsEndAndNoFurther)
{
    // In a heap block of exactly the slot's size, so that the address sanitizer sees an over-read.
    auto bytes = std::make_unique<std::uint8_t[]>(protocol::kNameSlotSize);
    std::fill(bytes.get(), bytes.get() + protocol::kNameSlotSize, 'z');
    std::span<const std::uint8_t> slot(bytes.get(), protocol::kNameSlotSize);
    EXPECT_EQ(protocol::NameSlotText(slot), std::string(protocol::kNameSlotSize / 2, 'z'));

    Slot copy{};
    // Without a terminator to stop at, the copy takes the whole slot.
    protocol::CopyNameSlot(copy, slot);
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), slot.begin()));
}

TEST(AdapterNameSlot, CopyStopsAfterTheTerminatorAndLeavesTheRest)
{
    // The name fills bytes 0 to 3 and its terminator bytes 4 and 5, so a copy ends before byte 6.
    Slot from = SlotOf("ab");
    from[8] = 0x55;  // behind the terminator: not part of the name
    Slot to;
    // A nonzero filler, so that bytes the copy leaves alone can be told from copied zeros.
    to.fill(0xEE);
    protocol::CopyNameSlot(to, from);
    EXPECT_EQ(protocol::NameSlotText(to), "ab");
    EXPECT_EQ(to[4], 0);
    EXPECT_EQ(to[5], 0);
    EXPECT_EQ(to[6], 0xEE) << "nothing after the terminator is copied";
    EXPECT_EQ(to[8], 0xEE);
}

TEST(AdapterNameSlot, ShortSpansAreNeverOverrun)
{
    // Three bytes hold one whole unit, and the terminator takes it, so no character is left. A
    // single byte has no room for a unit and is just cleared.
    std::array<std::uint8_t, 3> small{};
    protocol::WriteNameSlot("abc", small);
    EXPECT_EQ(protocol::NameSlotText(small), "");
    std::array<std::uint8_t, 1> tiny{0x7F};
    protocol::WriteNameSlot("abc", tiny);
    EXPECT_EQ(tiny[0], 0);
    Slot from = SlotOf("abc");
    // Four bytes take the units of "ab" and no terminator. The copy cuts without adding one, and
    // NameSlotText ends at the end of the span.
    std::array<std::uint8_t, 4> to{};
    protocol::CopyNameSlot(to, from);
    EXPECT_EQ(protocol::NameSlotText(to), "ab");
}

TEST(AdapterNumerals, AreTheDecimalDigitsOfTheNameInOrder)
{
    EXPECT_EQ(protocol::AdapterNumerals("FennTav Adapter 1"), "1");
    // Digits from separate numbers run together, so 1 and 2 give "12". The result is text and
    // keeps a leading zero, as the last case shows.
    EXPECT_EQ(protocol::AdapterNumerals("Card 1 port 2"), "12");
    EXPECT_EQ(protocol::AdapterNumerals("FennTav"), "");
    EXPECT_EQ(protocol::AdapterNumerals("\xB9\xB2 0x1F"), "01") << "only ASCII digits count";
}

}  // namespace
}  // namespace tovik::test
