/*
 * Checks the extended listing, from single entries up to whole exports. The entry tests build one
 * record in memory, have it rendered to text and compare the complete entry, so that every blank
 * and line feed counts; the expected strings are put together from the header, prefix and dump
 * pieces below. The limit of the entry buffer is tested through ExtendedEntryBuilder and through a
 * whole listing. The fixture near the end writes a trace log into its own directory, exports it
 * and looks at three things together: the outcome returned, the messages shown and what is left on
 * disk.
 */
#include "listing/ExtendedListing.h"

#include "tests/support/MessageCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBytes.h"
#include "tests/listing/ListingFixtures.h"
#include "listing/ListingFaults.h"
#include "listing/ListingFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tovik::listing {
namespace {

using test::Bytes;

std::string Blanks(std::size_t count)
{
    return std::string(count, ' ');
}

// The record header lines and the prefix of a record with the default stamp (sequence 1,
// 10:20:30, B channel 0, line 1).
const std::string kDChannelHeader = "SEQ TIME        B LN  MOD S  ADDRESS  FTYP P NS  NR  CRV    MESSAGE\n";
const std::string kAsciiHeader = "SEQ TIME        B LN  MOD           MESSAGE\n";
const std::string kPlainHeader = "SEQ TIME        B LN  MOD \n";
const std::string kPrefix = "001 10:20:30.00 0 001 ";
const std::string kElementHeader = "        indx #  ln element name       element highlight mnemonic\n";

// Renders the text as an ASCII record with the default stamp and returns what stands between the
// prefix and the empty line that closes the entry. Only that last line feed is cut off, so a body
// still ends with the line feed of its own last line.
std::string AsciiBody(std::string_view text)
{
    const std::string entry = test::ExtendedEntry(test::AsciiRecord(text));
    // Checks the header and prefix for every case, since the part returned below would hide a
    // difference there.
    EXPECT_EQ(entry.substr(0, kAsciiHeader.size() + kPrefix.size()), kAsciiHeader + kPrefix);
    EXPECT_EQ(entry.back(), '\n');
    return entry.substr(kAsciiHeader.size() + kPrefix.size(), entry.size() - kAsciiHeader.size() - kPrefix.size() - 1);
}

// One text and the body expected for it; what names the case when a comparison fails.
struct AsciiCase {
    const char* what;
    std::string text;
    std::string body;
};

// Columns count from 0 at the start of the record line. The prefix takes 22 and the record's kind
// with its blank 4, so the text begins at column 26 and 54 characters fill the line to 80. Behind
// the continuation mark, three characters long, the text begins at column 3.
TEST(ExtendedListingTest, AsciiTextIsLaidOutInLinesOfEightyColumns)
{
    const std::string fiftyFour(54, 'x');
    const std::string hundred = std::string(54, 'a') + std::string(46, 'b');
    // The break at column 80 is made only when something follows: 54 characters alone give one
    // line, but with a line feed behind them the pending break comes first and the line feed then
    // breaks again, hence two continuation marks. Tabs fill to the next multiple of 8, so column
    // 28 gives four blanks, column 3 five and column 79 one. The text with a final 0 is given with
    // its length, because a plain literal would end at that byte.
    const std::vector<AsciiCase> cases{
        {"tab to the next multiple of 8 (column 28 to 32)", "AB\tC", "ASC AB    C\n"},
        {"no data", "", "ASC \n"},
        {"a single 0 byte", std::string(1, '\0'), "ASC \n"},
        {"a final 0 is left out, other bytes are dots", std::string("a\x01\x7F\xE9z\0", 6), "ASC a...z\n"},
        {"a line feed breaks the line", "one\ntwo", "ASC one\n + two\n"},
        {"a final line feed leaves a line of its own", "OK\n", "ASC OK\n + \n"},
        {"100 characters: 54, then 46 behind the continuation", hundred,
         "ASC " + std::string(54, 'a') + "\n + " + std::string(46, 'b') + "\n"},
        {"exactly to column 80: no empty continuation", fiftyFour, "ASC " + fiftyFour + "\n"},
        {"a tab on a continuation line counts from column 3", fiftyFour + "\tX", "ASC " + fiftyFour + "\n + " +
                                                                                     Blanks(5) + "X\n"},
        {"a tab at column 79 writes one blank and ends the line", std::string(53, 'y') + "\tY",
         "ASC " + std::string(53, 'y') + " \n + Y\n"},
        {"a line feed after a full line", fiftyFour + "\n", "ASC " + fiftyFour + "\n + \n + \n"},
        {"a percent sign is text", "100% %d %s", "ASC 100% %d %s\n"},
    };
    for (const AsciiCase& c : cases)
        EXPECT_EQ(AsciiBody(c.text), c.body) << c.what;
}

// The sequence field keeps the last three digits: 1234 shows as 234, and 65535, the largest 16-bit
// number, as 535.
TEST(ExtendedListingTest, PrefixShowsTheSequenceModuloThousandAndTheStampZeroFilled)
{
    const test::RecordHead head{.sequence = 1234, .hour = 9, .minute = 5, .second = 7, .bChannel = 2, .line = 3};
    EXPECT_EQ(test::ExtendedEntry(test::AsciiRecord("x", head)), kAsciiHeader + "234 09:05:07.00 2 003 ASC x\n\n");
    const test::RecordHead last{.sequence = 65535, .hour = 23, .minute = 59, .second = 59, .bChannel = 7, .line = 7};
    EXPECT_EQ(test::ExtendedEntry(test::AsciiRecord("x", last)), kAsciiHeader + "535 23:59:59.00 7 007 ASC x\n\n");
}

// A dump line has 10 characters for the offset, three for each octet and one more blank behind
// each group of four: 10 + 48 + 4 = 62. The character part therefore starts at column 62, and a
// full line has 62 + 16 + 1 = 79 characters with its line feed. Shorter lines are filled with
// blanks up to column 62, which is where the numbers given to Blanks come from.
TEST(ExtendedListingTest, HexDumpsShowSixteenBytesPerLineInFourGroups)
{
    Bytes sixteen;
    for (std::uint8_t i = 0; i < 16; ++i)
        sixteen.push_back(i);
    const std::string fullLine = "    0000: 00 01 02 03  04 05 06 07  08 09 0A 0B  0C 0D 0E 0F  ................\n";
    EXPECT_EQ(test::ExtendedEntry(test::TextRecord(tracefile::kRecordHex, sixteen)),
              kPlainHeader + kPrefix + "HEX\n" + fullLine + "\n");

    // The 17th octet opens a second line at offset 0010. The part before the blanks is 13
    // characters long, so 49 are needed to reach column 62.
    Bytes seventeen = sixteen;
    seventeen.push_back(0x10);
    EXPECT_EQ(test::ExtendedEntry(test::TextRecord(tracefile::kRecordHex, seventeen)),
              kPlainHeader + kPrefix + "HEX\n" + fullLine + "    0010: 10 " + Blanks(49) + ".\n\n");

    // Twenty octets leave a last line of exactly one group. The blank behind the group is already
    // in the literal, so 23 + 39 = 62.
    const std::string letters = "ABCDEFGHIJKLMNOPQRST";
    const Bytes twenty(letters.begin(), letters.end());
    const std::string first = "    0000: 41 42 43 44  45 46 47 48  49 4A 4B 4C  4D 4E 4F 50  ABCDEFGHIJKLMNOP\n";
    const std::string last = "    0010: 51 52 53 54  " + Blanks(39) + "QRST\n";
    EXPECT_EQ(first.find("ABCD"), last.find("QRST"));  // the character parts line up
    EXPECT_EQ(first.size(), 79u);
    EXPECT_EQ(test::ExtendedEntry(test::TextRecord(tracefile::kRecordHex, twenty)),
              kPlainHeader + kPrefix + "HEX\n" + first + last + "\n");

    // Without data the dump has no line at all, not even an offset.
    EXPECT_EQ(test::ExtendedEntry(test::TextRecord(tracefile::kRecordHex, {})), kPlainHeader + kPrefix + "HEX\n\n");
}

// The three opaque kinds differ only in their name. The 0 at the end of the data is dumped like
// the other octets, with a dot in the character part, whereas an ASCII record leaves a final 0
// out. A layer-1 record has no dump: its two values stand in hex in the record line itself.
TEST(ExtendedListingTest, OpaqueAndLayerOneRecordsHaveTheirOwnBodies)
{
    const Bytes data{'h', 'i', 0x00};
    const std::string dump = "    0000: 68 69 00" + Blanks(44) + "hi.\n";
    EXPECT_EQ(test::ExtendedEntry(test::OpaqueRecord(tracefile::kRecordBChannel, data)), kPlainHeader + kPrefix + "BCH\n" + dump + "\n");
    EXPECT_EQ(test::ExtendedEntry(test::OpaqueRecord(tracefile::kRecordPpp, data)), kPlainHeader + kPrefix + "PPP\n" + dump + "\n");
    EXPECT_EQ(test::ExtendedEntry(test::OpaqueRecord(tracefile::kRecordX25, data)), kPlainHeader + kPrefix + "X25\n" + dump + "\n");
    EXPECT_EQ(test::ExtendedEntry(test::Layer1Record(0x01, 0xA2)),
              kPlainHeader + kPrefix + "L1 LAYER 1 STATUS 01 A2\n\n");
}

// One D-channel frame and its expected text. In the cases, direction 0x00 reads as TE, 0x01 as NT
// and 0x05 as TE again, so there a set bit 2 outweighs bit 0.
struct FrameCase {
    const char* what;
    std::uint8_t direction;
    Bytes frame;
    std::string lines;  // everything behind the prefix, the empty line left out
};

// Renders each frame with the default stamp and compares the whole entry. The header, the prefix
// and the closing line feed are added here, so the cases must leave them out.
void ExpectFrames(const std::vector<FrameCase>& cases)
{
    for (const FrameCase& c : cases) {
        EXPECT_EQ(test::ExtendedEntry(test::FrameRecord(c.direction, c.frame)), kDChannelHeader + kPrefix + c.lines + "\n")
            << c.what;
    }
}

// The address octets 00 81 give SAPI 0x00 >> 2 = 0 and TEI 0x81 >> 1 = 64. Command or response
// depends on the sender as well as on bit 1 of the first octet: 02 is a command from the network
// but a response from the terminal, so the same RR changes from C to R with the direction. In S
// frames the second control octet holds N(R) and the P/F bit: 03 reads as N(R) 1 with the bit set.
// U frames have no counters and leave those columns blank; their P/F bit is 0x10, as in 7F, 73 and
// 53.
TEST(ExtendedListingTest, LayerTwoLineShowsEveryFrameClass)
{
    // Four octets end at column 21 and three at column 18; 41 and 44 blanks bring the character
    // part to column 62.
    const std::string four = "  " + Blanks(39);   // behind four dumped octets
    const std::string three = Blanks(44);        // behind three
    ExpectFrames({
        {"RR from the network, a command", 0x01, {0x02, 0x81, 0x01, 0x01},
         "DCH NT 00-064-C RR   1     000 \n    0000: 02 81 01 01" + four + "....\n"},
        {"the same RR read with bit 2 set", 0x05, {0x02, 0x81, 0x01, 0x01},
         "DCH TE 00-064-R RR   1     000 \n    0000: 02 81 01 01" + four + "....\n"},
        {"RNR", 0x00, {0x02, 0x81, 0x05, 0x02}, "DCH TE 00-064-R RNR  0     001 \n    0000: 02 81 05 02" + four + "....\n"},
        {"REJ", 0x00, {0x00, 0x81, 0x09, 0x03}, "DCH TE 00-064-C REJ  1     001 \n    0000: 00 81 09 03" + four + "....\n"},
        {"S frame without a name", 0x00, {0x00, 0x81, 0x0D, 0x00},
         "DCH TE 00-064-C      0     000 \n    0000: 00 81 0D 00" + four + "....\n"},
        {"SABME with P", 0x00, {0x00, 0x81, 0x7F}, "DCH TE 00-064-C SABE 1         \n    0000: 00 81 7F" + three + "...\n"},
        {"UA with F from the network", 0x01, {0x00, 0x81, 0x73},
         "DCH NT 00-064-R UA   1         \n    0000: 00 81 73" + three + "..s\n"},
        {"DM", 0x00, {0x00, 0x81, 0x0F}, "DCH TE 00-064-C DM   0         \n    0000: 00 81 0F" + three + "...\n"},
        {"DISC with P", 0x00, {0x00, 0x81, 0x53}, "DCH TE 00-064-C DISC 1         \n    0000: 00 81 53" + three + "..S\n"},
        {"FRMR", 0x00, {0x00, 0x81, 0x87}, "DCH TE 00-064-C FRMR 0         \n    0000: 00 81 87" + three + "...\n"},
        {"XID", 0x00, {0x00, 0x81, 0xAF}, "DCH TE 00-064-C XID  0         \n    0000: 00 81 AF" + three + "...\n"},
        {"unknown U frame", 0x00, {0x00, 0x81, 0xE3}, "DCH TE 00-064-C      0         \n    0000: 00 81 E3" + three + "...\n"},
    });
}

// The 16 blanks are 9 for the empty counters and 7 where a call reference would stand. The seven
// belong to the message, so a type that names none ends after the nine. The reference number is
// the two octets 12 34, 0x1234 = 4660, and the action indicator is shifted right by one like a
// TEI: FF gives 127 and 81 gives 064.
TEST(ExtendedListingTest, TeiManagementFramesShowTheirMessageBehindSevenBlanks)
{
    const std::string after8 = Blanks(26);
    ExpectFrames({
        {"identity request", 0x00, {0xFC, 0xFF, 0x03, 0x0F, 0x12, 0x34, 0x01, 0xFF},
         "DCH TE 63-127-C UI   0" + Blanks(16) + "ID_REQ R:04660 A:127\n"
         "    0000: FC FF 03 0F  12 34 01 FF  " + after8 + ".....4..\n"},
        {"identity assigned", 0x01, {0xFE, 0xFF, 0x03, 0x0F, 0x12, 0x34, 0x02, 0x81},
         "DCH NT 63-127-C UI   0" + Blanks(16) + "ID_ASN R:04660 A:064\n"
         "    0000: FE FF 03 0F  12 34 02 81  " + after8 + ".....4..\n"},
        {"message type 8 names no message", 0x00, {0xFC, 0xFF, 0x03, 0x0F, 0x12, 0x34, 0x08, 0xFF},
         "DCH TE 63-127-C UI   0         \n    0000: FC FF 03 0F  12 34 08 FF  " + after8 + ".....4..\n"},
    });
}

// A call reference is shown in decimal behind a letter for its flag bit: 05 becomes O00005, while
// 81 23 has the flag set, which leaves 0x0123 = 291 and gives D00291. Element lines begin with the
// element's offset in the whole frame, in hex. Four octets of layer 2, the protocol, a one-octet
// call reference with its length and the message type put the first element at 0008; the national
// type takes one octet more and moves it to 0009. Cases without an element line have no element
// header either.
TEST(ExtendedListingTest, QDot931MessageLineAndElementLines)
{
    // The percent signs in the last case must come out as they went in, which they would not if
    // the display text were used as a format.
    ExpectFrames({
        {"SETUP with a channel identification", 0x00,
         {0x00, 0x81, 0x00, 0x00, 0x08, 0x01, 0x05, 0x05, 0x18, 0x01, 0x89},
         "DCH TE 00-064-C I    0 000 000 O00005 SETUP\n"
         "    0000: 00 81 00 00  08 01 05 05  18 01 89" + Blanks(18) + "...........\n" + kElementHeader +
             "        0008 18 01 CHANNEL ID      : EXCLUSIVE, B1\n"},
        {"RELEASE COMPLETE in a UI frame, two-octet call reference with the flag", 0x01,
         {0x02, 0x81, 0x13, 0x08, 0x02, 0x81, 0x23, 0x5A},
         "DCH NT 00-064-C UI   1" + Blanks(9) + "D00291 RELEASE COMPLETE\n"
         "    0000: 02 81 13 08  02 81 23 5A  " + Blanks(26) + "......#Z\n"},
        {"national message type: the elements start one octet later", 0x00,
         {0x00, 0x81, 0x02, 0x04, 0x08, 0x01, 0x01, 0x00, 0x03, 0x14, 0x01, 0x0A},
         "DCH TE 00-064-C I    0 001 002 O00001 NATIONAL MSG 03\n"
         "    0000: 00 81 02 04  08 01 01 00  03 14 01 0A  " + Blanks(13) + "............\n" + kElementHeader +
             "        0009 14 01 CALL STATE      : ACTIVE\n"},
        {"reserved message type, no elements", 0x00, {0x00, 0x81, 0x00, 0x00, 0x08, 0x00, 0x7E},
         "DCH TE 00-064-C I    0 000 000 O00000 Reserved L3 msg 7E\n"
         "    0000: 00 81 00 00  08 00 7E" + Blanks(31) + "......~\n"},
        {"unknown protocol: its text as the decode has it, no elements", 0x00,
         {0x00, 0x81, 0x03, 0x09, 0x01, 0x05, 0x05, 0x18, 0x01, 0x89},
         "DCH TE 00-064-C UI   0" + Blanks(9) + " ****UNKNOWN PROTOCOL (09H)\n"
         "    0000: 00 81 03 09  01 05 05 18  01 89" + Blanks(21) + "..........\n"},
        {"an element without a mnemonic, a display with a percent sign", 0x00,
         {0x00, 0x81, 0x00, 0x00, 0x08, 0x01, 0x05, 0x05, 0x10, 0x01, 0x00, 0x28, 0x03, '%', 'd', '%'},
         "DCH TE 00-064-C I    0 000 000 O00005 SETUP\n"
         "    0000: 00 81 00 00  08 01 05 05  10 01 00 28  03 25 64 25  ...........(.%d%\n" + kElementHeader +
             "        0008 10 01 CALL IDENTITY  \n"
             "        000B 28 03 DISPLAY" + Blanks(8) + " : %d%\n"},
    });
}

// A shift octet has 1001 in its upper half, bit 3 set if it holds for one element only, and the
// codeset in its low three bits. So 96 locks codeset 6 for what follows, while 9E covers just the
// next element and 18 is read as usual again. Elements of another codeset are still split by
// identifier and length but not interpreted. Octets with bit 7 set are whole elements, listed with
// length 01.
TEST(ExtendedListingTest, ShiftsAndCodesetsAndTheCongestionDetail)
{
    // Four octets of layer 2 and the start of a SETUP, so that the elements under test begin at
    // offset 0008.
    const Bytes head{0x00, 0x81, 0x00, 0x00, 0x08, 0x01, 0x05, 0x05};
    auto frame = [&head](std::initializer_list<std::uint8_t> elements) {
        Bytes bytes = head;
        bytes.insert(bytes.end(), elements);
        return bytes;
    };
    // Returns the text behind the element header, the closing empty line included. If the header
    // is absent, the expectation has already failed and frameLines is handed back, because adding
    // to npos would give a wrong position.
    auto elementLines = [](const std::string& frameLines, const Bytes& bytes) {
        // Only the element lines are compared; the dumps are covered above.
        const std::string entry = test::ExtendedEntry(test::FrameRecord(0x00, bytes));
        const std::size_t at = entry.find(kElementHeader);
        EXPECT_NE(at, std::string::npos);
        return at == std::string::npos ? frameLines : entry.substr(at + kElementHeader.size());
    };
    // The element 04 01 AA takes three octets from 000A, so the next one is expected at 000D.
    EXPECT_EQ(elementLines("", frame({0xA1, 0x96, 0x04, 0x01, 0xAA, 0x18, 0x01, 0x89})),
              "        0008 A1 01 SENDING COMPLET\n"
              "        0009 96 01 SHIFT          \n"
              "        000A 04 01                 : UNKNOWN CODESET 6\n"
              "        000D 18 01                 : UNKNOWN CODESET 6\n\n");
    EXPECT_EQ(elementLines("", frame({0x9E, 0x04, 0x02, 0x80, 0x90, 0x18, 0x01, 0x89})),
              "        0008 9E 01 SHIFT          \n"
              "        0009 04 02                 : UNKNOWN CODESET 6\n"
              "        000D 18 01 CHANNEL ID      : EXCLUSIVE, B1\n\n");
    // With codeset 5 locked, 9F and 90 are listed as elements of that codeset and not followed as
    // shifts, so it stays in force to the end of the message.
    EXPECT_EQ(elementLines("", frame({0x95, 0xA1, 0x9F, 0x90})),
              "        0008 95 01 SHIFT          \n"
              "        0009 A1 01                 : UNKNOWN CODESET 5\n"
              "        000A 9F 01                 : UNKNOWN CODESET 5\n"
              "        000B 90 01                 : UNKNOWN CODESET 5\n\n");
    // The low half of a congestion octet is its level: 0 and F have names here, and 3, which has
    // none, is shown as a number.
    EXPECT_EQ(elementLines("", frame({0xB0, 0xBF, 0xB3, 0xA0, 0x04, 0x02, 0x88, 0x90})),
              "        0008 B0 01 CONGESTION LVL  : RECEIVER READY\n"
              "        0009 BF 01 CONGESTION LVL  : RECEIVER NOT READY\n"
              "        000A B3 01 CONGESTION LVL  : UNDEFINED [03]\n"
              "        000B A0 01 MORE DATA      \n"
              "        000C 04 02 BEARER CAPABIL  : UNRESTRICTED DIGITAL 64K\n\n");
}

TEST(ExtendedListingTest, MissingOctetsAreBlanksAsWideAsTheirFields)
{
    // A frame without octets has no dump line. An element whose length octet is missing is still
    // listed and named from its identifier, with two blanks in place of the length.
    ExpectFrames({
        {"no octet at all", 0x00, {}, "DCH TE   -   -  " + Blanks(15) + "\n"},
        {"only the first address octet", 0x00, {0x02}, "DCH TE 00-   -R " + Blanks(15) + "\n    0000: 02" + Blanks(50) + ".\n"},
        {"no control octet", 0x01, {0x02, 0x81},
         "DCH NT 00-064-C " + Blanks(15) + "\n    0000: 02 81" + Blanks(47) + "..\n"},
        {"I frame without its second control octet or a message", 0x00, {0x00, 0x81, 0x00},
         "DCH TE 00-064-C I      000     " + Blanks(7) + "\n    0000: 00 81 00" + Blanks(44) + "...\n"},
        {"RR without its second control octet", 0x00, {0x00, 0x81, 0x01},
         "DCH TE 00-064-C RR" + Blanks(13) + "\n    0000: 00 81 01" + Blanks(44) + "...\n"},
        {"TEI request without its action indicator", 0x00, {0xFC, 0xFF, 0x03, 0x0F, 0x12, 0x34, 0x01},
         "DCH TE 63-127-C UI   0" + Blanks(16) + "ID_REQ R:04660 A:   \n"
         "    0000: FC FF 03 0F  12 34 01" + Blanks(31) + ".....4.\n"},
        {"call reference cut off", 0x00, {0x00, 0x81, 0x00, 0x00, 0x08, 0x02, 0x81},
         "DCH TE 00-064-C I    0 000 000 " + Blanks(7) + "\n    0000: 00 81 00 00  08 02 81" + Blanks(31) + ".......\n"},
        {"message type missing", 0x00, {0x00, 0x81, 0x00, 0x00, 0x08, 0x01, 0x05},
         "DCH TE 00-064-C I    0 000 000 O00005 \n    0000: 00 81 00 00  08 01 05" + Blanks(31) + ".......\n"},
        {"an element's length octet missing", 0x00, {0x00, 0x81, 0x00, 0x00, 0x08, 0x01, 0x05, 0x05, 0x18},
         "DCH TE 00-064-C I    0 000 000 O00005 SETUP\n"
         "    0000: 00 81 00 00  08 01 05 05  18" + Blanks(24) + ".........\n" + kElementHeader +
             "        0008 18    CHANNEL ID     \n"},
    });
}

// A hex record with size data octets. Their value does not matter to the tests, only how many dump
// lines they need.
Bytes HexRecordOf(std::size_t size)
{
    return test::TextRecord(tracefile::kRecordHex, Bytes(size, 0x41));
}

TEST(ExtendedListingTest, AnEntryMustFitTheEntryBufferWithRoomForTheWholeDump)
{
    // Header, prefix and "HEX\n" take 53 of the 5000 characters; a dump of 61 lines needs room for
    // 61 * 80 + 1 characters, one of 62 lines does not fit.
    ExtendedEntryBuilder builder;
    // 976 = 61 * 16, so the last line is full. The room asked for is 53 + 61 * 80 + 1 = 4934,
    // which fits in 5000.
    const Bytes fits = HexRecordOf(976);
    EXPECT_TRUE(builder.Build(tracefile::RecordView(fits.data(), static_cast<std::uint32_t>(fits.size()))));
    // The lines written have 79 characters, one less than the room kept for each: 53 + 4819 + 1 =
    // 4873.
    EXPECT_EQ(builder.Entry().size(), 53u + 61 * 79 + 1);
    // One octet more starts a 62nd line and asks for 53 + 62 * 80 + 1 = 5014. The text itself
    // would stay below 5000, so the room reserved decides, not the final length.
    const Bytes tooLarge = HexRecordOf(977);
    EXPECT_FALSE(builder.Build(tracefile::RecordView(tooLarge.data(), static_cast<std::uint32_t>(tooLarge.size()))));
}

// An element line for these octets has 35 characters, so 272 of them need 9520, far beyond the
// 5000 of the entry buffer.
TEST(ExtendedListingTest, AnEntryThatDoesNotFitEndsTheListingWithSuccess)
{
    // A frame of 280 octets whose layer 3 is all single-octet elements: 272 element lines.
    Bytes big{0x00, 0x81, 0x00, 0x00, 0x08, 0x01, 0x05, 0x05};
    // Keeps the eight octets already there and fills up the rest, 280 - 8 = 272, with elements.
    big.resize(280, 0xA1);
    const Bytes log = test::LogFile({test::AsciiRecord("before"), test::FrameRecord(0x00, big), test::AsciiRecord("after")});
    test::MessageCapture capture;
    const test::ListingRun run = test::RunExtendedListing(log);
    // The listing stops at the record that does not fit: nothing of it is written, the record
    // behind it is not reached, and the entry before it stays.
    EXPECT_EQ(run.extended, ExtendedOutcome::Truncated);
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"Failed to format raw trace event record\n"});
    EXPECT_NE(run.text.find("ASC before\n\n"), std::string::npos);
    EXPECT_EQ(run.text.find("DCH"), std::string::npos);
    EXPECT_EQ(run.text.find("after"), std::string::npos);
}

