#pragma once
// Lays out lines and texts by their printf formats, as snprintf would, into a buffer that may
// refuse what does not fit (the extended listing's entry buffer), or onto a string (the frame
// decode's texts). A format is read once, while compiling (a LineFormat), because a listing of a
// million records lays out tens of millions of fields, and every frame the decoders read passes
// through several layouts. The arguments are typed values, so a text from the data is never a format and need not
// be terminated, and a field whose octets were missing from a frame can be passed as absent: it
// is then shown as blanks as wide as its conversion ("%.3d" three blanks, "%c" one, "%-4s" four).
// Handled: %d %u %X %c %s and %%, the flags '-' and '0', a width, a precision and the length 'l'.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace tovik::platform {

// Characters laid out so far, up to a limit.
class LineBuffer {
public:
    static constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

    // Short pieces are copied kShortPiece characters at a time (a few moves instead of a call);
    // the buffer keeps that much room behind its capacity for what they carry too far.
    static constexpr std::size_t kShortPiece = 16;

    explicit LineBuffer(std::size_t limit = kUnlimited);

    // Each returns false, and appends nothing, when the characters do not fit.
    bool Put(std::string_view text)
    {
        if (!Reserve(text.size()))
            return false;
        if (!text.empty())
            std::memcpy(m_data.get() + m_size, text.data(), text.size());
        m_size += text.size();
        return true;
    }
    bool Put(char c)
    {
        if (!Reserve(1))
            return false;
        m_data[m_size++] = c;
        return true;
    }
    bool Put(char c, std::size_t count)
    {
        if (!Reserve(count))
            return false;
        std::memset(m_data.get() + m_size, c, count);
        m_size += count;
        return true;
    }

    // Room for count more characters, to be filled by the caller; null when they do not fit.
    char* Extend(std::size_t count)
    {
        if (!Reserve(count))
            return nullptr;
        char* place = m_data.get() + m_size;
        m_size += count;
        return place;
    }

    // Appends size characters (at most kShortPiece) of text, which must have kShortPiece
    // characters that may be read.
    bool PutShort(const char* text, std::size_t size)
    {
        char* place = Extend(size);
        if (place == nullptr)
            return false;
        std::memcpy(place, text, kShortPiece);
        return true;
    }

    bool HasRoom(std::size_t count) const { return count <= m_limit - m_size; }
    std::size_t Size() const { return m_size; }
    std::string_view View() const { return {m_data.get(), m_size}; }
    // The characters from position on, to be written over by the caller (up to Size()).
    char* At(std::size_t position) { return m_data.get() + position; }
    void Clear() { m_size = 0; }
    void Truncate(std::size_t size) { m_size = size < m_size ? size : m_size; }

private:
    bool Reserve(std::size_t count) { return count <= m_capacity - m_size || Grow(count); }
    bool Grow(std::size_t count);

    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0;
    std::size_t m_limit;
};

struct FormatConversion {
    char type = 0;  // 'd', 'u', 'X', 'c' or 's'; 0 for a piece that is only literal text
    bool left = false;
    bool zero = false;
    bool hasPrecision = false;
    std::uint16_t width = 0;
    std::uint16_t precision = 0;
};

// Literal text, then (unless its type is 0) one conversion.
struct FormatPiece {
    std::uint16_t literalBegin = 0;
    std::uint16_t literalSize = 0;
    FormatConversion conversion;
};

// A field of a format's skeleton: where it goes and how it is written.
struct FixedField {
    std::uint16_t offset = 0;
    std::uint16_t width = 0;      // its blanks in the skeleton; a wider value widens the line
    std::uint16_t minDigits = 0;  // of a number: at least this many, filled with zeros
    bool left = false;            // a value narrower than the field goes to its left
    char type = 0;                // 'c', 's', 'd', 'u' or 'X'
};

