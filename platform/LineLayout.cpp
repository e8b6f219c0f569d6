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

using layout_detail::CopyText;
using layout_detail::DigitCount;
using layout_detail::kMostFieldDigits;

// A fixed field's value: a text or character as it is, or a number with the count of characters
// it takes (its digits, with the zeros its conversion asks for).
struct FieldValue {
    std::string_view text;
    unsigned long number = 0;
    std::size_t size = 0;
    bool isNumber = false;
};

// False when the skeleton cannot take the value: it is absent, of another kind than the field,
// or a negative number.
bool ReadFieldValue(const FixedField& field, const LayoutArg& arg, FieldValue& value)
{
    if (field.type == 's') {
        value.text = arg.Text();
        value.size = value.text.size();
        return arg.GetKind() == LayoutArg::Kind::Text;
    }
    if (field.type == 'c') {
        value.isNumber = false;
        value.size = 1;
        return arg.GetKind() == LayoutArg::Kind::Character;
    }
    if (arg.GetKind() != LayoutArg::Kind::Number || arg.Number() < 0 || field.minDigits > kMostFieldDigits)
        return false;
    // %u and %X take the bits of an int, as printf does.
    value.number = field.type == 'd' ? static_cast<unsigned long>(arg.Number()) : static_cast<unsigned>(arg.Number());
    value.isNumber = true;
    // A precision of 0 shows the number 0 as no digits at all.
    const std::size_t digits = value.number == 0 && field.minDigits == 0 ? 0 : DigitCount(value.number, field.type);
    value.size = std::max<std::size_t>(digits, field.minDigits);
    return true;
}

// Appends the skeleton's literal text from from to to, then the value in its field: padded with
// blanks to the field's width, or wider when the value is. False when out has no room.
bool AppendField(LineBuffer& out, const char* skeleton, std::size_t from, const FixedField& field,
                 const FieldValue& value, const LayoutArg& arg)
{
    const std::size_t literal = field.offset - from;
    const std::size_t padding = field.width > value.size ? field.width - value.size : 0;
    char* place = out.Extend(literal + padding + value.size);
    if (place == nullptr)
        return false;
    // The skeleton and out both have kShortPiece characters to spare behind what is used.
    if (literal <= LineBuffer::kShortPiece)
        std::memcpy(place, skeleton + from, LineBuffer::kShortPiece);
    else
        std::memcpy(place, skeleton + from, literal);
    place += literal;
    if (!field.left) {
        Fill(place, kBlanks, padding);
        place += padding;
    }
    // Digits go straight into the line: read back in pieces they would wait for their stores.
    if (value.isNumber)
        layout_detail::WriteDigits(place + value.size, value.size, value.number, field.type);
    else if (field.type == 'c')
        *place = static_cast<char>(arg.Number());
    else
        CopyText(place, value.text);
    if (field.left)
        Fill(place + value.size, kBlanks, padding);
    return true;
}

}  // namespace

bool LayOutFixed(LineBuffer& out, const FixedLayoutView& format, std::initializer_list<LayoutArg> args)
{
    const std::size_t fields = format.fields.size();
    assert(fields + (format.hasTail ? 1 : 0) == args.size());
    if (fields + (format.hasTail ? 1 : 0) != args.size())
        return false;
    const std::size_t start = out.Size();
    const char* const skeleton = format.skeleton.data();
    const LayoutArg* arg = args.begin();
    std::size_t from = 0;  // where the skeleton's next literal text starts
    for (const FixedField& field : format.fields) {
        FieldValue value;
        const LayoutArg& fieldArg = *arg++;
        if (!ReadFieldValue(field, fieldArg, value) || !AppendField(out, skeleton, from, field, value, fieldArg)) {
            out.Truncate(start);
            return false;
        }
        from = field.offset + field.width;
    }
    const std::size_t rest = format.skeleton.size() - from;
    bool laidOut = rest <= LineBuffer::kShortPiece ? out.PutShort(skeleton + from, rest)
                                                   : out.Put(format.skeleton.substr(from));
    if (laidOut && format.hasTail) {
        const std::string_view text = arg->Text();
        char* place = arg->GetKind() == LayoutArg::Kind::Text ? out.Extend(text.size()) : nullptr;
        if (place != nullptr)
            CopyText(place, text);
        laidOut = place != nullptr && (format.tailLiteral.empty() || out.Put(format.tailLiteral));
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