// Only a dot behind the last slash starts an extension, so the dots of my.logs and dir.d are left
// alone. Only the last such dot counts: trace.tar.txt keeps its .tar. A name without an extension
// gets .ext added.
TEST(ExtendedListingTest, NameReplacesTheExtensionOfTheFileNameOnly)
{
    EXPECT_EQ(ExtendedListingPath("/tmp/my.logs/trace.txt"), "/tmp/my.logs/trace.ext");
    EXPECT_EQ(ExtendedListingPath("/tmp/dir/trace"), "/tmp/dir/trace.ext");
    EXPECT_EQ(ExtendedListingPath("/tmp/my.logs/trace"), "/tmp/my.logs/trace.ext");
    EXPECT_EQ(ExtendedListingPath("trace.tar.txt"), "trace.tar.ext");
    EXPECT_EQ(ExtendedListingPath("trace.log"), "trace.ext");
    EXPECT_EQ(ExtendedListingPath("relative/dir.d/t"), "relative/dir.d/t.ext");
}

// Gives each test a directory of its own and a capture for the messages shown. The export is
// handed an open input and the path of the text listing, from which it derives trace.ext;
// trace.txt serves only as a name here and does not have to exist.
class ExtendedExportTest : public testing::Test {
protected:
    // Runs the export of log next to trace.txt in the test's directory.
    ExtendedOutcome Export(const Bytes& log)
    {
        test::WriteFileBytes(LogPath(), log);
        FilePtr input(std::fopen(LogPath().c_str(), "rb"));
        return ExportExtendedListing(input.get(), ListingPath());
    }
    std::string LogPath() const { return m_dir.File("trace.log").string(); }
    std::string ListingPath() const { return m_dir.File("trace.txt").string(); }
    std::filesystem::path ExtendedPath() const { return m_dir.File("trace.ext"); }