// What a fixed format keeps: the line with blank fields, the fields, and whether a text of any
// length ends the line (the format's last conversion a plain "%s"), followed by tailLiteral. The
// skeleton may be read LineBuffer::kShortPiece characters past its end.
struct FixedLayoutView {
    std::string_view skeleton;
    std::span<const FixedField> fields;
    bool hasTail = false;
    std::string_view tailLiteral;
};

// A printf format, read while compiling; a format this file cannot lay out does not compile.
// When every conversion of a format is a number, a text without a precision or a plain %c, the
// format also keeps the line with its literal text in place and blanks for the fields (as wide as
// the conversion's width or precision; none for a plain "%d" or "%s"), so that laying out values
// that fit their fields is one copy with the fields written in. A value wider than its field (a
// 5-digit sequence number in "%4d", the source in a leading "%s") moves the rest of the line to the
// right, as printf would. A last plain "%s" is appended with the literal text behind it. Nearly
// every line of the listings is laid out so.
template <std::size_t Length>
class LineFormat {
public:
    consteval LineFormat(const char (&text)[Length])
    {
        for (std::size_t i = 0; i < Length; ++i)
            m_text[i] = text[i];
        Read();
        MakeSkeleton();
    }

    constexpr const char* Text() const { return m_text; }
    constexpr std::span<const FormatPiece> Pieces() const { return {m_pieces, m_pieceCount}; }
    constexpr std::size_t ConversionCount() const { return m_conversionCount; }

    constexpr bool IsFixed() const { return m_fixed; }
    constexpr std::string_view Skeleton() const { return {m_skeleton, m_skeletonSize}; }
    constexpr std::span<const FixedField> Fields() const { return {m_fields, m_fieldCount}; }
    constexpr bool HasTail() const { return m_hasTail; }
    constexpr FixedLayoutView Fixed() const
    {
        return {Skeleton(), Fields(), m_hasTail, std::string_view(m_tailLiteral, m_tailLiteralSize)};
    }

private:
    // Run only while compiling, from the constructor.
    static constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    constexpr std::uint16_t ReadCount(std::size_t& at) const
    {
        unsigned value = 0;
        while (IsDigit(m_text[at]))
            value = value * 10 + static_cast<unsigned>(m_text[at++] - '0');
        return static_cast<std::uint16_t>(value);
    }

    constexpr void Read()
    {
        std::size_t at = 0;
        const std::size_t end = Length - 1;
        while (at < end) {
            FormatPiece piece;
            piece.literalBegin = static_cast<std::uint16_t>(at);
            while (at < end && m_text[at] != '%')
                ++at;
            if (at < end && m_text[at + 1] == '%') {
                // "%%": the literal keeps one '%', and the next piece starts behind the pair.
                piece.literalSize = static_cast<std::uint16_t>(at + 1 - piece.literalBegin);
                m_pieces[m_pieceCount++] = piece;
                at += 2;
                continue;
            }
            piece.literalSize = static_cast<std::uint16_t>(at - piece.literalBegin);
            if (at < end) {
                ++at;
                ReadConversion(at, piece.conversion);
                ++m_conversionCount;
            }
            m_pieces[m_pieceCount++] = piece;
        }
    }

    constexpr void ReadConversion(std::size_t& at, FormatConversion& conversion) const
    {
        for (;; ++at) {
            if (m_text[at] == '-')
                conversion.left = true;
            else if (m_text[at] == '0')
                conversion.zero = true;
            else
                break;
        }
        conversion.width = ReadCount(at);
        if (m_text[at] == '.') {
            ++at;
            conversion.hasPrecision = true;
            conversion.precision = ReadCount(at);
        }
        if (m_text[at] == 'l')
            ++at;
        const char type = m_text[at++];
        if (type != 'd' && type != 'u' && type != 'X' && type != 'c' && type != 's')
            throw "conversion not handled by LineFormat";
        conversion.type = type;
    }

