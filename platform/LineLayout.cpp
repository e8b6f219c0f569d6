#include "platform/LineLayout.h"

#include "platform/ByteText.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace tovik::platform {
namespace {

constexpr unsigned kDecimal = 10;
constexpr unsigned kHexadecimal = 16;
constexpr std::size_t kFirstCapacity = 256;

bool IsIntegerConversion(char type)
{
    return type == 'd' || type == 'u' || type == 'X';
}

// The field that an absent value leaves: as many blanks as the narrowest value would take.
std::size_t AbsentWidth(const FormatConversion& conversion)
{
    std::size_t width = conversion.width;
    if (IsIntegerConversion(conversion.type)) {
        const std::size_t digits = conversion.hasPrecision ? conversion.precision : 1;
        width = std::max(width, digits);
    }
    if (conversion.type == 'c')
        width = std::max<std::size_t>(width, 1);
    return width;
}

constexpr char kBlanks[LineBuffer::kShortPiece + 1] = "                ";
constexpr char kZeros[LineBuffer::kShortPiece + 1] = "0000000000000000";

// Fills count characters at place with the character of pattern; a short fill may write up to
// kShortPiece characters, which the buffer has room for behind anything it extended.
void Fill(char* place, const char* pattern, std::size_t count)
{
    if (count <= LineBuffer::kShortPiece)
        std::memcpy(place, pattern, LineBuffer::kShortPiece);
    else
        std::memset(place, pattern[0], count);
}

bool PutPadded(LineBuffer& out, std::string_view body, const FormatConversion& conversion)
{
    const std::size_t padding = conversion.width > body.size() ? conversion.width - body.size() : 0;
    char* place = out.Extend(padding + body.size());
    if (place == nullptr)
        return false;
    if (!conversion.left) {
        Fill(place, kBlanks, padding);
        place += padding;
    }
    if (!body.empty())
        std::memcpy(place, body.data(), body.size());
    if (conversion.left)
        Fill(place + body.size(), kBlanks, padding);
    return true;
}

// Writes the digits of magnitude backwards, ending at end; returns where they start.
template <unsigned Base>
char* PutDigitsBackwards(unsigned long magnitude, char* end)
{
    do {
        *--end = kHexDigits[magnitude % Base];  // its first ten are the decimal digits
        magnitude /= Base;
    } while (magnitude != 0);
    return end;
}

bool PutInteger(LineBuffer& out, long value, const FormatConversion& conversion)
{
    const bool isSigned = conversion.type == 'd';
    const bool negative = isSigned && value < 0;
    // %u and %X take the bits of an int, as printf does; %d negates in unsigned arithmetic so that
    // the smallest long has a magnitude too.
    const unsigned long magnitude = negative   ? 0UL - static_cast<unsigned long>(value)
                                    : isSigned ? static_cast<unsigned long>(value)
                                               : static_cast<unsigned>(value);
    // The digits end kShortPiece characters before the end, so that they can be copied as a
    // short piece.
    std::array<char, 24 + LineBuffer::kShortPiece> digits;
    char* const digitsEnd = digits.data() + digits.size() - LineBuffer::kShortPiece;
    const char* first = digitsEnd;
    // A precision of 0 shows the number 0 as no digits at all.
    if (magnitude != 0 || !conversion.hasPrecision || conversion.precision != 0) {
        first = conversion.type == 'X' ? PutDigitsBackwards<kHexadecimal>(magnitude, digitsEnd)
                                       : PutDigitsBackwards<kDecimal>(magnitude, digitsEnd);
    }
    const auto count = static_cast<std::size_t>(digitsEnd - first);
    const std::size_t precisionZeros = conversion.precision > count ? conversion.precision - count : 0;
    const std::size_t body = (negative ? 1 : 0) + precisionZeros + count;
    const std::size_t padding = conversion.width > body ? conversion.width - body : 0;
    char* place = out.Extend(padding + body);
    if (place == nullptr)
        return false;
    // The '0' flag fills the width with zeros, unless a precision or '-' is given.
    const bool zeroFill = conversion.zero && !conversion.left && !conversion.hasPrecision;
    if (!conversion.left && !zeroFill) {
        Fill(place, kBlanks, padding);
        place += padding;
    }
    if (negative)
        *place++ = '-';
    if (zeroFill) {
        Fill(place, kZeros, padding);
        place += padding;
    }
    Fill(place, kZeros, precisionZeros);
    place += precisionZeros;
    if (count <= LineBuffer::kShortPiece)
        std::memcpy(place, first, LineBuffer::kShortPiece);
    else
        std::memcpy(place, first, count);
    if (conversion.left)
        Fill(place + count, kBlanks, padding);
    return true;
}

bool PutShortField(LineBuffer& out, const FormatConversion& conversion, const LayoutArg& arg, bool& fits)
{
    constexpr long kByteLimit = 0x100;
    constexpr std::size_t kByteWidth = 2;
    if (conversion.type == 'c' && conversion.width <= 1 && arg.GetKind() == LayoutArg::Kind::Character) {
        fits = out.Put(static_cast<char>(arg.Number()));
        return true;
    }
    if (conversion.type == 'X' && conversion.zero && conversion.width == kByteWidth && !conversion.hasPrecision &&
        arg.GetKind() == LayoutArg::Kind::Number && arg.Number() >= 0 && arg.Number() < kByteLimit) {
        char* place = out.Extend(kByteWidth);
        fits = place != nullptr;
        if (fits) {
            PutHexByte(place, static_cast<std::uint8_t>(arg.Number()));
        }
        return true;
    }
    return false;
}

bool PutConversion(LineBuffer& out, const FormatConversion& conversion, const LayoutArg& arg)
{
    using Kind = LayoutArg::Kind;
    if (bool fits = false; PutShortField(out, conversion, arg, fits))
        return fits;
    if (arg.GetKind() == Kind::Absent)
        return out.Put(' ', AbsentWidth(conversion));
    switch (conversion.type) {
    case 'c': {
        assert(arg.GetKind() == Kind::Character);
        const char c = static_cast<char>(arg.Number());
        return PutPadded(out, std::string_view(&c, 1), conversion);
    }
    case 's': {
        assert(arg.GetKind() == Kind::Text);
        std::string_view text = arg.Text();
        if (conversion.hasPrecision && conversion.precision < text.size())
            text = text.substr(0, conversion.precision);
        return PutPadded(out, text, conversion);
    }
    default:
        assert(arg.GetKind() == Kind::Number);
        return PutInteger(out, arg.Number(), conversion);
    }
}

bool PutLiteral(LineBuffer& out, const char* text, std::size_t size)
{
    // A format's text may be read a short piece at a time (LineFormat).
    if (size <= LineBuffer::kShortPiece)
        return out.PutShort(text, size);
    return out.Put(std::string_view(text, size));
}

}  // namespace