    test::TempDir m_dir;
    test::MessageCapture m_capture;
};

// The expected text comes from the same listing code run with plain line feeds, so what is tested
// here is the file: its name, and a carriage return before each line feed.
TEST_F(ExtendedExportTest, WritesTheFileInTextModeNextToTheListing)
{
    const Bytes log = test::LogFile({test::AsciiRecord("up\n"), test::FrameRecord(0x01, {0x02, 0x81, 0x01, 0x01})});
    EXPECT_EQ(Export(log), ExtendedOutcome::Complete);
    EXPECT_TRUE(m_capture.Messages().empty());
    const std::string expected = test::WithCarriageReturns(test::RunExtendedListing(log).text);
    EXPECT_EQ(test::ReadFileText(ExtendedPath()), expected);
    // A fixed piece to anchor the derived text: the line feed at the end of the record's text
    // gives a continuation line of its own before the closing empty line.
    EXPECT_NE(expected.find("ASC up\r\n + \r\n\r\n"), std::string::npos);
}

// A log with one defect and the single message it has to cause.
struct ExportFailureCase {
    const char* what;
    Bytes log;
    std::string message;
};

// The messages are compared exactly. Here the hex and D-channel ones end with a line feed, unlike
// those the text listing shows for the same rules.
TEST_F(ExtendedExportTest, AFailureIsShownAndTheFileDeleted)
{
    // The log ends two bytes early, while the record's length field still counts them.
    Bytes shortData = test::LogFile({test::AsciiRecord("abc")});
    shortData.resize(shortData.size() - 2);
    // The stored data length is put off by one, 4 for three characters, and further down 1 for two
    // octets and 3 for four. The data itself is left as it is.
    Bytes ascii = test::AsciiRecord("abc");
    test::PatchLe32(ascii, tracefile::kOffTextDataLength, 4);
    Bytes hex = test::TextRecord(tracefile::kRecordHex, {1, 2});
    test::PatchLe32(hex, tracefile::kOffTextDataLength, 1);
    Bytes frame = test::FrameRecord(0x00, {0x02, 0x81, 0x01, 0x01});
    test::PatchLe32(frame, tracefile::kOffFrameLength, 3);
    const Bytes notALog{'F', 'e', 'n', 'n', ' ', 'I', 'n', 't', 'l'};
    // The ASCII case has a good record first, so its failure comes after an entry, and the file
    // must still go.
    const std::vector<ExportFailureCase> cases{
        {"not a trace log", notALog, "This isn't a valid Log file!"},
        {"record data short", shortData, "Could not read data portion of record!"},
        {"ASCII data length", test::LogFile({test::AsciiRecord("ok"), ascii}), "Inconsistent ASCII Record!\n"},
        {"hex data length", test::LogFile({hex}), "Inconsistent Hex Record!\n"},
        {"frame length", test::LogFile({frame}), "Inconsistent D-Channel Record!\n"},
    };
    for (const ExportFailureCase& c : cases) {
        // A capture for each case, so that the list compared holds the message of this case alone.
        test::MessageCapture capture;
        EXPECT_EQ(Export(c.log), ExtendedOutcome::Failed) << c.what;
        EXPECT_EQ(capture.Messages(), std::vector<std::string>{c.message}) << c.what;
        EXPECT_FALSE(std::filesystem::exists(ExtendedPath())) << c.what;
    }
}