    // Whether a conversion can be a field of the skeleton: a %c without a width (one character),
    // a text without a precision, or a number.
    static constexpr bool HasField(const FormatConversion& conversion)
    {
        if (conversion.type == 'c')
            return conversion.width <= 1;
        if (conversion.type == 's')
            return !conversion.hasPrecision;
        return true;
    }

    // The blanks a conversion's field takes in the skeleton: its narrowest value's width.
    static constexpr std::size_t FieldWidth(const FormatConversion& conversion)
    {
        if (conversion.type == 'c')
            return 1;
        if (conversion.type == 's')
            return conversion.width;
        return conversion.width > conversion.precision ? conversion.width : conversion.precision;
    }

    // The digits a number shows at least: its precision, or with the '0' flag its width.
    static constexpr std::uint16_t MinDigits(const FormatConversion& conversion)
    {
        if (conversion.hasPrecision)
            return conversion.precision;
        return conversion.zero && !conversion.left ? conversion.width : 1;
    }

    constexpr void MakeSkeleton()
    {
        std::size_t size = 0;
        std::size_t field = 0;
        for (std::size_t p = 0; p < m_pieceCount; ++p) {
            const FormatPiece& piece = m_pieces[p];
            for (std::size_t i = 0; i < piece.literalSize; ++i) {
                if (size == kSkeletonCapacity)
                    return;
                m_skeleton[size++] = m_text[piece.literalBegin + i];
            }
            if (piece.conversion.type == 0)
                continue;
            if (IsTail(p)) {
                KeepTail(p);
                break;
            }
            const std::size_t width = FieldWidth(piece.conversion);
            if (!HasField(piece.conversion) || width > kSkeletonCapacity - size)
                return;
            m_fields[field++] = FixedField{static_cast<std::uint16_t>(size), static_cast<std::uint16_t>(width),
                                           MinDigits(piece.conversion), piece.conversion.left, piece.conversion.type};
            for (std::size_t i = 0; i < width; ++i)
                m_skeleton[size++] = ' ';
        }
        m_skeletonSize = size;
        m_fieldCount = field;
        m_fixed = true;
    }

    // Whether the conversion of piece p is a plain "%s" with only literal text behind it.
    constexpr bool IsTail(std::size_t p) const
    {
        const FormatConversion& conversion = m_pieces[p].conversion;
        if (conversion.type != 's' || conversion.width != 0 || conversion.hasPrecision)
            return false;
        for (std::size_t next = p + 1; next < m_pieceCount; ++next) {
            if (m_pieces[next].conversion.type != 0)
                return false;
        }
        return true;
    }

    constexpr void KeepTail(std::size_t p)
    {
        m_hasTail = true;
        for (std::size_t next = p + 1; next < m_pieceCount; ++next) {
            for (std::size_t i = 0; i < m_pieces[next].literalSize; ++i)
                m_tailLiteral[m_tailLiteralSize++] = m_text[m_pieces[next].literalBegin + i];
        }
    }

    static constexpr std::size_t kSkeletonCapacity = 2 * Length;

    // The literal pieces may be read LineBuffer::kShortPiece characters at a time.
    char m_text[Length + LineBuffer::kShortPiece] = {};
    FormatPiece m_pieces[Length] = {};
    std::size_t m_pieceCount = 0;
    std::size_t m_conversionCount = 0;
    bool m_fixed = false;
    char m_skeleton[kSkeletonCapacity + LineBuffer::kShortPiece] = {};
    std::size_t m_skeletonSize = 0;
    FixedField m_fields[Length] = {};
    std::size_t m_fieldCount = 0;
    bool m_hasTail = false;
    char m_tailLiteral[Length] = {};
    std::size_t m_tailLiteralSize = 0;
};

class LayoutArg {
public:
    enum class Kind : std::uint8_t { Number, Character, Text, Absent };

