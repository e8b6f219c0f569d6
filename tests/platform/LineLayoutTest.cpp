/*
 * Checks that lines laid out through a LineFormat have the same characters as printf would give,
 * mostly by passing the same format text and values to FormatText and comparing. There are three
 * ways to lay out a line: LayOut with a list of arguments, LayOutFixed with the skeleton of a
 * fixed format, and LayOutPlanned with the format as a template argument. Lay, LayFixed and
 * Planned wrap one each, using a new unlimited LineBuffer and returning its text. Two rules go
 * beyond printf: an absent argument becomes blanks, and a line that does not fit is refused
 * without touching the buffer.
 */
#include "platform/LineLayout.h"

#include "platform/TextFormat.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <iterator>
#include <string>

namespace tovik::platform {
namespace {

template <std::size_t Length>
std::string Lay(const LineFormat<Length>& format, std::initializer_list<LayoutArg> args)
{
    LineBuffer out;
    EXPECT_TRUE(LayOut(out, format, args));
    // The text is copied because the buffer ends with this call.
    return std::string(out.View());
}

// The listings' own formats and the printf rules they rely on, against snprintf (FormatText).
TEST(LineLayoutTest, LaysOutNumbersAsPrintfDoes)
{
    constexpr LineFormat kPrefix(" %4d     %2d:%2d:%2d   %1d   %2d   ");
    EXPECT_EQ(Lay(kPrefix, {7, 14, 3, 9, 0, 1}), FormatText(" %4d     %2d:%2d:%2d   %1d   %2d   ", 7, 14, 3, 9, 0, 1));
    // 65535 has five digits for a field of four and 255 three for a field of two. A width is only
    // a minimum, so such numbers push the rest along and lose no digit.
    EXPECT_EQ(Lay(kPrefix, {65535, 255, 0, 59, 7, 127}),
              FormatText(" %4d     %2d:%2d:%2d   %1d   %2d   ", 65535, 255, 0, 59, 7, 127));

    constexpr LineFormat kZeroFilled("%03d %02d:%02d:%02d.%02d %01d %03d ");
    EXPECT_EQ(Lay(kZeroFilled, {5, 9, 5, 7, 0, 0, 1}),
              FormatText("%03d %02d:%02d:%02d.%02d %01d %03d ", 5, 9, 5, 7, 0, 0, 1));
    EXPECT_EQ(Lay(kZeroFilled, {999, 255, 255, 255, 255, 255, 255}),
              FormatText("%03d %02d:%02d:%02d.%02d %01d %03d ", 999, 255, 255, 255, 255, 255, 255));

    constexpr LineFormat kPrecision("%.2d-%.3d %.5u %.5ld|%.0d|%.0d|%5.3d|%-5.3d|");
    // A precision is the least number of digits: 3 under %.2d is "03" and 4660 under %.5u is
    // "04660". Zero under %.0d prints nothing at all, while 12 prints in full. Width then pads
    // around the digits, so 7 is two blanks and "007" under %5.3d, and the reverse under %-5.3d.
    EXPECT_EQ(Lay(kPrecision, {3, 64, 4660, 100000L - 1, 0, 12, 7, 7}),
              FormatText("%.2d-%.3d %.5u %.5ld|%.0d|%.0d|%5.3d|%-5.3d|", 3, 64, 4660U, 99999L, 0, 12, 7, 7));

    constexpr LineFormat kHex("%04X %02X %X %08X");
    EXPECT_EQ(Lay(kHex, {0x1C, 0xA1, 0xBEEF, 255}), FormatText("%04X %02X %X %08X", 0x1C, 0xA1, 0xBEEF, 255));

    constexpr LineFormat kSigned("%d|%5d|%-5d|%05d|%.3d");
    // The sign counts towards a width but not towards a precision: -42 under %05d is "-0042", five
    // characters, while -7 under %.3d is "-007", four.
    EXPECT_EQ(Lay(kSigned, {-12, -3, -3, -42, -7}), FormatText("%d|%5d|%-5d|%05d|%.3d", -12, -3, -3, -42, -7));
}

// Formats whose fields all have one width are laid out from their skeleton; a value that does not
// have that width goes the general way, with the same result.
TEST(LineLayoutTest, FixedWidthFormatsGiveWhatPrintfGivesForEveryValue)
{
    constexpr LineFormat kDump("    %04X: %02X %02X %02X  %c%c%c|%.3d|%.5u|%03d|%01d\n");
    // IsFixed is known while compiling, so a change that takes this format off the skeleton breaks
    // the build and does not just slow the line down.
    static_assert(kDump.IsFixed());
    EXPECT_EQ(Lay(kDump, {0x10, 0x00, 0x7F, 0xFF, 'a', '.', ' ', 7, 4660, 42, 3}),
              FormatText("    %04X: %02X %02X %02X  %c%c%c|%.3d|%.5u|%03d|%01d\n", 0x10, 0x00, 0x7F, 0xFF, 'a', '.',
                         ' ', 7, 4660U, 42, 3));
    // 0x12345 and 0x1FF are one digit too long for their fields. -5 under %03d is "-05", which has
    // the right width but still needs its sign placed before the zero.
    EXPECT_EQ(Lay(kDump, {0x12345, 0x1FF, 0, 0xABC, 'z', 'y', 'x', 1234, 123456, -5, 255}),
              FormatText("    %04X: %02X %02X %02X  %c%c%c|%.3d|%.5u|%03d|%01d\n", 0x12345, 0x1FF, 0, 0xABC, 'z', 'y',
                         'x', 1234, 123456U, -5, 255));
    // printf has no absent argument, so the expected text is written out. The first field gives
    // four blanks behind the four literal ones, and %.3d gives three.
    EXPECT_EQ(Lay(kDump, {LayoutArg::Absent(), 1, 2, 3, 'a', LayoutArg::Absent(), 'c', LayoutArg::Absent(), 5, 6, 7}),
              "        : 01 02 03  a c|   |00005|006|7\n");

    constexpr LineFormat kPadded(" %4d|%-4d|%2d:%2d|%-3d|%5.3d|%-5.3d|%5.0d|%3X|");
    static_assert(kPadded.IsFixed());
    EXPECT_EQ(Lay(kPadded, {7, 7, 9, 59, 5, 42, 42, 0, 0xA}),
              FormatText(" %4d|%-4d|%2d:%2d|%-3d|%5.3d|%-5.3d|%5.0d|%3X|", 7, 7, 9, 59, 5, 42, 42, 0, 0xA));
    EXPECT_EQ(Lay(kPadded, {12345, 65535, 255, 100, 1234, 123456, 7, 3, 0xFFFF}),
              FormatText(" %4d|%-4d|%2d:%2d|%-3d|%5.3d|%-5.3d|%5.0d|%3X|", 12345, 65535, 255, 100, 1234, 123456, 7, 3,
                         0xFFFF));
    // A negative number can still fit its field, as -1 does under %4d, or outgrow its precision:
    // -5 under %5.3d is a blank and "-005".
    EXPECT_EQ(Lay(kPadded, {-1, -12, 0, -3, -4, -5, -6, -7, 0}),
              FormatText(" %4d|%-4d|%2d:%2d|%-3d|%5.3d|%-5.3d|%5.0d|%3X|", -1, -12, 0, -3, -4, -5, -6, -7, 0));

    // A field without a width, such as %s or %d, still counts as fixed, as does a format without
    // fields. A text cut by a precision and a character padded to a width do not.
    static_assert(LineFormat("%2s|%02X").IsFixed());
    static_assert(LineFormat("%s|%02X").IsFixed());
    static_assert(!LineFormat("%.2s|").IsFixed());
    static_assert(!LineFormat("%3c|").IsFixed());
    static_assert(LineFormat("%d").IsFixed());
    static_assert(LineFormat("%.0d").IsFixed());
    static_assert(LineFormat("no fields at all").IsFixed());
}

// The same, through the skeleton alone: it must take the values, not hand them to the pieces.
template <std::size_t Length>
std::string LayFixed(const LineFormat<Length>& format, std::initializer_list<LayoutArg> args)
{
    LineBuffer out;
    EXPECT_TRUE(LayOutFixed(out, format.Fixed(), args));
    return std::string(out.View());
}

// The text listing's prefix for every sequence number a record can carry: from 10000 on the
// number is wider than its field and moves the rest of the line.
TEST(LineLayoutTest, TheListingPrefixGivesWhatPrintfGivesForEverySequenceNumber)
{
    constexpr LineFormat kPrefix(" %4d     %2d:%2d:%2d   %1d   %2d   ");
    static_assert(kPrefix.IsFixed());
    LineBuffer out;
    for (int sequence = 0; sequence <= 0xFFFF; ++sequence) {
        const int hour = sequence % 24;
        const int line = sequence % 256;  // a line octet of 100 or more widens its field too
        // Layouts append, so without this the view would also hold the lines before.
        out.Clear();
        // An ASSERT stops at the first wrong line; an EXPECT could report tens of thousands.
        ASSERT_TRUE(LayOutFixed(out, kPrefix.Fixed(), {sequence, hour, 59, 7, 3, line}));
        ASSERT_EQ(out.View(), FormatText(" %4d     %2d:%2d:%2d   %1d   %2d   ", sequence, hour, 59, 7, 3, line))
            << sequence;
    }
}

// Fields that a value widens, anywhere in the line, one after another, and a leading plain %s.
TEST(LineLayoutTest, ValuesWiderThanTheirFieldsMoveTheRestOfTheLine)
{
    constexpr LineFormat kAddress("DCH %s %.2d-%.3d-%c ");
    static_assert(kAddress.IsFixed());
    for (std::string_view source : {"", "T", "TE", "NTX"}) {
        for (int tei : {0, 64, 127, 1000, 123456}) {
            // A string_view need not end in a zero byte, so printf gets its length as a precision,
            // which must be an int.
            EXPECT_EQ(LayFixed(kAddress, {source, 63, tei, 'C'}),
                      FormatText("DCH %.*s %.2d-%.3d-%c ", static_cast<int>(source.size()), source.data(), 63, tei, 'C'));
        }
    }
    constexpr LineFormat kMixed("%s%s|%-3d|%3d|%d|%.0d|%-2s|%04X|%u|%c");
    static_assert(kMixed.IsFixed());
    for (int value : {0, 7, 99, 1234, 99999, 2147483647}) {
        SCOPED_TRACE(value);
        // The lengths for the six values are 0, 0, 1, 2, 4 and 1, so with 99999 the text is also
        // wider than its %-2s field.
        const std::string text(static_cast<std::size_t>(value % 7), 'x');
        EXPECT_EQ(LayFixed(kMixed, {std::string_view(text), "ab", value, value, value, value, std::string_view(text), value, value, 'q'}),
                  FormatText("%s%s|%-3d|%3d|%d|%.0d|%-2s|%04X|%u|%c", text.c_str(), "ab", value, value, value, value,
                             text.c_str(), static_cast<unsigned>(value), static_cast<unsigned>(value), 'q'));
    }
    // A widened line that does not fit leaves the buffer as it was.
    LineBuffer limited(10);
    ASSERT_TRUE(limited.Put("ab"));
    // Two of the ten characters are taken, which leaves eight for a line of sixteen.
    EXPECT_FALSE(LayOut(limited, kAddress, {"TE", 0, 64, 'C'}));  // "DCH TE 00-064-C " is 16
    EXPECT_EQ(limited.View(), "ab");
}

TEST(LineLayoutTest, LaysOutTextsAndCharactersAsPrintfDoes)
{
    constexpr LineFormat kColumns("%2s      %-8s  %-4s %2s   %3s  %3s  %6s  %s\n");
    EXPECT_EQ(Lay(kColumns, {"TE", "00-064-C", "I", "0", "000", "001", "O00005", "SETUP"}),
              FormatText("%2s      %-8s  %-4s %2s   %3s  %3s  %6s  %s\n", "TE", "00-064-C", "I", "0", "000", "001",
                     "O00005", "SETUP"));
    EXPECT_EQ(Lay(kColumns, {"", "", "", "", "", "", "", ""}),
              FormatText("%2s      %-8s  %-4s %2s   %3s  %3s  %6s  %s\n", "", "", "", "", "", "", "", ""));
    // Wider than the field: nothing is cut.
    EXPECT_EQ(Lay(kColumns, {"TEN", "00-064-C-X", "SABME", "", "", "", "", "x"}),
              FormatText("%2s      %-8s  %-4s %2s   %3s  %3s  %6s  %s\n", "TEN", "00-064-C-X", "SABME", "", "", "", "",
                     "x"));

    static_assert(kColumns.IsFixed());
    // The absent %2s and six literal blanks make the first 8. "x" is filled up to eight with 7 and
    // followed by 2 literal ones, which makes 9, and the same count gives the 5 and the 21.
    EXPECT_EQ(Lay(kColumns, {LayoutArg::Absent(), "x", "y", "z", "", "", "", "tail"}),
              std::string(8, ' ') + "x" + std::string(9, ' ') + "y" + std::string(5, ' ') + "z" + std::string(21, ' ') +
                  "tail\n");

    constexpr LineFormat kTail("%-3s|%s|100%%|\n");
    static_assert(kTail.IsFixed());
    EXPECT_EQ(Lay(kTail, {"ab", "any length at all"}), FormatText("%-3s|%s|100%%|\n", "ab", "any length at all"));
    EXPECT_EQ(Lay(kTail, {"abcd", ""}), FormatText("%-3s|%s|100%%|\n", "abcd", ""));

    constexpr LineFormat kCharacters("%c|%3c|%-3c|%.2s|%5.1s|%%|100%%");
    // Unlike a width, a precision on a text cuts it: "abc" becomes "ab" under %.2s, and "xyz"
    // becomes four blanks and "x" under %5.1s.
    EXPECT_EQ(Lay(kCharacters, {'D', 'C', 'R', "abc", "xyz"}), FormatText("%c|%3c|%-3c|%.2s|%5.1s|%%|100%%", 'D', 'C', 'R',
                                                                      "abc", "xyz"));
}

// The ends of each range, and the printf rules that only such values show.
TEST(LineLayoutTest, ExtremeNumbersReadAsPrintfLaysThemOut)
{
    constexpr LineFormat kSigned("[%d|%5d|%-5d|%05d|%.3d|%8.3d|%-8.3d|%3.5d|%.0d]");
    constexpr LineFormat kUnsigned("[%u|%X|%02X|%.5u|%-4X]");
    constexpr LineFormat kLong("[%ld|%.5ld|%ld]");
    // INT_MIN is the hard one, as its magnitude does not fit in an int and cannot be had by plain
    // negation there.
    for (int value : {0, 1, -1, 7, -7, 99, 100, 12345, -12345, INT_MAX, INT_MIN}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(Lay(kSigned, {value, value, value, value, value, value, value, value, value}),
                  FormatText("[%d|%5d|%-5d|%05d|%.3d|%8.3d|%-8.3d|%3.5d|%.0d]", value, value, value, value, value, value,
                             value, value, value));
        // %u and %X show the bits of an int, as printf does.
        const auto bits = static_cast<unsigned>(value);
        EXPECT_EQ(Lay(kUnsigned, {value, value, value, value, value}),
                  FormatText("[%u|%X|%02X|%.5u|%-4X]", bits, bits, bits, bits, bits));
        // The products and shifts leave the range of an int, so an argument narrowed on its way
        // would show. The shift by 32 needs a long wider than that.
        EXPECT_EQ(Lay(kLong, {long{value} * 3, long{value}, long{value} << 32}),
                  FormatText("[%ld|%.5ld|%ld]", long{value} * 3, long{value}, long{value} << 32));
    }
    constexpr LineFormat kLongEnds("%ld %ld");
    EXPECT_EQ(Lay(kLongEnds, {LONG_MIN, LONG_MAX}), FormatText("%ld %ld", LONG_MIN, LONG_MAX));

    // A precision overrides the '0' flag (printf's rule, which the compiler warns about).
    constexpr LineFormat kZeroAndPrecision("%08.3d|%06.0d");
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
    // With the '0' flag ignored, 7 is five blanks and "007", and zero under a precision of 0 is
    // six blanks with no digit.
    EXPECT_EQ(Lay(kZeroAndPrecision, {7, 0}), FormatText("%08.3d|%06.0d", 7, 0));
#pragma GCC diagnostic pop
}

// The same through a plan made while compiling, which the listings use for their hot lines.
template <const auto& Format, typename... Values>
std::string Planned(const Values&... values)
{
    LineBuffer out;
    // Format is bound as a reference template argument, which needs an object of static storage.
    // That is why the planned formats stand at namespace scope, while the other tests keep theirs
    // local.
    EXPECT_TRUE(LayOutPlanned<Format>(out, values...));
    return std::string(out.View());
}

constexpr LineFormat kListingEntry(
    " %4d     %2d:%2d:%2d   %1d   %2d   %-8s%2s      %-8s  %-4s %2s   %3s  %3s  %6s  %s\n");

// The text listing's entry for every sequence number a record can carry, every octet value of its
// other header fields and texts of every length class, each wider than its field somewhere.
TEST(LineLayoutTest, APlannedEntryGivesWhatPrintfGivesForEverySequenceNumber)
{
    static constexpr const char* kTexts[] = {"", "I", "TE", "RNR", "SABME", "0", "63-127-C", "D00005", "00-064-C-X",
                                      "CONNECT ACKNOWLEDGE", "UNKNOWN PROTOCOL DISCRIMINATOR 0x42"};
    constexpr std::size_t kTextCount = std::size(kTexts);
    LineBuffer out;
    for (unsigned value = 0; value <= 0xFFFF; ++value) {
        const auto sequence = static_cast<std::uint16_t>(value);
        // The salts are all odd, so over any 2048 consecutive values the product takes each
        // remainder modulo 2048 once. After the shift by 3 every field therefore meets all 256
        // octets, in a different order for each salt.
        const auto octet = [value](unsigned salt) { return static_cast<std::uint8_t>((value * salt) >> 3); };
        // The texts change every seven values, and neighbouring fields are three entries apart.
        // With eleven texts the nine fields of a line all differ: for value 14 the first takes
        // entry 2, "TE", and the second entry 5, "0".
        const auto text = [value](std::size_t field) { return kTexts[(value / 7 + field * 3) % kTextCount]; };
        out.Clear();
        ASSERT_TRUE(LayOutPlanned<kListingEntry>(out, sequence, octet(1), octet(3), octet(5), octet(7), octet(11),
                                                 text(0), text(1), text(2), text(3), text(4), text(5), text(6), text(7),
                                                 text(8)));
        ASSERT_EQ(out.View(), FormatText(" %4d     %2d:%2d:%2d   %1d   %2d   %-8s%2s      %-8s  %-4s %2s   %3s  %3s  %6s  %s\n",
                                         sequence, octet(1), octet(3), octet(5), octet(7), octet(11), text(0), text(1),
                                         text(2), text(3), text(4), text(5), text(6), text(7), text(8)))
            << value;
    }
}

constexpr LineFormat kPlannedNumbers("[%d|%5d|%-5d|%05d|%.3d|%8.3d|%-8.3d|%3.5d|%.0d|%2d]");
constexpr LineFormat kPlannedUnsigned("[%u|%X|%02X|%.5u|%-4X|%04X]");
constexpr LineFormat kPlannedMixed("%s%s|%-3d|%3d|%d|%.0d|%-2s|%04X|%u|%c|%s|100%%|\n");
constexpr LineFormat kPlannedLiteral("no fields at all, 100%%");

// Every kind of field and the ends of each range; a negative number goes the general way.
TEST(LineLayoutTest, APlannedLayoutGivesWhatPrintfGives)
{
    // 9 and 10, 99 and 100, 999 and 1000, 99999 and 100000 stand on both sides of a change in the
    // number of digits, where a field starts to be filled or widened.
    for (long value : {0L, 1L, 7L, 9L, 10L, 99L, 100L, 999L, 1000L, 12345L, 99999L, 100000L, long{INT_MAX}, -1L, -7L,
                       -12345L, long{INT_MIN}}) {
        SCOPED_TRACE(value);
        const int number = static_cast<int>(value);
        EXPECT_EQ(Planned<kPlannedNumbers>(number, number, number, number, number, number, number, number, number, number),
                  FormatText("[%d|%5d|%-5d|%05d|%.3d|%8.3d|%-8.3d|%3.5d|%.0d|%2d]", number, number, number, number,
                             number, number, number, number, number, number));
        const auto bits = static_cast<unsigned>(number);
        EXPECT_EQ(Planned<kPlannedUnsigned>(number, number, number, number, number, number),
                  FormatText("[%u|%X|%02X|%.5u|%-4X|%04X]", bits, bits, bits, bits, bits, bits));
        // The same fields once more with unsigned arguments: the text must not depend on the
        // argument's type, so -1 reads as FFFFFFFF under %X either way.
        EXPECT_EQ(Planned<kPlannedUnsigned>(bits, bits, bits, bits, bits, bits),
                  FormatText("[%u|%X|%02X|%.5u|%-4X|%04X]", bits, bits, bits, bits, bits, bits));
        // The mask keeps the length within 0 to 31 for negative values too, where a remainder
        // could be negative: -1 gives 31 characters.
        const std::string text(static_cast<std::size_t>(value & 0x1F), 'x');
        const char c = static_cast<char>('a' + (value & 0xF));
        EXPECT_EQ(Planned<kPlannedMixed>(text.c_str(), "ab", number, number, number, number, text.c_str(), number,
                                         number, c, text.c_str()),
                  FormatText("%s%s|%-3d|%3d|%d|%.0d|%-2s|%04X|%u|%c|%s|100%%|\n", text.c_str(), "ab", number, number,
                             number, number, text.c_str(), bits, bits, c, text.c_str()));
    }
    // A format without fields takes no values, and its %% still becomes a single percent sign.
    EXPECT_EQ(Planned<kPlannedLiteral>(), "no fields at all, 100%");
}

constexpr LineFormat kPlannedSmallNumbers("%1d|%2d|%02d|%.2d|%4.2d|%-2d|%3d|%.1d|%01d|%2.1d|%.0d|%2.0d|%02X|%2u|%-4.2d");

// Small numbers, which some fields take from a table, for every value up to past the table's end.
TEST(LineLayoutTest, APlannedLayoutGivesWhatPrintfGivesForEverySmallNumber)
{
    // The range crosses from one digit to two, three and four, so each width and precision in the
    // format is met by numbers below, at and above it.
    for (int v = 0; v < 1100; ++v) {
        const auto u = static_cast<unsigned>(v);
        ASSERT_EQ(Planned<kPlannedSmallNumbers>(v, v, v, v, v, v, v, v, v, v, v, v, v, u, v),
                  FormatText("%1d|%2d|%02d|%.2d|%4.2d|%-2d|%3d|%.1d|%01d|%2.1d|%.0d|%2.0d|%02X|%2u|%-4.2d", v, v, v, v, v,
                             v, v, v, v, v, v, v, u, u, v))
            << v;
    }
}

TEST(LineLayoutTest, APlannedLineThatDoesNotFitLeavesTheBufferAsItWas)
{
    LineBuffer out(16);
    ASSERT_TRUE(out.Put("ab"));
    // Only 14 of the 16 characters are free here.
    EXPECT_FALSE(LayOutPlanned<kPlannedUnsigned>(out, 1, 2, 3, 4, 5, 6));  // "[1|2|03|00004|5   |0006]" is 24
    EXPECT_EQ(out.View(), "ab");
    EXPECT_FALSE(LayOutPlanned<kPlannedUnsigned>(out, -1, 2, 3, 4, 5, 6));  // the general way refuses too
    EXPECT_EQ(out.View(), "ab");
    // Room for exactly the line and nothing more: a check that asked for a spare character, such
    // as for a terminating zero, would refuse it.
    LineBuffer exact(24);
    EXPECT_TRUE(LayOutPlanned<kPlannedUnsigned>(exact, 1, 2, 3, 4, 5, 6));
    EXPECT_EQ(exact.View(), "[1|2|03|00004|5   |0006]");
}

TEST(LineLayoutTest, TextsAreNeverFormats)
{
    constexpr LineFormat kMessage("[%s]");
    // Percent signs in an argument are plain characters. Were the text read as a format, %d, %s
    // and %n would look for arguments that do not exist.
    EXPECT_EQ(Lay(kMessage, {"100% %d %s %n"}), "[100% %d %s %n]");
    // A text need not be terminated: exactly its characters are laid out.
    const std::string_view part = std::string_view("SETUPXYZ").substr(0, 5);
    // Reading on to the literal's terminating zero would give "SETUPXYZ".
    EXPECT_EQ(Lay(kMessage, {part}), "[SETUP]");
}

TEST(LineLayoutTest, AbsentFieldsAreBlanksAsWideAsTheirConversion)
{
    constexpr LineFormat kAddress("DCH %s %.2d-%.3d-%c ");
    EXPECT_EQ(Lay(kAddress, {"TE", 0, LayoutArg::Absent(), 'C'}), "DCH TE 00-   -C ");
    EXPECT_EQ(Lay(kAddress, {"NT", LayoutArg::Absent(), LayoutArg::Absent(), LayoutArg::Absent()}), "DCH NT   -   -  ");

    constexpr LineFormat kFields("|%-4s|%c|%.5u|%02X|%6s|%d|");
    // The blanks follow the least width or precision of each conversion: four for %-4s, five for
    // %.5u, two for %02X, and one for %c and for a bare %d.
    EXPECT_EQ(Lay(kFields, {LayoutArg::Absent(), LayoutArg::Absent(), LayoutArg::Absent(), LayoutArg::Absent(),
                            LayoutArg::Absent(), LayoutArg::Absent()}),
              "|    | |     |  |      | |");

    // CharacterOrAbsent takes 0 as absent, but NumberOrAbsent takes -1 so and keeps 0 as a real
    // number, which shows as "00". An empty text under %6s looks just like an absent one.
    EXPECT_EQ(Lay(kFields, {"I", LayoutArg::CharacterOrAbsent(0), LayoutArg::NumberOrAbsent(-1), LayoutArg::NumberOrAbsent(0),
                            "", LayoutArg::NumberOrAbsent(12)}),
              "|I   | |     |00|      |12|");
}

TEST(LineLayoutTest, ALineThatDoesNotFitLeavesTheBufferAsItWas)
{
    constexpr LineFormat kFixed("%04X:%02X\n");
    LineBuffer fixed(8);
    EXPECT_TRUE(LayOut(fixed, kFixed, {0xAB, 0x1}));  // "00AB:01\n": all 8
    EXPECT_FALSE(LayOut(fixed, kFixed, {0, 0}));
    EXPECT_EQ(fixed.View(), "00AB:01\n");

    constexpr LineFormat kLine("%s-%04X\n");
    LineBuffer out(12);
    ASSERT_TRUE(out.Put("abc"));
    EXPECT_TRUE(LayOut(out, kLine, {"de", 0x1F}));  // "abcde-001F\n": 11 of 12
    EXPECT_EQ(out.View(), "abcde-001F\n");
    EXPECT_FALSE(LayOut(out, kLine, {"", 0}));        // "-0000\n" needs 6 more
    EXPECT_EQ(out.View(), "abcde-001F\n");
    // One place of the twelve is left; this takes it, and after that even a single character is
    // refused by both forms of Put.
    EXPECT_TRUE(out.Put('x'));
    EXPECT_FALSE(out.Put('y'));
    EXPECT_FALSE(out.Put(' ', 1));
    EXPECT_EQ(out.View(), "abcde-001F\nx");
}

TEST(LineLayoutTest, AnUnlimitedBufferGrowsPastItsFirstStorage)
{
    constexpr LineFormat kText("%s|%-300s|");
    const std::string longText(1000, 'a');
    LineBuffer out;
    ASSERT_TRUE(LayOut(out, kText, {std::string_view(longText), "b"}));
    // The result has 1302 characters: the long text, two bars and a field of 300 in which "b" is
    // followed by 299 blanks. What was written before the buffer grew must still be there.
    EXPECT_EQ(out.View(), longText + "|b" + std::string(299, ' ') + "|");
}

}  // namespace
}  // namespace tovik::platform