// Each block ends its fault and its capture before the next one begins, so the failures cannot
// mix.
TEST_F(ExtendedExportTest, PlatformFailuresAreShownAndTheFileDeleted)
{
    const Bytes log = test::LogFile({test::AsciiRecord("x")});
    {
        ScopedListingFaults fault(kUnbufferedWritingFault);
        test::MessageCapture capture;
        EXPECT_EQ(Export(log), ExtendedOutcome::Failed);
        EXPECT_EQ(capture.Messages(),
                  std::vector<std::string>{"Couldn't set NO buffering for ExOutputFilePtr\nCan't save Trace"});
        EXPECT_FALSE(std::filesystem::exists(ExtendedPath()));
    }
    {
        ScopedListingFaults fault(kExtendedListingBufferFault);
        test::MessageCapture capture;
        EXPECT_EQ(Export(log), ExtendedOutcome::Failed);
        EXPECT_EQ(capture.Messages(), std::vector<std::string>{"failed to malloc!"});
        EXPECT_FALSE(std::filesystem::exists(ExtendedPath()));
    }
    // The text listing's buffer is not the extended listing's.
    ScopedListingFaults fault(kTextListingBufferFault);
    EXPECT_EQ(Export(log), ExtendedOutcome::Complete);
}

// A directory under the listing's name makes creating the file fail. Being empty, it could be
// removed as easily as a file, so the last check shows that a failed open deletes nothing.
TEST_F(ExtendedExportTest, AFileThatCannotBeCreatedIsShownAndWhatIsThereIsLeftAlone)
{
    std::filesystem::create_directory(ExtendedPath());
    EXPECT_EQ(Export(test::LogFile({})), ExtendedOutcome::Failed);
    EXPECT_EQ(m_capture.Messages(),
              std::vector<std::string>{"Error opening " + ExtendedPath().string() + "\nCan't save Extended Trace"});
    EXPECT_TRUE(std::filesystem::is_directory(ExtendedPath()));
}

