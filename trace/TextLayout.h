#pragma once
// Lays out the decode's texts by their printf formats, as snprintf would, without its cost: every
// frame passes through several layouts, and snprintf alone would take longer than the rest of the
// decode. Only the conversions that the decode's formats use are handled here (%d %u %X %c %s and
// %%, with the flags '-' and '0', a width, a precision and the length 'l'); any other format is
// handed to AppendFormatV. The decode tests hold both against each other.

#include "platform/TextFormat.h"

#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstring>
#include <string>

namespace tovik::trace {
namespace text_layout {

struct Conversion {
    bool left = false;
    bool zero = false;
    int width = 0;
    int precision = -1;   // none
    bool isLong = false;
    char type = 0;
};

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

inline int ReadNumber(const char*& p)
{
    constexpr int kBase = 10;
    constexpr int kLimit = 1000;   // far beyond any layout of the decode
    int value = 0;
    while (IsDigit(*p) && value < kLimit)
        value = value * kBase + (*p++ - '0');
    return value;
}

// Reads the conversion after its '%'; false for one that is not handled here.
inline bool ReadConversion(const char*& p, Conversion& conversion)
{
    for (;; ++p) {
        if (*p == '-')
            conversion.left = true;
        else if (*p == '0')
            conversion.zero = true;
        else
            break;
    }
    conversion.width = ReadNumber(p);
    if (*p == '.') {
        ++p;
        conversion.precision = ReadNumber(p);
    }
    if (*p == 'l') {
        conversion.isLong = true;
        ++p;
    }
    conversion.type = *p;
    switch (conversion.type) {
    case 'd': case 'u': case 'X': case 'c': case 's':
        ++p;
        return true;
    default:
        return false;
    }
}

// A fixed buffer that refuses what does not fit.
class Buffer {
public:
    bool Put(char c)
    {
        if (m_size == m_chars.size())
            return false;
        m_chars[m_size++] = c;
        return true;
    }
    bool Put(char c, int count)
    {
        for (int i = 0; i < count; ++i)
            if (!Put(c))
                return false;
        return true;
    }
    bool Put(const char* text, std::size_t size)
    {
        if (size > m_chars.size() - m_size)
            return false;
        std::memcpy(m_chars.data() + m_size, text, size);
        m_size += size;
        return true;
    }
    const char* Data() const { return m_chars.data(); }
    std::size_t Size() const { return m_size; }

private:
    std::array<char, 256> m_chars;
    std::size_t m_size = 0;
};

enum class Base { Decimal, Hexadecimal };

// The digits of magnitude, least significant first. Each base has its own loop so that the
// divisions are by constants (a division by a variable costs more than the rest of a layout).
inline int ReverseDigits(unsigned long magnitude, Base base, std::array<char, 24>& digits)
{
    static constexpr char kHexDigits[] = "0123456789ABCDEF";
    constexpr unsigned long kDecimal = 10;
    constexpr unsigned kHexShift = 4;
    constexpr unsigned long kHexMask = 0x0F;
    std::size_t count = 0;
    if (base == Base::Hexadecimal) {
        do {
            digits[count++] = kHexDigits[magnitude & kHexMask];
            magnitude >>= kHexShift;
        } while (magnitude != 0);
    } else {
        do {
            digits[count++] = static_cast<char>('0' + magnitude % kDecimal);
            magnitude /= kDecimal;
        } while (magnitude != 0);
    }
    return static_cast<int>(count);
}

inline bool PutInteger(Buffer& buffer, unsigned long magnitude, bool negative, Base base,
                       const Conversion& conversion)
{
    std::array<char, 24> digits;
    // A precision of 0 shows no digit for 0.
    const int count = magnitude != 0 || conversion.precision != 0 ? ReverseDigits(magnitude, base, digits) : 0;
    const int precisionZeros = conversion.precision > count ? conversion.precision - count : 0;
    const int body = (negative ? 1 : 0) + precisionZeros + count;
    const int padding = conversion.width > body ? conversion.width - body : 0;
    // The '0' flag fills the width with zeros, unless a precision or '-' is given.
    const bool zeroFill = conversion.zero && !conversion.left && conversion.precision < 0;
    bool fits = conversion.left || zeroFill || buffer.Put(' ', padding);
    fits = fits && (!negative || buffer.Put('-'));
    fits = fits && (!zeroFill || buffer.Put('0', padding));
    fits = fits && buffer.Put('0', precisionZeros);
    for (int i = count; fits && i > 0; --i)
        fits = buffer.Put(digits[static_cast<std::size_t>(i - 1)]);
    return fits && (!conversion.left || buffer.Put(' ', padding));
}

inline bool PutText(Buffer& buffer, const char* text, std::size_t size, const Conversion& conversion)
{
    const int padding = conversion.width > static_cast<int>(size) ? conversion.width - static_cast<int>(size) : 0;
    return (conversion.left || buffer.Put(' ', padding)) && buffer.Put(text, size) &&
           (!conversion.left || buffer.Put(' ', padding));
}

inline bool PutSigned(Buffer& buffer, long value, const Conversion& conversion)
{
    const bool negative = value < 0;
    // Negated in unsigned arithmetic, so that the smallest long has a magnitude too.
    const unsigned long magnitude = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    return PutInteger(buffer, magnitude, negative, Base::Decimal, conversion);
}

inline bool PutConversion(Buffer& buffer, const Conversion& conversion, va_list& args)
{
    switch (conversion.type) {
    case 'd':
        return PutSigned(buffer, conversion.isLong ? va_arg(args, long) : va_arg(args, int), conversion);
    case 'u':
    case 'X': {
        const unsigned long value = conversion.isLong ? va_arg(args, unsigned long) : va_arg(args, unsigned);
        return PutInteger(buffer, value, false, conversion.type == 'u' ? Base::Decimal : Base::Hexadecimal, conversion);
    }
    case 'c': {
        const char c = static_cast<char>(va_arg(args, int));
        return PutText(buffer, &c, 1, Conversion{conversion.left, false, conversion.width, -1, false, 's'});
    }
    case 's': {
        const char* text = va_arg(args, const char*);
        if (text == nullptr)
            return false;
        const std::size_t size = conversion.precision < 0
                                     ? std::strlen(text)
                                     : strnlen(text, static_cast<std::size_t>(conversion.precision));
        return PutText(buffer, text, size, conversion);
    }
    default:
        return false;
    }
}

// Lays out format into buffer; false when it holds something not handled here or does not fit.
inline bool LayOut(Buffer& buffer, const char* format, va_list& args)
{
    for (const char* p = format; *p != '\0';) {
        if (*p != '%') {
            if (!buffer.Put(*p++))
                return false;
            continue;
        }
        ++p;
        if (*p == '%') {
            if (!buffer.Put(*p++))
                return false;
            continue;
        }
        Conversion conversion;
        if (!ReadConversion(p, conversion) || !PutConversion(buffer, conversion, args))
            return false;
    }
    return true;
}

}  // namespace text_layout

inline void AppendLayoutV(std::string& out, const char* format, va_list args) TOVIK_PRINTF(2, 0);
inline void AppendLayoutV(std::string& out, const char* format, va_list args)
{
    // A copy of its own, so that args is still whole for AppendFormatV.
    va_list work;
    va_copy(work, args);
    text_layout::Buffer buffer;
    const bool laidOut = text_layout::LayOut(buffer, format, work);
    va_end(work);
    if (laidOut)
        out.append(buffer.Data(), buffer.Size());
    else
        AppendFormatV(out, format, args);
}

// Appends format laid out with the arguments, exactly as snprintf would lay it out.
inline void AppendLayout(std::string& out, const char* format, ...) TOVIK_PRINTF(2, 3);
inline void AppendLayout(std::string& out, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AppendLayoutV(out, format, args);
    va_end(args);
}

}  // namespace tovik::trace