    // Implicit, so that a layout call reads like the printf call it stands for.
    LayoutArg(long value) : m_kind(Kind::Number), m_number(value) {}
    LayoutArg(int value) : LayoutArg(static_cast<long>(value)) {}
    LayoutArg(unsigned value) : LayoutArg(static_cast<long>(value)) {}
    LayoutArg(char value) : m_kind(Kind::Character), m_number(value) {}
    LayoutArg(std::string_view text) : m_kind(Kind::Text), m_text(text) {}
    LayoutArg(const char* text) : LayoutArg(std::string_view(text)) {}

    static LayoutArg Absent() { return LayoutArg(); }
    // A number that is -1 when its octets were missing (as the frame decode keeps them).
    static LayoutArg NumberOrAbsent(long value) { return value < 0 ? Absent() : LayoutArg(value); }
    // A character that is 0 when its octet was missing.
    static LayoutArg CharacterOrAbsent(char value) { return value == 0 ? Absent() : LayoutArg(value); }

    Kind GetKind() const { return m_kind; }
    long Number() const { return m_number; }
    std::string_view Text() const { return m_text; }

private:
    LayoutArg() : m_kind(Kind::Absent) {}

    Kind m_kind;
    long m_number = 0;
    std::string_view m_text;
};

// Appends the pieces of a format laid out with args. Returns false when the line does not fit in
// out; out then holds what it held before.
bool LayOutPieces(LineBuffer& out, const char* text, std::span<const FormatPiece> pieces,
                  std::initializer_list<LayoutArg> args);

// Lays out a fixed format from its skeleton. False, with nothing written, when a value is absent
// or a negative number, or the line does not fit: the pieces then lay it out as printf would (or
// find that it does not fit).
bool LayOutFixed(LineBuffer& out, const FixedLayoutView& format, std::initializer_list<LayoutArg> args);

template <std::size_t Length>
bool LayOut(LineBuffer& out, const LineFormat<Length>& format, std::initializer_list<LayoutArg> args)
{
    if (format.IsFixed() && LayOutFixed(out, format.Fixed(), args))
        return true;
    return LayOutPieces(out, format.Text(), format.Pieces(), args);
}

