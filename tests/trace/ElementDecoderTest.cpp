// Names and renderings of the variable-length information elements, including elements whose
// octets run past the end of the frame.

#include "trace/ElementDecoder.h"
#include "trace/OctetReader.h"

#include "tests/trace/HexFrame.h"

#include <gtest/gtest.h>

#include <string>

namespace tovik::trace {
namespace {

using test::HexFrame;

// Feeds single information elements to DecodeElement and checks its two results: the returned name
// and the mnemonic it writes to its second argument. The RenderingCase tables go through
// Mnemonic() and look only at the mnemonic; the NameCase table looks only at the name. The hex is
// first turned into a HexFrame, whose block ends with the last octet given, so the element and the
// frame can end at different places.
struct RenderingCase {
    std::string element;   // from the identifier to the end of the frame
    // Empty when the element is expected to show no rendering.
    std::string mnemonic;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of RenderingCase. A failing case is then reported by its hex text.
void PrintTo(const RenderingCase& c, std::ostream* os)
{
    *os << '[' << c.element << ']';
}

std::string Mnemonic(const std::string& hex)
{
    // The frame needs a name of its own: Octets() is only a view of its block, which must live
    // until DecodeElement has returned.
    const HexFrame element(hex);
    std::string mnemonic;
    // The returned name is dropped here; ElementNameTest checks it.
    DecodeElement(OctetReader(element.Octets()), mnemonic);
    return mnemonic;
}

// Joins the copies without a separator, so a caller that wants spaced octets puts the space into
// the argument. A count of 0 gives an empty string.
std::string Repeated(const std::string& octets, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += octets;
    return text;
}

class ElementRenderingTest : public testing::TestWithParam<RenderingCase> {};

TEST_P(ElementRenderingTest, RendersTheMnemonic)
{
    EXPECT_EQ(Mnemonic(GetParam().element), GetParam().mnemonic);
}

// In the first content octet the low five bits select the capability and bits 0x60 the coding
// standard: 0x88 gives 08, unrestricted digital, while 0xA8 has standard 1 and 0xE8 standard 3,
// which are reported instead of a capability. The second octet adds the rate for the digital and
// video cases only; speech and 3.1 kHz audio ignore it. 0xC0 there reads as packet, and a rate
// without a name, as in 0x99, adds nothing.
INSTANTIATE_TEST_SUITE_P(BearerCapability, ElementRenderingTest, testing::Values(
    RenderingCase{"04 02 88 90", "UNRESTRICTED DIGITAL 64K"},
    RenderingCase{"04 03 80 90 A2", "SPEECH"},
    RenderingCase{"04 02 90 90", "3.1KHZ AUDIO"},
    RenderingCase{"04 02 89 93", "RESTRICTED DIGITAL 384K"},
    RenderingCase{"04 02 91 95", "UNRESTR DIGITAL W/TONES 1536K"},
    RenderingCase{"04 02 98 18", "VIDEO MULTIRATE"},
    RenderingCase{"04 02 88 C0", "UNRESTRICTED DIGITAL PACKET"},
    RenderingCase{"04 02 88 99", "UNRESTRICTED DIGITAL"},
    RenderingCase{"04 02 83 90", "UNDEFINED [03]"},
    RenderingCase{"04 02 A8 90", "Unknown coding standard [1]"},
    RenderingCase{"04 02 E8 90", "Unknown coding standard [3]"}));

// The cause follows the first octet that has its top bit set, so "00 80 90" and "80 90" both give
// 0x90 & 0x7F = 16. A value without a name still shows its number, as 4 does.
INSTANTIATE_TEST_SUITE_P(Cause, ElementRenderingTest, testing::Values(
    RenderingCase{"08 02 80 90", "(16) NORMAL CALL CLEARING"},
    RenderingCase{"08 03 00 80 90", "(16) NORMAL CALL CLEARING"},
    RenderingCase{"08 02 80 FF", "(127) INTERNETWORKING"},
    RenderingCase{"08 02 80 84", "(4) UNDEFINED"},
    RenderingCase{"08 02 80 E0", "(96) MANDITORY IE MISSING"}));

// The top two bits do not count: 0xD9 & 0x3F is 0x19, overlap receiving.
INSTANTIATE_TEST_SUITE_P(CallState, ElementRenderingTest, testing::Values(
    RenderingCase{"14 01 0A", "ACTIVE"},
    RenderingCase{"14 01 05", "UNDEFINED [05]"},
    RenderingCase{"14 01 D9", "OVERLAP RECEIVING"}));

// Bit 0x08 of the first octet chooses exclusive or preferred, and without bit 0x20 its low bits
// name the channel. With bit 0x20 a type octet and channel numbers follow, ending at a number with
// the top bit set: "A9 83 01 82" gives B-1, 2. Bit 0x40, as in E9, puts interface octets in
// between, which are skipped. In the long cases seven two-digit numbers bring the text to 41
// characters; a further number that is not the last becomes "...", while the last one, 0x91, is
// still written as 17.
INSTANTIATE_TEST_SUITE_P(ChannelIdentification, ElementRenderingTest, testing::Values(
    RenderingCase{"18 01 89", "EXCLUSIVE, B1"},
    RenderingCase{"18 01 83", "PREFERRED, ANY"},
    RenderingCase{"18 01 80", "PREFERRED, NO B CHANNEL"},
    RenderingCase{"18 01 8A", "EXCLUSIVE, B2"},
    RenderingCase{"18 01 8C", "EXCLUSIVE, D CHANNEL"},
    RenderingCase{"18 03 A9 83 81", "EXCLUSIVE, B-1"},
    RenderingCase{"18 04 A9 83 01 82", "EXCLUSIVE, B-1, 2"},
    RenderingCase{"18 03 A9 93 81", "EXCLUSIVE, B-"},
    RenderingCase{"18 03 A9 E3 81", "EXCLUSIVE, (not CCITT)"},
    RenderingCase{"18 03 A1 86 85", "PREFERRED, H0-5"},
    RenderingCase{"18 03 A9 88 81", "EXCLUSIVE, H11-1"},
    RenderingCase{"18 03 A9 85 81", "EXCLUSIVE"},
    RenderingCase{"18 05 E9 01 81 83 81", "EXCLUSIVE, B-1"},
    // Channel numbers while the text has room: "..." once it has not, then cut to 45.
    RenderingCase{"18 0A A9 83 0A 0B 0C 0D 0E 0F 10 11", "EXCLUSIVE, B-10, 11, 12, 13, 14, 15, 16, ..."},
    RenderingCase{"18 0A A9 83 0A 0B 0C 0D 0E 0F 10 91", "EXCLUSIVE, B-10, 11, 12, 13, 14, 15, 16, 17"},
    RenderingCase{"18 0D A9 83 01 02 03 04 05 06 07 08 09 01 81", "EXCLUSIVE, B-1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 1"},
    RenderingCase{"18 09 A1 89 64 64 64 64 64 64 E4", "PREFERRED, H12-100, 100, 100, 100, 100, 100, "}));

// The value is taken without its top bit: 0x88 reads as 08 in a progress element and 0x82 as 02 in
// a notification. Undefined values show the reduced number, so 0x89 gives [09].
INSTANTIATE_TEST_SUITE_P(ProgressAndNotification, ElementRenderingTest, testing::Values(
    RenderingCase{"1E 02 81 88", "INFO/PATTERN NOW AVAILABLE"},
    RenderingCase{"1E 02 81 82", "DESTINATION NON-ISDN"},
    RenderingCase{"1E 02 81 89", "UNDEFINED [09]"},
    RenderingCase{"27 01 80", "USER SUSPENDED"},
    RenderingCase{"27 01 82", "BEARER SERVICE CHANGE"},
    RenderingCase{"27 01 83", "UNDEFINED [03]"}));

// Date octets are plain binary: 62 0C 1F 17 3B 00 is 98, 12, 31, 23, 59, 0. The case with length 2
// reads the same six octets, as the rendering is bounded by the frame and not by the element's
// length. Signal values keep their top bit, so C1 is undefined and is not read as 41.
INSTANTIATE_TEST_SUITE_P(DateTimeAndSignal, ElementRenderingTest, testing::Values(
    RenderingCase{"29 06 62 0C 1F 17 3B 00", "  98:12:31:23:59:00"},
    RenderingCase{"29 02 62 0C 1F 17 3B 00", "  98:12:31:23:59:00"},
    RenderingCase{"29 06 FF 0C 1F 17 3B 00", "  255:12:31:23:59:00"},
    RenderingCase{"34 01 01", "RING BACK TONE ON"},
    RenderingCase{"34 01 4F", "ALERTING OFF"},
    RenderingCase{"34 01 3F", "TONES OFF"},
    RenderingCase{"34 01 10", "UNDEFINED [10]"},
    RenderingCase{"34 01 C1", "UNDEFINED [C1]"}));

// Texts are the octets as they are: at most 45, up to a 0 octet.
INSTANTIATE_TEST_SUITE_P(Texts, ElementRenderingTest, testing::Values(
    RenderingCase{"28 05 48 45 4C 4C 4F", "HELLO"},
    RenderingCase{"28 03 41 00 42", "A"},
    RenderingCase{"28 02 E9 FF", "\xE9\xFF"},
    RenderingCase{"28 00 41", ""},
    RenderingCase{"28 32" + Repeated(" 41", 50), std::string(45, 'A')},
    RenderingCase{"2C 02 31 23", "1#"},
    RenderingCase{"6C 06 A1 35 35 35 31 32", "55512"},
    RenderingCase{"6C 07 21 80 35 35 35 31 32", "55512"},
    RenderingCase{"6C 01 A1 35", ""},
    RenderingCase{"6D 03 80 50 51", "PQ"},
    RenderingCase{"70 05 80 31 32 33 34", "1234"},
    RenderingCase{"70 01 80", ""},
    RenderingCase{"71 03 80 41 42", "AB"}));

// The reason is the third octet, and it is reached only while the octets before it have their top
// bit clear. In "00 80 81" the second octet ends the group, so 0x81 is not taken as BUSY and the
// result is UNKNOWN. The reason itself is read from the low bits: 0x8A gives 0A.
INSTANTIATE_TEST_SUITE_P(RedirectingNumber, ElementRenderingTest, testing::Values(
    RenderingCase{"74 03 00 00 81", "BUSY"},
    RenderingCase{"74 03 00 00 8A", "CALL FORWARDED"},
    RenderingCase{"74 03 00 00 80", "UNKNOWN"},
    RenderingCase{"74 03 00 00 8C", "UNDEFINED [0C]"},
    RenderingCase{"74 03 00 80 81", "UNKNOWN"},
    RenderingCase{"74 02 80 31", "UNKNOWN"}));

// The octets are complete here, so the empty result comes from the identifier and not from a
// missing octet. The 41 42 of the last case would read "AB" if it were rendered as text.
INSTANTIATE_TEST_SUITE_P(WithoutRendering, ElementRenderingTest, testing::Values(
    RenderingCase{"3A 01 00", ""},
    RenderingCase{"10 02 01 02", ""},
    RenderingCase{"7E 02 41 42", ""}));

// The frame ends inside the element: a rendering that needs a missing octet shows nothing; a text
// ends where the frame does; a rendering that does not need the missing octets is shown.
INSTANTIATE_TEST_SUITE_P(CutOff, ElementRenderingTest, testing::Values(
    RenderingCase{"04", ""},
    RenderingCase{"04 02", ""},
    RenderingCase{"04 02 88", ""},
    RenderingCase{"04 01 80", "SPEECH"},
    RenderingCase{"04 02 A8", "Unknown coding standard [1]"},
    RenderingCase{"08 02 80", ""},
    RenderingCase{"08 03 00 80", ""},
    RenderingCase{"14 01", ""},
    RenderingCase{"18 01", ""},
    RenderingCase{"18 01 89", "EXCLUSIVE, B1"},
    RenderingCase{"18 02 A9", ""},
    RenderingCase{"18 03 A9 83", ""},
    RenderingCase{"18 04 E9 01 02 03", ""},
    RenderingCase{"18 03 A9 93", "EXCLUSIVE, B-"},
    RenderingCase{"1E 02 81", ""},
    RenderingCase{"27 01", ""},
    RenderingCase{"29 06 62 0C 1F 17 3B", ""},
    RenderingCase{"34 01", ""},
    RenderingCase{"28 05 41 42", "AB"},
    RenderingCase{"28 05", ""},
    RenderingCase{"6C 06", ""},
    RenderingCase{"6C 06 A1 35 35", "55"},
    RenderingCase{"74 03 00 00", ""},
    RenderingCase{"74 01 80", "UNKNOWN"}));

struct NameCase {
    const char* element;
    const char* name;   // laid out "%-15s"
};

// Needed next to the overload for RenderingCase, since GoogleTest chooses the printer by the
// parameter's type.
void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << '[' << c.element << ']';
}

class ElementNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(ElementNameTest, NamesTheElement)
{
    const HexFrame element(GetParam().element);
    std::string mnemonic;
    // The mnemonic only serves as the required output argument; the name is the return value,
    // compared with its padding spaces.
    EXPECT_EQ(DecodeElement(OctetReader(element.Octets()), mnemonic), GetParam().name);
}

// The width of 15 is a minimum: CAUSE is padded, while the 16 letters of NETWORK SPECIFIC stay
// whole and push the column out by one. An identifier without a name shows its hex value, padded
// the same way. The last case has no length octet, so the name must depend on the identifier
// alone.
INSTANTIATE_TEST_SUITE_P(Names, ElementNameTest, testing::Values(
    NameCase{"00 00", "SEGMENTED MESSA"},
    NameCase{"04 02 88 90", "BEARER CAPABIL "},
    NameCase{"08 02 80 90", "CAUSE          "},
    NameCase{"20 00", "NETWORK SPECIFIC"},
    NameCase{"7F 00", "ESCAPE EXTENTIO"},
    NameCase{"3A 01 00", "UNDEFINED [3A] "},
    NameCase{"7B 00", "UNDEFINED [7B] "},
    NameCase{"28", "DISPLAY        "}));

}  // namespace
}  // namespace tovik::trace