// The input is opened under the very name that trace.txt leads to, trace.ext. Opening that file
// for writing would empty it before a record had been read, so the refusal has to come first;
// comparing the bytes shows that it did.
TEST_F(ExtendedExportTest, NeverReplacesTheTraceLogItReads)
{
    const Bytes log = test::LogFile({test::AsciiRecord("keep me")});
    const std::string logAsExt = ExtendedPath().string();
    test::WriteFileBytes(logAsExt, log);
    FilePtr input(std::fopen(logAsExt.c_str(), "rb"));
    EXPECT_EQ(ExportExtendedListing(input.get(), ListingPath()), ExtendedOutcome::Failed);
    EXPECT_EQ(m_capture.Messages(), std::vector<std::string>{std::string(kListingReplacesTraceLogText) + logAsExt});
    EXPECT_EQ(test::ReadFileBytes(logAsExt), log);
}

// Writes to /dev/full fail for lack of space, which gives a write error without filling a disk.
// The symlink puts the device under the listing's name, and the export must not delete the device
// as it deletes a broken file of its own.
TEST_F(ExtendedExportTest, AWriteFailureIsShownAndADeviceIsNotDeleted)
{
    std::error_code error;
    // The form with an error code does not throw, so where the link cannot be made the test is
    // skipped.
    std::filesystem::create_symlink("/dev/full", ExtendedPath(), error);
    if (error || !std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    EXPECT_EQ(Export(test::LogFile({test::AsciiRecord("x")})), ExtendedOutcome::Failed);
    EXPECT_EQ(m_capture.Messages(), std::vector<std::string>{std::string(kWriteFailedText) + ExtendedPath().string()});
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

}  // namespace
}  // namespace tovik::listing