namespace layout_detail {

constexpr std::size_t kMostFieldDigits = 24;

// Copies size characters (at most LineBuffer::kShortPiece) from text that may be read only that
// far, in two overlapping moves instead of a call.
inline void CopyShort(char* to, const char* from, std::size_t size)
{
    if (size >= 8) {
        std::memcpy(to, from, 8);
        std::memcpy(to + size - 8, from + size - 8, 8);
    } else if (size >= 4) {
        std::memcpy(to, from, 4);
        std::memcpy(to + size - 4, from + size - 4, 4);
    } else if (size >= 2) {
        std::memcpy(to, from, 2);
        std::memcpy(to + size - 2, from + size - 2, 2);
    } else if (size == 1) {
        *to = *from;
    }
}

inline void CopyText(char* to, std::string_view text)
{
    if (text.size() <= LineBuffer::kShortPiece)
        CopyShort(to, text.data(), text.size());
    else
        std::memcpy(to, text.data(), text.size());
}

// The digits of a number in a conversion of type ('d', 'u' or 'X').
inline std::size_t DigitCount(unsigned long value, char type)
{
    constexpr unsigned long kDecimal = 10;
    std::size_t count = 1;
    if (type == 'X') {
        for (; value >= 16; value >>= 4)
            ++count;
    } else {
        for (; value >= kDecimal; value /= kDecimal)
            ++count;
    }
    return count;
}

// Writes the size characters of a number that end at end: its digits, zeros before them.
inline void WriteDigits(char* end, std::size_t size, unsigned long number, char type)
{
    constexpr unsigned long kDecimal = 10;
    char* const first = end - size;
    if (type == 'X') {
        constexpr char kHex[] = "0123456789ABCDEF";
        for (; number != 0 && end != first; number >>= 4)
            *--end = kHex[number & 0xF];
    } else {
        for (; number != 0 && end != first; number /= kDecimal)
            *--end = static_cast<char>('0' + number % kDecimal);
    }
    while (end != first)
        *--end = '0';
}

// The numbers 0 to 99 as two characters: blank-filled ("%2d") and zero-filled ("%02d").
struct TwoDigitTable {
    char blankFilled[100][2] = {};
    char zeroFilled[100][2] = {};
    constexpr TwoDigitTable()
    {
        for (int i = 0; i < 100; ++i) {
            zeroFilled[i][0] = static_cast<char>('0' + i / 10);
            zeroFilled[i][1] = static_cast<char>('0' + i % 10);
            blankFilled[i][0] = i < 10 ? ' ' : zeroFilled[i][0];
            blankFilled[i][1] = zeroFilled[i][1];
        }
    }
};
inline constexpr TwoDigitTable kTwoDigits;

template <typename T>
constexpr bool kIsLayoutNumber = std::is_integral_v<T> && !std::is_same_v<T, char> && !std::is_same_v<T, bool>;

// A field's value as it is written: a number's bits, a text, a character, and its size.
struct PlannedValue {
    unsigned long number = 0;
    std::string_view text;
    char character = 0;
    std::size_t size = 0;
};

// Reads the value of field index of Format; false when the skeleton cannot take it (a negative
// number), as LayOutFixed decides.
template <const auto& Format, std::size_t Index, typename T>
bool ReadPlanned(const T& value, PlannedValue& planned)
{
    constexpr FixedField field = Format.Fields()[Index];
    if constexpr (field.type == 's') {
        static_assert(std::is_convertible_v<const T&, std::string_view>, "a %s field takes a text");
        planned.text = std::string_view(value);
        planned.size = planned.text.size();
        return true;
    } else if constexpr (field.type == 'c') {
        static_assert(std::is_same_v<T, char>, "a %c field takes a char");
        planned.character = value;
        planned.size = 1;
        return true;
    } else {
        static_assert(kIsLayoutNumber<T>, "a number field takes an integer");
        static_assert(field.minDigits <= kMostFieldDigits);
        // As the value would be passed to printf: a long, and for %u and %X the bits of an int.
        const long number = static_cast<long>(value);
        if (number < 0)
            return false;
        planned.number = field.type == 'd' ? static_cast<unsigned long>(number) : static_cast<unsigned>(number);
        // A precision of 0 shows the number 0 as no digits at all.
        const std::size_t digits =
            planned.number == 0 && field.minDigits == 0 ? 0 : DigitCount(planned.number, field.type);
        planned.size = digits > field.minDigits ? digits : field.minDigits;
        return true;
    }
}

// Where the skeleton's literal text before field index starts: behind the field before it.
template <const auto& Format, std::size_t Index>
constexpr std::size_t LiteralStart()
{
    if constexpr (Index == 0) {
        return 0;
    } else {
        constexpr FixedField before = Format.Fields()[Index - 1];
        return std::size_t{before.offset} + before.width;
    }
}

// A decimal field of at least two characters, right-aligned, with one or two digits at least,
// takes a number below 100 as two characters from a table at its end (the skeleton's blanks stay
// before them). False when the field or the number is not such.
template <FixedField Field>
bool ShortDecimal(char* place, unsigned long number)
{
    if constexpr (Field.type != 'X' && !Field.left && Field.width >= 2 && Field.minDigits >= 1 &&
                  Field.minDigits <= 2) {
        if (number < 100) {
            const auto& table = Field.minDigits == 2 ? kTwoDigits.zeroFilled : kTwoDigits.blankFilled;
            std::memcpy(place + Field.width - 2, table[number], 2);
            return true;
        }
    }
    return false;
}

// Writes the skeleton's literal text before field index and the field at place, and moves place
// behind them. The literal and the field's blanks are one copy of a size known while compiling.
template <const auto& Format, std::size_t Index>
void WritePlanned(char*& place, const PlannedValue& value)
{
    constexpr FixedField field = Format.Fields()[Index];
    constexpr std::size_t from = LiteralStart<Format, Index>();
    constexpr std::size_t literal = field.offset - from;
    std::memcpy(place, Format.Skeleton().data() + from, literal + field.width);
    place += literal;
    const std::size_t padding = field.width > value.size ? field.width - value.size : 0;
    char* const at = field.left ? place : place + padding;
    if constexpr (field.type == 's')
        CopyText(at, value.text);
    else if constexpr (field.type == 'c')
        *at = value.character;
    else if (!ShortDecimal<field>(place, value.number))
        WriteDigits(at + value.size, value.size, value.number, field.type);
    place += padding + value.size;
}

template <const auto& Format, std::size_t... Index, typename... Values>
bool LayOutPlanned(LineBuffer& out, std::index_sequence<Index...>, const Values&... values)
{
    constexpr FixedLayoutView format = Format.Fixed();
    constexpr std::size_t fieldCount = sizeof...(Index);
    const std::tuple<const Values&...> args(values...);
    [[maybe_unused]] std::array<PlannedValue, fieldCount + 1> planned{};
    if (!(ReadPlanned<Format, Index>(std::get<Index>(args), planned[Index]) && ...))
        return false;
    std::size_t size = format.skeleton.size();
    ((size += planned[Index].size > format.fields[Index].width ? planned[Index].size - format.fields[Index].width : 0),
     ...);
    std::string_view tail;
    if constexpr (format.hasTail) {
        using Tail = std::tuple_element_t<fieldCount, std::tuple<Values...>>;
        static_assert(std::is_convertible_v<const Tail&, std::string_view>, "a last %s takes a text");
        tail = std::string_view(std::get<fieldCount>(args));
        size += tail.size() + format.tailLiteral.size();
    }
    char* place = out.Extend(size);
    if (place == nullptr)
        return false;
    (WritePlanned<Format, Index>(place, planned[Index]), ...);
    constexpr std::size_t from = LiteralStart<Format, fieldCount>();
    std::memcpy(place, format.skeleton.data() + from, format.skeleton.size() - from);
    place += format.skeleton.size() - from;
    if constexpr (format.hasTail) {
        CopyText(place, tail);
        std::memcpy(place + tail.size(), format.tailLiteral.data(), format.tailLiteral.size());
    }
    return true;
}

}  // namespace layout_detail

