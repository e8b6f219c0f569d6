// The management messages as the driver receives them, and the link state texts.

#include "tests/service/ServiceTestSupport.h"

#include "protocol/TavProtocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tovik::test {
namespace {

using driver::ScenarioKind;

// Sends management requests through a session with the simulated driver and compares the bytes
// that reach it with the expected message. Each table row pairs a call with its message: the
// request is exchanged for its answer, then the last write the tap recorded is taken apart. The
// other tests check that overlong link configuration texts are refused before anything is written,
// and that link states are copied out as text with nothing after the terminator.
struct RequestCase {
    const char* name;
    // Takes a plain function as well as a lambda that supplies further arguments, such as the link
    // number.
    std::function<int(TavDevice, std::uint32_t, std::uint32_t)> send;
    std::uint16_t headerLength;
    // Header and data in one run; whatever lies past headerLength is data. The line configuration
    // is 20 bytes with a 16-byte header, which leaves 4 of data, while the trace switch carries
    // its mask inside a 20-byte header and has no data.
    Bytes message;
};

TEST(TavManagement, EachRequestSendsItsHeaderAndData)
{
    // Numbers go out low byte first, so the 0x2345 that remains is sent as 45 23.
    std::uint32_t wide = 0x12345;  // only its low 16 bits reach the message
    const RequestCase cases[] = {
        {"line enable", TavLineEnable, 16, Hex("02 00 01 00 00 90 00 00 00 00 00 00 11 00 00 00")},
        {"line disable", TavLineDisable, 16, Hex("02 00 01 00 00 8F 00 00 00 00 00 00 11 00 00 00")},
        {"line status", TavLineGetStatus, 16, Hex("02 00 01 00 00 88 00 00 00 00 00 00 11 00 00 00")},
        {"line statistics", TavLineGetStatistics, 16, Hex("02 00 01 00 00 8B 00 00 00 00 00 00 11 00 00 00")},
        {"zero line statistics", TavLineZeroStatistics, 16, Hex("02 00 01 00 00 8C 00 00 00 00 00 00 11 00 00 00")},
        {"link 1 status", [](TavDevice d, std::uint32_t r, std::uint32_t c) { return TavLinkGetStatus(d, r, c, 1); },
         16, Hex("02 00 01 00 00 89 00 00 00 00 00 00 11 01 00 00")},
        {"link 2 status", [](TavDevice d, std::uint32_t r, std::uint32_t c) { return TavLinkGetStatus(d, r, c, 2); },
         16, Hex("02 00 01 00 00 89 00 00 00 00 00 00 11 02 00 00")},
        {"link 2 statistics",
         [](TavDevice d, std::uint32_t r, std::uint32_t c) { return TavLinkGetStatistics(d, r, c, 2); }, 16,
         Hex("02 00 01 00 00 8D 00 00 00 00 00 00 11 02 00 00")},
        {"zero link 1 statistics",
         [](TavDevice d, std::uint32_t r, std::uint32_t c) { return TavLinkZeroStatistics(d, r, c, 1); }, 16,
         Hex("02 00 01 00 00 8E 00 00 00 00 00 00 11 01 00 00")},
        {"line configuration 0x12345",
         [wide](TavDevice d, std::uint32_t r, std::uint32_t c) { return TavLineSetConfig(d, r, c, wide); }, 16,
         Hex("02 00 01 00 00 94 00 00 00 00 00 00 11 00 00 00  45 23 00 00")},
        {"link 2 configuration, texts of two and seven characters",
         [](TavDevice d, std::uint32_t r, std::uint32_t c) { return TavLinkSetConfig(d, r, c, "AB", "1234567", 2); },
         16,
         Hex("02 00 01 00 00 96 00 00 00 00 00 00 11 02 00 00"
             "  00 00 01 00 00 00 01 00  FA 07 31 32 33 34 35 36 37 00 00 00  FB 00 00 00  FC 02 41 42"
             "  00 00 00 00 00 00 00 00")},
        {"trace on",
         [](TavDevice d, std::uint32_t r, std::uint32_t c) { return TavLineTraceControlEnable(d, r, c, 28); }, 20,
         Hex("02 00 01 00 00 99 00 00 00 00 00 00 11 00 00 00 1C 00 00 00")},
        {"trace off", TavLineTraceControlDisable, 20, Hex("02 00 01 00 00 99 00 00 00 00 00 00 11 00 00 00 00 00 00 00")},
    };
    TavSession session(FastConfig(ScenarioKind::Idle));
    ASSERT_EQ(session.Open(), 0);
    for (const RequestCase& c : cases) {
        SCOPED_TRACE(c.name);
        Answer answer;
        // Without an answer the test stops here, as the last write might still be that of the row
        // before.
        ASSERT_TRUE(session.Exchange(
            [&] { return c.send(session.Device(), session.Registration(), session.ConnectionId()); }, answer));
        // The simulated driver understood every one of them.
        EXPECT_EQ(answer.Status(), 0u);
        // The tap also holds the write made by Open and those of earlier rows, so this request is
        // the last entry.
        driver::TapRecord sent = session.Tap().Writes().back();
        EXPECT_EQ(sent.Registration(), session.Registration());
        EXPECT_EQ(sent.Connection(), session.ConnectionId());
        EXPECT_EQ(sent.WriteClass(), 2);
        EXPECT_EQ(sent.HeaderLength(), c.headerLength);
        EXPECT_EQ(sent.DataLength(), c.message.size() - c.headerLength);
        auto message = sent.Message();
        EXPECT_EQ(Bytes(message.begin(), message.end()), c.message);
    }
}

TEST(TavManagement, LinkConfigurationTextsMustFitTheirLengthOctet)
{
    TavSession session(FastConfig(ScenarioKind::Idle));
    ASSERT_EQ(session.Open(), 0);
    // 127 is the longest text accepted. Each text follows a two-byte prefix and is filled up with
    // zeros to a multiple of four: 2 + 127 = 129 becomes 132, just as the seven-character text
    // above takes 12 bytes.
    const std::string longest(127, 'x');
    const std::string tooLong(128, 'y');
    // Counted after Open, which writes a message of its own; an unchanged count shows that the
    // refused calls sent nothing.
    const std::size_t writesBefore = session.Tap().Writes().size();
    // The overlong text is tried in each position with a short one beside it, so both arguments
    // are shown to be checked.
    EXPECT_EQ(TavLinkSetConfig(session.Device(), session.Registration(), session.ConnectionId(), tooLong.c_str(), "1", 1),
              87);
    EXPECT_EQ(TavLinkSetConfig(session.Device(), session.Registration(), session.ConnectionId(), "1", tooLong.c_str(), 1),
              87);
    EXPECT_EQ(session.Tap().Writes().size(), writesBefore);

    Answer answer;
    ASSERT_TRUE(session.Exchange(
        [&] {
            return TavLinkSetConfig(session.Device(), session.Registration(), session.ConnectionId(), longest.c_str(),
                                    longest.c_str(), 1);
        },
        answer));
    EXPECT_EQ(answer.Status(), 0u);
    // Two elements of 2 + 127 + 3 bytes, the empty one, the fixed 8 and the 8 after.
    EXPECT_EQ(session.Tap().Writes().back().DataLength(), 8 + 132 + 4 + 132 + 8);
}

struct StateCase {
    // Copies the text into the buffer that the pointer refers to and returns the number of bytes
    // copied, terminator included.
    int (*get)(std::uint32_t, char**);
    std::uint32_t state;
    const char* text;
};

TEST(TavManagement, LinkStateTextsTakeTheLowEightBits)
{
    // 0x107 is looked up as 7 and 0x304 as 4. The states 8 and 5 lie just past these and give the
    // unknown text.
    const StateCase cases[] = {
        {GetL2LinkStateString, 0, "TEI unassigned"},
        {GetL2LinkStateString, 0x107, "Timer recovery"},
        {GetL2LinkStateString, 8, "State unknown"},
        {GetL3LinkStateString, 2, "Layer 3 initialization request retrying"},
        {GetL3LinkStateString, 0x304, "Layer 3 not initialized"},
        {GetL3LinkStateString, 5, "State unknown"},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.state);
        // The longest text here has 39 characters, 40 bytes with its terminator, so the byte after
        // it is still inside the buffer.
        char buffer[48];
        // A filler other than zero keeps a missing terminator from going unnoticed and makes a
        // stray write after the text visible.
        std::memset(buffer, 0x7E, sizeof buffer);
        char* text = buffer;
        int copied = c.get(c.state, &text);
        EXPECT_EQ(copied, static_cast<int>(std::strlen(c.text) + 1));
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(buffer[copied], 0x7E);  // nothing past the terminator
    }
}

}  // namespace
}  // namespace tovik::test
