/*
 * Holds the line layout engine against printf's rules. Numbers, texts and characters are laid out
 * once by LayOut and once by FormatText with the same format, and the two results must be equal.
 * Where printf has no counterpart, as for absent fields, unterminated texts and a buffer with a
 * limit, the expected text is written out. Each format stands twice, as a LineFormat and as a
 * literal, and the two must be changed together.
 */
#include "tracefile/LineLayout.h"

#include "platform/TextFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace tovik::tracefile {
namespace {

// Uses a buffer without a limit, so a failed layout here is not a matter of space. The result is
// copied into a string because the view refers to the local buffer, which ends with the call.
template <std::size_t Length>
std::string Lay(const LineFormat<Length>& format, std::initializer_list<LayoutArg> args)
{
    LineBuffer out;
    EXPECT_TRUE(LayOut(out, format, args));
    return std::string(out.View());
}

// The listings' own formats and the printf rules they rely on, against snprintf (FormatText).
TEST(LineLayoutTest, LaysOutNumbersAsPrintfDoes)
{
    constexpr LineFormat kPrefix(" %4d     %2d:%2d:%2d   %1d   %2d   ");
    EXPECT_EQ(Lay(kPrefix, {7, 14, 3, 9, 0, 1}), FormatText(" %4d     %2d:%2d:%2d   %1d   %2d   ", 7, 14, 3, 9, 0, 1));
    // Widths are minimums: 65535 takes five places in %4d and 255 three in %2d, and the rest of
    // the line moves right.
    EXPECT_EQ(Lay(kPrefix, {65535, 255, 0, 59, 7, 127}),
              FormatText(" %4d     %2d:%2d:%2d   %1d   %2d   ", 65535, 255, 0, 59, 7, 127));

    constexpr LineFormat kZeroFilled("%03d %02d:%02d:%02d.%02d %01d %03d ");
    EXPECT_EQ(Lay(kZeroFilled, {5, 9, 5, 7, 0, 0, 1}),
              FormatText("%03d %02d:%02d:%02d.%02d %01d %03d ", 5, 9, 5, 7, 0, 0, 1));
    EXPECT_EQ(Lay(kZeroFilled, {999, 255, 255, 255, 255, 255, 255}),
              FormatText("%03d %02d:%02d:%02d.%02d %01d %03d ", 999, 255, 255, 255, 255, 255, 255));

    // Precision sets the least number of digits, width the least number of characters: 7 gives "
    // 007" with %5.3d and "007  " with %-5.3d. With %.0d a zero prints nothing, while 12 stays
    // "12".
    constexpr LineFormat kPrecision("%.2d-%.3d %.5u %.5ld|%.0d|%.0d|%5.3d|%-5.3d|");
    EXPECT_EQ(Lay(kPrecision, {3, 64, 4660, 100000L - 1, 0, 12, 7, 7}),
              FormatText("%.2d-%.3d %.5u %.5ld|%.0d|%.0d|%5.3d|%-5.3d|", 3, 64, 4660U, 99999L, 0, 12, 7, 7));

    constexpr LineFormat kHex("%04X %02X %X %08X");
    EXPECT_EQ(Lay(kHex, {0x1C, 0xA1, 0xBEEF, 255}), FormatText("%04X %02X %X %08X", 0x1C, 0xA1, 0xBEEF, 255));

    // The sign counts towards the width but not towards the precision: -42 in %05d is "-0042",
    // while -7 in %.3d is "-007".
    constexpr LineFormat kSigned("%d|%5d|%-5d|%05d|%.3d");
    EXPECT_EQ(Lay(kSigned, {-12, -3, -3, -42, -7}), FormatText("%d|%5d|%-5d|%05d|%.3d", -12, -3, -3, -42, -7));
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

    // A precision cuts a text, unlike a width: "abc" in %.2s gives "ab", and "xyz" in %5.1s gives
    // four blanks and "x". The two %% take no argument, so five arguments serve the whole format.
    constexpr LineFormat kCharacters("%c|%3c|%-3c|%.2s|%5.1s|%%|100%%");
    EXPECT_EQ(Lay(kCharacters, {'D', 'C', 'R', "abc", "xyz"}), FormatText("%c|%3c|%-3c|%.2s|%5.1s|%%|100%%", 'D', 'C', 'R',
                                                                      "abc", "xyz"));
}

TEST(LineLayoutTest, TextsAreNeverFormats)
{
    constexpr LineFormat kMessage("[%s]");
    // The percent signs come from the argument and must pass through unread; no further arguments
    // exist for them to consume.
    EXPECT_EQ(Lay(kMessage, {"100% %d %s %n"}), "[100% %d %s %n]");
    // A text need not be terminated: exactly its characters are laid out.
    const std::string_view part = std::string_view("SETUPXYZ").substr(0, 5);
    // The characters "XYZ" follow the view in memory, so a layout that looked for a terminator
    // would give "[SETUPXYZ]".
    EXPECT_EQ(Lay(kMessage, {part}), "[SETUP]");
}

TEST(LineLayoutTest, AbsentFieldsAreBlanksAsWideAsTheirConversion)
{
    // An absent field keeps the columns after it in place: its blanks number the larger of width
    // and precision, so 3 for %.3d and 1 for %c. The literal dashes of the format still appear.
    constexpr LineFormat kAddress("DCH %s %.2d-%.3d-%c ");
    EXPECT_EQ(Lay(kAddress, {"TE", 0, LayoutArg::Absent(), 'C'}), "DCH TE 00-   -C ");
    EXPECT_EQ(Lay(kAddress, {"NT", LayoutArg::Absent(), LayoutArg::Absent(), LayoutArg::Absent()}), "DCH NT   -   -  ");

    // The blanks are 4, 1, 5, 2, 6 and 1 wide; a conversion with neither width nor precision still
    // takes one.
    constexpr LineFormat kFields("|%-4s|%c|%.5u|%02X|%6s|%d|");
    EXPECT_EQ(Lay(kFields, {LayoutArg::Absent(), LayoutArg::Absent(), LayoutArg::Absent(), LayoutArg::Absent(),
                            LayoutArg::Absent(), LayoutArg::Absent()}),
              "|    | |     |  |      | |");

    // Character 0 and number -1 stand for an absent field, but number 0 is a value and prints as
    // "00".
    EXPECT_EQ(Lay(kFields, {"I", LayoutArg::CharacterOrAbsent(0), LayoutArg::NumberOrAbsent(-1), LayoutArg::NumberOrAbsent(0),
                            "", LayoutArg::NumberOrAbsent(12)}),
              "|I   | |     |00|      |12|");
}

TEST(LineLayoutTest, ALineThatDoesNotFitLeavesTheBufferAsItWas)
{
    constexpr LineFormat kLine("%s-%04X\n");
    // The limit of 12 counts all text in the buffer, including the "abc" put there before the
    // first layout.
    LineBuffer out(12);
    ASSERT_TRUE(out.Put("abc"));
    EXPECT_TRUE(LayOut(out, kLine, {"de", 0x1F}));  // "abcde-001F\n": 11 of 12
    EXPECT_EQ(out.View(), "abcde-001F\n");
    EXPECT_FALSE(LayOut(out, kLine, {"", 0}));        // "-0000\n" needs 6 more
    EXPECT_EQ(out.View(), "abcde-001F\n");
    // Eleven characters are used, so exactly one more fits. After that both a character and a
    // single blank are refused, and the contents stay as they were.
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
    // 1000 characters, a bar, a field of 300 and a bar make 1302 in one layout, so the storage has
    // to grow while the line is being written.
    ASSERT_TRUE(LayOut(out, kText, {std::string_view(longText), "b"}));
    EXPECT_EQ(out.View(), longText + "|b" + std::string(299, ' ') + "|");
}

}  // namespace
}  // namespace tovik::tracefile