// Lays out a fixed format as LayOut does, with a plan made while compiling: each field's place,
// width and kind are known, so the literal text before a field and the field's blanks are one
// copy of a known size, and a value is written without looking at its kind. The values are typed
// (an integer for a number, a char for %c, a text for %s), which the compiler checks against the
// format, and none is absent. A negative number goes the general way; false when the line does
// not fit, with out as it was.
template <const auto& Format, typename... Values>
bool LayOutPlanned(LineBuffer& out, const Values&... values)
{
    static_assert(Format.IsFixed(), "only a fixed format has a plan");
    constexpr std::size_t fieldCount = Format.Fields().size();
    static_assert(sizeof...(Values) == fieldCount + (Format.HasTail() ? 1 : 0), "one value per conversion");
    if (layout_detail::LayOutPlanned<Format>(out, std::make_index_sequence<fieldCount>{}, values...))
        return true;
    return LayOutPieces(out, Format.Text(), Format.Pieces(), {LayoutArg(values)...});
}

// An unlimited buffer of the calling thread, emptied, for laying out onto a string.
LineBuffer& EmptyScratchLine();

// Appends format laid out with args to text, which grows as it needs.
template <std::size_t Length>
void AppendLayout(std::string& text, const LineFormat<Length>& format, std::initializer_list<LayoutArg> args)
{
    LineBuffer& line = EmptyScratchLine();
    LayOut(line, format, args);  // an unlimited buffer refuses nothing
    text.append(line.View());
}

// The line of format laid out with args.
template <std::size_t Length>
std::string LayOutText(const LineFormat<Length>& format, std::initializer_list<LayoutArg> args)
{
    std::string text;
    AppendLayout(text, format, args);
    return text;
}

}  // namespace tovik::platform
