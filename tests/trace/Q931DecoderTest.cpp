// Q.931 message header and the information element walk with its shifts and codesets.

#include "trace/FrameDecode.h"
#include "trace/ProtocolTables.h"

#include "platform/TextFormat.h"
#include "tests/trace/HexFrame.h"
#include "tests/trace/SnprintfReading.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovik::trace {
namespace {

using test::HexFrame;

// Turns hex text into a whole LAPD frame sent by the terminal side and returns its decode, on
// which the tests check the layer-3 part. The HeaderCase tables compare protocol, call reference,
// message and the place of the first element. The WalkCase tables put elements behind a fixed
// SETUP header and compare the list that ElementLines makes of them. Order matters in those
// tables, because a shift changes how the elements after it are read.
FrameDecode Decode(const std::string& hex, unsigned options = kDefaultOptionMask)
{
    const HexFrame frame(hex);
    FrameDecode decode;
    DecodeLapdFrame(frame.Octets(), 0, options, decode);
    return decode;
}

// ---- Message header

struct HeaderCase {
    const char* frame;
    // The first layer-3 octet, or -1 when the frame ends before it.
    int protocol;
    // A letter and five digits. The top bit of the first reference octet picks the letter: 05
    // gives O00005 and 85 gives D00005. Empty when the reference is absent or cut.
    const char* callRef;
    // The number without the letter's bit: 81 23 is 0x0123 = 291. A reference of length 0 gives 0,
    // so absence needs its own value, -1.
    long callRefValue;
    const char* message;
    // Counted from the start of the frame, so it moves with the control field and with the length
    // of the call reference.
    int firstElementOffset;   // -1: no element
};

// Names a failing case by its frame, as the struct has no name field.
void PrintTo(const HeaderCase& c, std::ostream* os)
{
    *os << '[' << c.frame << ']';
}

class MessageHeaderTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(MessageHeaderTest, ShowsCallReferenceAndMessage)
{
    const HeaderCase& c = GetParam();
    const FrameDecode decode = Decode(c.frame);
    EXPECT_EQ(decode.protocol, c.protocol);
    EXPECT_EQ(decode.Text(decode.callRef), c.callRef);
    EXPECT_EQ(decode.callRefValue, c.callRefValue);
    EXPECT_EQ(decode.Text(decode.message), c.message);
    // Only a Q.931 message has a message name; the unknown-protocol text is no name.
    EXPECT_EQ(decode.Text(decode.messageName), c.protocol == 8 ? std::string(c.message) : std::string());
    // The sign is tested first, since -1 converted to the unsigned offset type would become a huge
    // number.
    if (c.firstElementOffset < 0) {
        EXPECT_TRUE(decode.elements.empty());
    } else {
        // ASSERT leaves the test here if the list is empty, because front() on an empty vector is
        // undefined.
        ASSERT_FALSE(decode.elements.empty());
        EXPECT_EQ(decode.elements.front().offset, static_cast<std::uint32_t>(c.firstElementOffset));
    }
}

// I frames carry the message from octet 4, UI frames from octet 3.
INSTANTIATE_TEST_SUITE_P(Messages, MessageHeaderTest, testing::Values(
    HeaderCase{"00 81 00 00 08 01 05 05 A1", 8, "O00005", 5, "SETUP", 8},
    HeaderCase{"02 81 03 08 01 05 05 A1", 8, "O00005", 5, "SETUP", 7},
    HeaderCase{"00 81 00 00 08 01 85 4D A1", 8, "D00005", 5, "RELEASE", 8},
    HeaderCase{"00 81 00 00 08 02 81 23 5A A1", 8, "D00291", 291, "RELEASE COMPLETE", 9},
    HeaderCase{"00 81 00 00 08 00 7B A1", 8, "O00000", 0, "INFORMATION", 7},
    HeaderCase{"00 81 00 00 08 01 01 00 03 A1", 8, "O00001", 1, "NATIONAL MSG 03", 9},
    HeaderCase{"00 81 00 00 08 01 01 7E A1", 8, "O00001", 1, "Reserved L3 msg 7E", 8},
    HeaderCase{"00 81 00 00 08 01 01 85 A1", 8, "O00001", 1, "SETUP", 8},
    // A type octet of 0x80 is a national message too, but the walk does not skip the octet after it.
    HeaderCase{"00 81 00 00 08 01 01 80 03 A1", 8, "O00001", 1, "NATIONAL MSG 03", 8},
    HeaderCase{"00 81 00 00 09 01 05 05 A1", 9, "", -1, " ****UNKNOWN PROTOCOL (09H)\n", -1}));

// The value is shown modulo 100000, whatever the length of the call reference.
INSTANTIATE_TEST_SUITE_P(LongCallReferences, MessageHeaderTest, testing::Values(
    HeaderCase{"00 81 00 00 08 03 07 A1 20 05", 8, "O00000", 0, "SETUP", -1},
    HeaderCase{"00 81 00 00 08 03 07 A1 21 05", 8, "O00001", 1, "SETUP", -1},
    HeaderCase{"00 81 00 00 08 0F FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF 05 A1", 8, "D72287", 72287,
               "SETUP", 22}));

// A header cut off by the end of the frame shows what lies before the cut.
INSTANTIATE_TEST_SUITE_P(CutHeaders, MessageHeaderTest, testing::Values(
    HeaderCase{"00 81 00 00", -1, "", -1, "", -1},
    HeaderCase{"00 81 00 00 08", 8, "", -1, "", -1},
    HeaderCase{"00 81 00 00 08 02 81", 8, "", -1, "", -1},
    HeaderCase{"00 81 00 00 08 01 05", 8, "O00005", 5, "", -1},
    HeaderCase{"00 81 00 00 08 01 05 00", 8, "O00005", 5, "", -1}));

// The call reference is laid out without snprintf; it must read as its format lays it out.
TEST(CallReferenceLayoutTest, MatchesItsFormatForEveryTwoOctetValue)
{
    // Octets 6 and 7 are the call reference announced by the length 02 in octet 5; the 05 behind
    // them is the message type SETUP.
    std::uint8_t frame[] = {0x00, 0x81, 0x00, 0x00, 0x08, 0x02, 0x00, 0x00, 0x05};
    FrameDecode decode;
    // The counter is wider than 16 bits, so it can reach the limit 0x10000 and end the loop after
    // 0xFFFF.
    for (unsigned reference = 0; reference < 0x10000; ++reference) {
        frame[6] = static_cast<std::uint8_t>(reference >> 8);
        // The cast keeps the low eight bits: 0x8123 is stored as 81 and 23 and must read D00291.
        frame[7] = static_cast<std::uint8_t>(reference);
        DecodeLapdFrame(frame, 0, kDefaultOptionMask, decode);
        // The top bit gives only the letter and is masked out of the number, so the largest value
        // shown is 0x7FFF = 32767.
        const char letter = (reference & 0x8000) != 0 ? 'D' : 'O';
        ASSERT_EQ(decode.Text(decode.callRef), test::SnprintfReading(kCallRefFormat, letter, long(reference & 0x7FFF)));
    }
}

// ---- Information elements

// One line per element: offset, identifier, length (-- when cut off), name, mnemonic, and the
// congestion detail when there is one.
std::vector<std::string> ElementLines(const FrameDecode& d)
{
    std::vector<std::string> lines;
    for (const ElementDecode& e : d.elements) {
        // The identifier is printed as the whole octet, so single-octet elements keep the value in
        // their low bits: B5 appears as B5 and not as B0.
        std::string line = platform::FormatText("%04X %02X ", e.offset, e.identifier);
        // A negative length means that the frame ended before the length octet. It has to differ
        // from 0, which is a real length and is printed as 00.
        line += e.length < 0 ? std::string("--") : platform::FormatText("%02X", e.length);
        line += ' ';
        line.append(e.name);
        line += ':';
        line.append(d.Text(e.mnemonic));
        // The detail is kept apart from the mnemonic, and the " !" mark shows which of the two a
        // text came from.
        if (!e.detail.empty())
            line.append(" !").append(e.detail);
        lines.push_back(line);
    }
    return lines;
}

// A SETUP in an I frame: its elements start at offset 8.
constexpr char kSetupHeader[] = "00 81 00 00 08 01 05 05 ";

struct WalkCase {
    // Used only in the failure output, through PrintTo.
    const char* name;
    // Hex text that follows kSetupHeader, so its first octet lies at offset 8.
    const char* elements;
    std::vector<std::string> lines;
};

void PrintTo(const WalkCase& c, std::ostream* os)
{
    *os << c.name;
}

class ElementWalkTest : public testing::TestWithParam<WalkCase> {};

TEST_P(ElementWalkTest, ListsTheElements)
{
    const WalkCase& c = GetParam();
    // The header is made a std::string first, because two character arrays cannot be joined with
    // +. The vectors are compared whole, so an extra or missing element fails as well as a wrong
    // one.
    EXPECT_EQ(ElementLines(Decode(std::string(kSetupHeader) + c.elements)), c.lines);
}

// Octets 90 to 9F are shifts: bit 0x08 makes one non-locking and the low three bits give the
// codeset, so 96 locks codeset 6 and 9E uses it for the next element only. The shift itself is
// listed in the codeset in force before it. While another codeset is in force, a shift octet is an
// ordinary element: after 95 the octets 9E and 90 are listed as codeset 5 elements and change
// nothing.
INSTANTIATE_TEST_SUITE_P(Codesets, ElementWalkTest, testing::Values(
    WalkCase{"LockingShiftCoversTheRestOfTheMessage", "A1 96 04 01 AA 18 01 89",
             {"0008 A1 01 SENDING COMPLET:", "0009 96 01 SHIFT          :", "000A 04 01 :UNKNOWN CODESET 6",
              "000D 18 01 :UNKNOWN CODESET 6"}},
    WalkCase{"NonLockingShiftCoversOneElement", "9E 04 02 80 90 18 01 89",
             {"0008 9E 01 SHIFT          :", "0009 04 02 :UNKNOWN CODESET 6",
              "000D 18 01 CHANNEL ID     :EXCLUSIVE, B1"}},
    WalkCase{"LockingShiftToCodeset0ChangesNothing", "90 18 01 89 A1",
             {"0008 90 01 SHIFT          :", "0009 18 01 CHANNEL ID     :EXCLUSIVE, B1",
              "000C A1 01 SENDING COMPLET:"}},
    WalkCase{"NonLockingShiftToCodeset0ChangesNothing", "98 18 01 89 A1",
             {"0008 98 01 SHIFT          :", "0009 18 01 CHANNEL ID     :EXCLUSIVE, B1",
              "000C A1 01 SENDING COMPLET:"}},
    WalkCase{"NoShiftIsRecognisedOnceLocked", "95 9E A1 90 04 01 80",
             {"0008 95 01 SHIFT          :", "0009 9E 01 :UNKNOWN CODESET 5", "000A A1 01 :UNKNOWN CODESET 5",
              "000B 90 01 :UNKNOWN CODESET 5", "000C 04 01 :UNKNOWN CODESET 5"}},
    WalkCase{"NonLockingShiftCoversASingleOctetElement", "9E A1 18 01 89",
             {"0008 9E 01 SHIFT          :", "0009 A1 01 :UNKNOWN CODESET 6",
              "000A 18 01 CHANNEL ID     :EXCLUSIVE, B1"}},
    WalkCase{"ShiftInsideANonLockingShiftIsNotRecognised", "9E 9D A1",
             {"0008 9E 01 SHIFT          :", "0009 9D 01 :UNKNOWN CODESET 6", "000A A1 01 SENDING COMPLET:"}}));

// An octet with its top bit set is a whole element and is listed with length 01. The upper four
// bits name it, except that A0 is told apart from A1 and AF. For the congestion level the low four
// bits select the detail: 0 is ready, F is not ready, and 5 has no name.
INSTANTIATE_TEST_SUITE_P(SingleOctetElements, ElementWalkTest, testing::Values(
    WalkCase{"NamesByUpperBits", "A0 A1 AF D1 81 C0 E0 F0",
             {"0008 A0 01 MORE DATA      :", "0009 A1 01 SENDING COMPLET:", "000A AF 01 SENDING COMPLET:",
              "000B D1 01 REPEAT INDICATO:", "000C 81 01 RESERVED       :", "000D C0 01 RESERVED       :",
              "000E E0 01 RESERVED       :", "000F F0 01 RESERVED       :"}},
    WalkCase{"CongestionLevelKeepsItsDetailApart", "B0 BF B5",
             {"0008 B0 01 CONGESTION LVL : !RECEIVER READY", "0009 BF 01 CONGESTION LVL : !RECEIVER NOT READY",
              "000A B5 01 CONGESTION LVL : !UNDEFINED [05]"}}));

// Elements cut off by the end of the frame end the walk; octets past an element's own length
// but inside the frame are read by its rendering as they are.
INSTANTIATE_TEST_SUITE_P(Bounds, ElementWalkTest, testing::Values(
    WalkCase{"LengthOctetMissing", "18", {"0008 18 -- CHANNEL ID     :"}},
    WalkCase{"LengthOctetMissingInAnotherCodeset", "96 18",
             {"0008 96 01 SHIFT          :", "0009 18 -- :UNKNOWN CODESET 6"}},
    WalkCase{"TextCutByTheFrameEnd", "18 01 89 70 08 80 31 32",
             {"0008 18 01 CHANNEL ID     :EXCLUSIVE, B1", "000B 70 08 CALLED NUMBER  :12"}},
    WalkCase{"RenderingOctetMissing", "04 02 88", {"0008 04 02 BEARER CAPABIL :"}},
    WalkCase{"RenderingNeedsNoMissingOctet", "04 02 80", {"0008 04 02 BEARER CAPABIL :SPEECH"}},
    WalkCase{"RenderingReadsTheNextElement", "04 01 88 90",
             {"0008 04 01 BEARER CAPABIL :UNRESTRICTED DIGITAL 64K", "000B 90 01 SHIFT          :"}},
    WalkCase{"ZeroLength", "28 00 A1", {"0008 28 00 DISPLAY        :", "000A A1 01 SENDING COMPLET:"}}));

TEST(ElementWalkOptionTest, ElementsNeedTheirOptionBit)
{
    const std::string frame = std::string(kSetupHeader) + "18 01 89";
    // Clearing this one bit must stop the walk but not the header, so the message is still SETUP
    // while the list is empty.
    const FrameDecode without = Decode(frame, kDefaultOptionMask & ~kOptionDecodeElements);
    EXPECT_EQ(without.Text(without.message), "SETUP");
    EXPECT_TRUE(without.elements.empty());
    // The same frame with the default mask gives one element, so the empty list above comes from
    // the option and not from the octets.
    EXPECT_EQ(Decode(frame).elements.size(), 1u);
}

TEST(ElementWalkCodesetTest, EachElementKeepsTheCodesetItWasReadIn)
{
    // 9E is read in codeset 0 and moves only the element 04 01 80 to codeset 6. The walk is then
    // back in 0, where 96 is recognised as a shift and locks 6 for A1.
    const FrameDecode decode = Decode(std::string(kSetupHeader) + "9E 04 01 80 96 A1");
    std::vector<int> codesets;
    for (const ElementDecode& e : decode.elements)
        codesets.push_back(e.codeset);
    EXPECT_EQ(codesets, (std::vector<int>{0, 6, 0, 6}));
    // The top bit of the identifier decides this in other codesets too: A1 is a single octet in
    // codeset 6, while 04 has a length octet there.
    EXPECT_TRUE(decode.elements[0].singleOctet);
    EXPECT_FALSE(decode.elements[1].singleOctet);
    EXPECT_TRUE(decode.elements[3].singleOctet);
}

}  // namespace
}  // namespace tovik::trace
