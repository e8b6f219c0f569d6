#pragma once
// The adapter name slot: a name in UTF-16LE, ended by a 16-bit zero, in kNameSlotSize bytes. The
// driver's registration fills eight of them and an open carries one back; the program shows a name
// as the low byte of each unit. And the adapter number: the decimal numerals of the name, which
// select the adapter's network card key in the registry.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tovik::protocol {

// The slot's text: the low byte of every 16-bit unit before the terminator (or the whole slot
// when it has none).
std::string NameSlotText(std::span<const std::uint8_t> slot);

// The slot cleared, then as many characters of name as fit before its terminator, one unit each.
void WriteNameSlot(std::string_view name, std::span<std::uint8_t> slot);

// Copies the units of from up to and including its terminator (all of it when it has none, as far
// as to reaches); the bytes of to after that are left as they were.
void CopyNameSlot(std::span<std::uint8_t> to, std::span<const std::uint8_t> from);

// The decimal numerals of an adapter name, in order ("Card 1 port 2" gives "12").
std::string AdapterNumerals(std::string_view name);

}  // namespace tovik::protocol
