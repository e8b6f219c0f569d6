#pragma once
// Bytes as text: hexadecimal digits, and the characters a dump shows beside the bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tovik::platform {

inline constexpr char kHexDigits[] = "0123456789ABCDEF";
inline constexpr char kLowerHexDigits[] = "0123456789abcdef";
inline constexpr char kUnprintableDumpCharacter = '.';

// The upper-case digit of the low four bits of value.
constexpr char HexDigit(unsigned long value)
{
    constexpr unsigned long kNibbleMask = 0xF;
    return kHexDigits[value & kNibbleMask];
}

// Writes the low digits of value as that many upper-case hexadecimal digits: what "%0<digits>X"
// lays out for a value that fits them.
constexpr void PutHexDigits(char* out, unsigned long value, std::size_t digits)
{
    constexpr unsigned kBitsPerDigit = 4;
    for (std::size_t i = digits; i > 0; --i, value >>= kBitsPerDigit)
        out[i - 1] = HexDigit(value);
}

// Writes byte as two upper-case hexadecimal digits ("%02X").
constexpr void PutHexByte(char* out, std::uint8_t byte)
{
    PutHexDigits(out, byte, 2);
}

// A byte that stands for itself in a text: a printable ASCII character, the blank included.
constexpr bool IsPrintable(std::uint8_t byte)
{
    constexpr std::uint8_t kFirstPrintable = 0x20;
    constexpr std::uint8_t kLastPrintable = 0x7E;
    return byte >= kFirstPrintable && byte <= kLastPrintable;
}

// What a dump shows for a byte beside its digits: the byte itself when it is printable, else '.'.
constexpr char DumpCharacter(std::uint8_t byte)
{
    return IsPrintable(byte) ? static_cast<char>(byte) : kUnprintableDumpCharacter;
}

// A control octet that a terminal would act on (move the cursor, rewrite the screen, end a line):
// 0x00-0x1F and 0x7F, except the line feed and the tab that lay out a listing's lines.
constexpr bool IsTerminalControl(std::uint8_t byte)
{
    constexpr std::uint8_t kFirstPrintable = 0x20;
    constexpr std::uint8_t kDelete = 0x7F;
    return (byte < kFirstPrintable && byte != '\n' && byte != '\t') || byte == kDelete;
}

// Appends text with every terminal control octet shown visibly in caret notation: ESC as "^[",
// CR as "^M", DEL as "^?".
inline void AppendVisibleControlOctets(std::string& out, std::string_view text)
{
    constexpr std::uint8_t kCaretOffset = 0x40;
    for (char c : text) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (!IsTerminalControl(byte)) {
            out += c;
            continue;
        }
        out += '^';
        out += static_cast<char>(static_cast<std::uint8_t>(byte ^ kCaretOffset));
    }
}

inline std::string VisibleControlOctets(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    AppendVisibleControlOctets(out, text);
    return out;
}

}  // namespace tovik::platform
