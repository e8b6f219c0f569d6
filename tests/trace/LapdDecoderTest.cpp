// LAPD frame decoding: source, address, control field, TEI management and the layer-3 decision,
// on whole frames and on frames cut short.

#include "trace/FrameDecode.h"
#include "trace/ProtocolTables.h"

#include "platform/TextFormat.h"
#include "tests/trace/HexFrame.h"
#include "tests/trace/SnprintfReading.h"

#include <gtest/gtest.h>

#include <string>

namespace tovik::trace {
namespace {

using test::HexFrame;

// What the record objects show of a frame: source|address|type|P/F|N(S)|N(R)|message|layer 3.
std::string Summary(const FrameDecode& d)
{
    // The bars are written even around absent fields, so a field keeps its position: an empty
    // frame from the network reads "NT|||||||-".
    std::string text;
    for (std::string_view part : {d.source, d.Text(d.address), d.frameType}) {
        text.append(part);
        text.push_back('|');
    }
    // pollFinal holds the character '0' or '1', or 0 when absent. Appending that 0 would put a NUL
    // into the text and spoil the comparison.
    if (d.pollFinal != 0)
        text.push_back(d.pollFinal);
    // From here the bar comes before the part, because the first loop already ended the frame type
    // with one and the P/F character has none of its own.
    for (TextRef part : {d.sendSeqText, d.recvSeqText, d.message}) {
        text.push_back('|');
        text.append(d.Text(part));
    }
    text.append(d.hasLayer3 ? platform::FormatText("|L3@%u", d.layer3Offset) : "|-");
    return text;
}

// Decodes into a fresh object and expects the return value 1 for whatever frame it is given,
// including empty and cut ones. The check is an EXPECT because GoogleTest's ASSERT macros return
// without a value and cannot be used in a function that returns one.
FrameDecode Decode(std::string_view hex, std::uint8_t direction)
{
    // The block is freed when this function returns, yet the callers read texts from the returned
    // decode. Those texts must therefore not refer to the frame's octets.
    const HexFrame frame(hex);
    FrameDecode decode;
    EXPECT_EQ(DecodeLapdFrame(frame.Octets(), direction, kDefaultOptionMask, decode), 1);
    return decode;
}

struct FrameCase {
    const char* frame;
    std::uint8_t direction;
    // Expected text in the form Summary builds.
    const char* summary;
};

// The direction is converted to int because a std::uint8_t would be streamed as a character, often
// an unprintable one.
void PrintTo(const FrameCase& c, std::ostream* os)
{
    *os << '[' << c.frame << "] direction " << int(c.direction);
}

class LapdFrameTest : public testing::TestWithParam<FrameCase> {};

TEST_P(LapdFrameTest, ShowsTheFrameFields)
{
    const FrameCase& c = GetParam();
    const FrameDecode decode = Decode(c.frame, c.direction);
    EXPECT_EQ(Summary(decode), c.summary);
    // The frames in these tables either end before any element or carry an unknown protocol, whose
    // octets are not walked, so a trailing A1 must not appear as an element.
    EXPECT_TRUE(decode.elements.empty());
}

// Direction octet: b0 is the sending side, b2 flips the reading; the other bits do not count.
INSTANTIATE_TEST_SUITE_P(AddressAndSource, LapdFrameTest, testing::Values(
    FrameCase{"00 81 00 00", 0x00, "TE|00-064-C|I|0|000|000||L3@4"},
    FrameCase{"02 81 01 01", 0x01, "NT|00-064-C|RR|1||000||-"},
    FrameCase{"02 81 01 01", 0x05, "TE|00-064-R|RR|1||000||-"},
    FrameCase{"02 81 01 01", 0x04, "NT|00-064-C|RR|1||000||-"},
    FrameCase{"00 81 01 01", 0x01, "NT|00-064-R|RR|1||000||-"},
    FrameCase{"02 81 01 01", 0xFA, "TE|00-064-R|RR|1||000||-"},
    FrameCase{"FE FF 01 01", 0x00, "TE|63-127-R|RR|1||000||-"}));

INSTANTIATE_TEST_SUITE_P(ControlField, LapdFrameTest, testing::Values(
    FrameCase{"00 81 FE FF", 0x00, "TE|00-064-C|I|1|127|127||L3@4"},
    FrameCase{"00 81 0A 15", 0x00, "TE|00-064-C|I|1|005|010||L3@4"},
    FrameCase{"00 81 05 08", 0x00, "TE|00-064-C|RNR|0||004||-"},
    FrameCase{"00 81 09 08", 0x00, "TE|00-064-C|REJ|0||004||-"},
    FrameCase{"00 81 0D 08", 0x00, "TE|00-064-C||0||004||-"},
    FrameCase{"00 81 03", 0x00, "TE|00-064-C|UI|0||||L3@3"},
    FrameCase{"00 81 13", 0x00, "TE|00-064-C|UI|1||||L3@3"},
    FrameCase{"00 81 0F", 0x00, "TE|00-064-C|DM|0||||-"},
    FrameCase{"00 81 43", 0x00, "TE|00-064-C|DISC|0||||-"},
    FrameCase{"00 81 63", 0x00, "TE|00-064-C|UA|0||||-"},
    FrameCase{"00 81 73", 0x00, "TE|00-064-C|UA|1||||-"},
    FrameCase{"00 81 6F", 0x00, "TE|00-064-C|SABE|0||||-"},
    FrameCase{"00 81 7F", 0x00, "TE|00-064-C|SABE|1||||-"},
    FrameCase{"00 81 87", 0x00, "TE|00-064-C|FRMR|0||||-"},
    FrameCase{"00 81 AF", 0x00, "TE|00-064-C|XID|0||||-"},
    FrameCase{"00 81 2F", 0x00, "TE|00-064-C||0||||-"}));

// Management needs SAPI 63, TEI 127 and entity 0F together. The reference is two octets, high one
// first: 12 34 is 0x1234 = 4660. The action drops the lowest bit, so FF gives 127 and 01 gives 0.
// Message types 00 and 08 have no text, but the frame still counts as management and shows no
// layer 3.
INSTANTIATE_TEST_SUITE_P(TeiManagement, LapdFrameTest, testing::Values(
    FrameCase{"FC FF 03 0F 12 34 01 FF", 0x00, "TE|63-127-C|UI|0|||ID_REQ R:04660 A:127|-"},
    FrameCase{"FC FF 13 0F 00 01 07 01", 0x01, "NT|63-127-R|UI|1|||ID_VER R:00001 A:000|-"},
    FrameCase{"FC FF 03 0F 12 34 00 FF", 0x00, "TE|63-127-C|UI|0||||-"},
    FrameCase{"FC FF 03 0F 12 34 08 FF", 0x00, "TE|63-127-C|UI|0||||-"},
    // Not management: another entity, another TEI, another SAPI; they are ordinary UI frames.
    FrameCase{"FC FF 03 0E 12 34 01 FF", 0x00, "TE|63-127-C|UI|0||| ****UNKNOWN PROTOCOL (0EH)\n|L3@3"},
    FrameCase{"FC FD 03 0F 12 34 01 FF", 0x00, "TE|63-126-C|UI|0||| ****UNKNOWN PROTOCOL (0FH)\n|L3@3"},
    FrameCase{"F8 FF 03 0F 12 34 01 FF", 0x00, "TE|62-127-C|UI|0||| ****UNKNOWN PROTOCOL (0FH)\n|L3@3"}));

INSTANTIATE_TEST_SUITE_P(Layer3, LapdFrameTest, testing::Values(
    FrameCase{"02 81 03 09 01 05 05 A1", 0x01, "NT|00-064-C|UI|0||| ****UNKNOWN PROTOCOL (09H)\n|L3@3"},
    FrameCase{"02 81 00 00 09", 0x01, "NT|00-064-C|I|0|000|000| ****UNKNOWN PROTOCOL (09H)\n|L3@4"}));

// Fields whose octets are missing are empty; a frame too short for the TEI management test is not
// a management frame.
INSTANTIATE_TEST_SUITE_P(ShortFrames, LapdFrameTest, testing::Values(
    FrameCase{"", 0x01, "NT|||||||-"},
    FrameCase{"02", 0x00, "TE|||||||-"},
    FrameCase{"02 81", 0x00, "TE|00-064-R||||||-"},
    FrameCase{"02 81 00", 0x00, "TE|00-064-R|I||000|||L3@4"},
    FrameCase{"02 81 01", 0x00, "TE|00-064-R|RR|||||-"},
    FrameCase{"02 81 73", 0x00, "TE|00-064-R|UA|1||||-"},
    FrameCase{"FC FF 03", 0x00, "TE|63-127-C|UI|0||||L3@3"},
    FrameCase{"FC FF 03 0F 12 34 01", 0x00, "TE|63-127-C|UI|0||||-"}));

// Absent numbers are -1 because 0 is a valid SAPI, TEI or sequence number; absent characters are
// 0.
TEST(LapdShortFrameTest, MissingNumbersAreAbsent)
{
    const FrameDecode empty = Decode("", 0x00);
    EXPECT_EQ(empty.sapi, -1);
    EXPECT_EQ(empty.tei, -1);
    EXPECT_EQ(empty.commandResponse, 0);
    EXPECT_EQ(empty.frameClass, FrameClass::None);

    // SAPI and C/R come from the first octet alone: 0xFE >> 2 is 63, and the set bit 0x02 makes a
    // terminal's frame a response. The TEI has to wait for the second octet.
    const FrameDecode oneOctet = Decode("FE", 0x00);
    EXPECT_EQ(oneOctet.sapi, 63);
    EXPECT_EQ(oneOctet.commandResponse, 'R');
    EXPECT_EQ(oneOctet.tei, -1);

    const FrameDecode twoOctets = Decode("02 81", 0x00);
    EXPECT_EQ(twoOctets.tei, 64);
    EXPECT_EQ(twoOctets.frameClass, FrameClass::None);
    EXPECT_EQ(twoOctets.pollFinal, 0);

    // The first control octet is enough for the class and for N(S), 0x0A >> 1 = 5, while N(R) lies
    // in the missing one.
    const FrameDecode threeOctets = Decode("02 81 0A", 0x00);
    EXPECT_EQ(threeOctets.frameClass, FrameClass::Information);
    EXPECT_EQ(threeOctets.sendSeq, 5);
    EXPECT_EQ(threeOctets.recvSeq, -1);
    EXPECT_EQ(threeOctets.protocol, -1);
    EXPECT_EQ(threeOctets.callRefValue, -1);
}

TEST(LapdTeiManagementTest, KeepsTheFieldsThatArePresent)
{
    const FrameDecode whole = Decode("FC FF 03 0F 12 34 02 FF", 0x00);
    EXPECT_TRUE(whole.teiManagement);
    EXPECT_FALSE(whole.hasLayer3);
    EXPECT_EQ(whole.teiMessage, "ASN");
    EXPECT_EQ(whole.teiReference, 0x1234);
    EXPECT_EQ(whole.teiAction, 127);
    EXPECT_EQ(whole.callRefValue, -1);

    // With the action octet missing the fields already read are kept, although the ShortFrames
    // table shows that the message text for this frame stays empty.
    const FrameDecode noAction = Decode("FC FF 03 0F 12 34 01", 0x00);
    EXPECT_TRUE(noAction.teiManagement);
    EXPECT_EQ(noAction.teiMessage, "REQ");
    EXPECT_EQ(noAction.teiReference, 0x1234);
    EXPECT_EQ(noAction.teiAction, -1);

    // One octet of the two-octet reference is not reported as a number, and the message type
    // behind it is out of reach too.
    const FrameDecode noReference = Decode("FC FF 03 0F 12", 0x00);
    EXPECT_TRUE(noReference.teiManagement);
    EXPECT_EQ(noReference.teiReference, -1);
    EXPECT_TRUE(noReference.teiMessage.empty());
}

// The address and sequence numbers are laid out by hand; they must read exactly as their formats
// lay them out, for every octet value and every direction.
TEST(LapdLayoutTest, AddressMatchesItsFormatForEveryOctet)
{
    // A single object serves all 4 * 65536 decodes, so a text left over from the pass before would
    // show as a mismatch.
    FrameDecode decode;
    for (std::uint8_t direction : {0x00, 0x01, 0x04, 0x05}) {
        // The network is the source when exactly one of bits b0 and b2 is set, which these four
        // directions cover in full.
        const bool fromNetwork = (direction == 0x01 || direction == 0x04);
        for (unsigned o0 = 0; o0 < 256; ++o0) {
            for (unsigned o1 = 0; o1 < 256; ++o1) {
                // Control octet 01 makes this a supervisory frame, so no layer 3 is decoded in the
                // loop.
                const std::uint8_t frame[] = {static_cast<std::uint8_t>(o0), static_cast<std::uint8_t>(o1), 0x01};
                DecodeLapdFrame(frame, direction, kDefaultOptionMask, decode);
                // A network frame is a command with its C/R bit set, a terminal frame with it clear.
                const bool command = ((o0 & 0x02) != 0) == fromNetwork;
                const std::string expected =
                    test::SnprintfReading(kAddressFormat, int(o0 >> 2), int(o1 >> 1), command ? 'C' : 'R');
                // ASSERT ends the test at the first mismatch; an EXPECT could report the same
                // fault many thousands of times.
                ASSERT_EQ(decode.Text(decode.address), expected) << o0 << ' ' << o1 << ' ' << int(direction);
            }
        }
    }
}

TEST(LapdLayoutTest, SequenceNumbersMatchTheirFormat)
{
    FrameDecode decode;
    for (unsigned o2 = 0; o2 < 256; o2 += 2) {
        for (unsigned o3 = 0; o3 < 256; ++o3) {
            const std::uint8_t frame[] = {0x00, 0x81, static_cast<std::uint8_t>(o2), static_cast<std::uint8_t>(o3)};
            DecodeLapdFrame(frame, 0, kDefaultOptionMask, decode);
            ASSERT_EQ(decode.Text(decode.sendSeqText), test::SnprintfReading(kSequenceFormat, int(o2 >> 1)));
            // The low bit of this octet is P/F, so neighbouring values such as 0x14 and 0x15 must
            // both give 010.
            ASSERT_EQ(decode.Text(decode.recvSeqText), test::SnprintfReading(kSequenceFormat, int(o3 >> 1)));
        }
    }
}

TEST(LapdReuseTest, ADecodeLeavesNothingOfTheFrameBefore)
{
    FrameDecode decode;
    // This frame fills what the next one lacks: a call reference, a protocol, a send number and
    // one element.
    const HexFrame setup("00 81 00 00 08 01 05 05 18 01 89");
    const HexFrame rr("02 81 01 01");
    DecodeLapdFrame(setup.Octets(), 0, kDefaultOptionMask, decode);
    // Without an element from the first decode, the check for an empty list below would prove
    // nothing.
    ASSERT_EQ(decode.elements.size(), 1u);
    DecodeLapdFrame(rr.Octets(), 1, kDefaultOptionMask, decode);
    EXPECT_EQ(Summary(decode), "NT|00-064-C|RR|1||000||-");
    EXPECT_TRUE(decode.elements.empty());
    EXPECT_EQ(decode.protocol, -1);
    EXPECT_TRUE(decode.Text(decode.callRef).empty());
    EXPECT_EQ(decode.sendSeq, -1);
}

}  // namespace
}  // namespace tovik::trace