LineBuffer::LineBuffer(std::size_t limit) : m_limit(limit)
{
    // Never without storage, so that Extend(0) has a place to point at.
    Grow(limit != kUnlimited ? limit : kFirstCapacity);
}

LineBuffer& EmptyScratchLine()
{
    thread_local LineBuffer line;
    line.Clear();
    return line;
}

bool LineBuffer::Grow(std::size_t count)
{
    if (!HasRoom(count))
        return false;
    std::size_t capacity = std::max({m_capacity * 2, m_size + count, kFirstCapacity});
    capacity = std::min(capacity, m_limit);
    auto data = std::make_unique_for_overwrite<char[]>(capacity + kShortPiece);
    if (m_size != 0)
        std::memcpy(data.get(), m_data.get(), m_size);
    m_data = std::move(data);
    m_capacity = capacity;
    return true;
}

namespace {

// Writes the value of a fixed field at place, where the field is blank; false when it is absent
// or does not fit the field (then the general way lays it out).
bool WriteFixedValue(char* place, const FixedField& field, const LayoutArg& arg)
{
    if (field.type == 'c') {
        *place = static_cast<char>(arg.Number());
        return arg.GetKind() == LayoutArg::Kind::Character;
    }
    if (field.type == 's') {
        const std::string_view text = arg.Text();
        if (arg.GetKind() != LayoutArg::Kind::Text || text.size() > field.width)
            return false;
        if (!text.empty())
            std::memcpy(place + (field.left ? 0 : field.width - text.size()), text.data(), text.size());
        return true;
    }
    if (arg.GetKind() != LayoutArg::Kind::Number || arg.Number() < 0)
        return false;
    auto value = static_cast<unsigned long>(arg.Number());
    // The digits go from the right end of their place backwards; a number that goes to the left of
    // its field is moved there afterwards.
    std::array<char, 24> spare;
    char* const end = field.left ? spare.data() + spare.size() : place + field.width;
    char* first = end;
    const char* const limit = end - field.width;
    if (value != 0 || field.minDigits != 0) {
        if (field.type == 'X') {
            do {
                *--first = HexDigit(value);
                value >>= 4;
            } while (value != 0 && first != limit);
        } else {
            do {
                *--first = static_cast<char>('0' + value % kDecimal);
                value /= kDecimal;
            } while (value != 0 && first != limit);
        }
    }
    if (value != 0)
        return false;
    const auto count = static_cast<std::size_t>(end - first);
    if (field.minDigits > field.width)
        return false;
    for (std::size_t zeros = field.minDigits > count ? field.minDigits - count : 0; zeros > 0; --zeros)
        *--first = '0';
    if (field.left)
        std::memcpy(place, first, static_cast<std::size_t>(end - first));
    return true;
}

}  // namespace

bool LayOutFixed(LineBuffer& out, const FixedLayoutView& format, std::initializer_list<LayoutArg> args)
{
    const std::size_t fields = format.fields.size();
    assert(fields + (format.hasTail ? 1 : 0) == args.size());
    const std::size_t start = out.Size();
    char* line = fields + (format.hasTail ? 1 : 0) == args.size() ? out.Extend(format.skeleton.size()) : nullptr;
    if (line == nullptr)
        return false;
    std::memcpy(line, format.skeleton.data(), format.skeleton.size());
    const LayoutArg* arg = args.begin();
    bool laidOut = true;
    for (const FixedField& field : format.fields) {
        if (!WriteFixedValue(line + field.offset, field, *arg++)) {
            laidOut = false;
            break;
        }
    }
    if (laidOut && format.hasTail) {
        laidOut = arg->GetKind() == LayoutArg::Kind::Text && out.Put(arg->Text()) &&
                  (format.tailLiteral.empty() || out.Put(format.tailLiteral));
    }
    if (!laidOut)
        out.Truncate(start);
    return laidOut;
}

bool LayOutPieces(LineBuffer& out, const char* text, std::span<const FormatPiece> pieces,
                  std::initializer_list<LayoutArg> args)
{
    const std::size_t start = out.Size();
    const LayoutArg* arg = args.begin();
    for (const FormatPiece& piece : pieces) {
        bool fits = PutLiteral(out, text + piece.literalBegin, piece.literalSize);
        if (fits && piece.conversion.type != 0) {
            assert(arg != args.end());
            fits = arg != args.end() && PutConversion(out, piece.conversion, *arg++);
        }
        if (!fits) {
            out.Truncate(start);
            return false;
        }
    }
    assert(arg == args.end());
    return true;
}

}  // namespace tovik::platform
