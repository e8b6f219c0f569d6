/*
 * Converts adapter names between 8-bit text and slots of 16-bit units, copies slots unit by unit
 * and extracts the digits of a name.
 */
#include "protocol/AdapterName.h"

#include "platform/ByteOrder.h"

#include <algorithm>

namespace tovik::protocol {
namespace {

constexpr std::size_t kUnitSize = 2;

}  // namespace

std::string NameSlotText(std::span<const std::uint8_t> slot)
{
    std::string text;
    for (std::size_t i = 0; i + 1 < slot.size(); i += kUnitSize) {
        if (slot[i] == 0 && slot[i + 1] == 0)
            break;
        text.push_back(static_cast<char>(slot[i]));
    }
    return text;
}

void WriteNameSlot(std::string_view name, std::span<std::uint8_t> slot)
{
    std::fill(slot.begin(), slot.end(), std::uint8_t{0});
    if (slot.size() < kUnitSize)
        return;
    // One unit is kept back for the terminator, so a 16-byte slot takes at most 7 characters. The
    // size check above keeps the subtraction from wrapping.
    const std::size_t units = std::min(name.size(), slot.size() / kUnitSize - 1);
    for (std::size_t i = 0; i < units; ++i)
        WriteLe16(slot.data() + kUnitSize * i, static_cast<std::uint8_t>(name[i]));
}

void CopyNameSlot(std::span<std::uint8_t> to, std::span<const std::uint8_t> from)
{
    const std::size_t size = std::min(to.size(), from.size());
    for (std::size_t i = 0; i + 1 < size; i += kUnitSize) {
        to[i] = from[i];
        to[i + 1] = from[i + 1];
        // Tested after the copy, so that the terminator itself is carried over.
        if (from[i] == 0 && from[i + 1] == 0)
            return;
    }
}

std::string AdapterNumerals(std::string_view name)
{
    std::string numerals;
    for (char c : name)
        if (c >= '0' && c <= '9')
            numerals.push_back(c);
    return numerals;
}

}  // namespace tovik::protocol
