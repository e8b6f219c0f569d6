/*
 * Tests the records command in its JSON and its plain form on logs written to a temporary
 * directory. Where list and decode print nothing for a broken log, records keeps the output of the
 * records before the fault and then gives the reason with status 1. Wrong arguments give status 2.
 */
#include "cli/Commands.h"
#include "tests/cli/CliTestSupport.h"

#include "tests/support/TempDir.h"
#include "tests/support/TraceBytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace tovik::cli {
namespace {

using test::Bytes;

using clitest::RunCli;
using clitest::RunResult;

class RecordsCommandTest : public testing::Test {
protected:
    // The name is fixed, so each call in a test replaces the log of the call before.
    std::string Write(const Bytes& bytes)
    {
        const auto path = m_dir.File("trace.log");
        test::WriteFileBytes(path, bytes);
        return path.string();
    }
    test::TempDir m_dir;
};

TEST_F(RecordsCommandTest, JsonHasOneObjectPerRecordWithTheRecordsTexts)
{
    // Sequence, time and line get values that differ from one another, so a swapped field shows in
    // the JSON.
    const test::RecordHead head{.sequence = 7, .hour = 14, .minute = 3, .second = 9, .bChannel = 0, .line = 1};
    // RELEASE COMPLETE with a display holding a quote and a byte above 0x7F.
    const Bytes frame{0x00, 0x81, 0x02, 0x02, 0x08, 0x01, 0x85, 0x5A, 0x28, 0x03, 'a', '"', 0xE9};
    const std::string path = Write(test::LogFile({test::FrameRecord(0x00, frame, head), test::AsciiRecord("up\t!")}));
    const RunResult result = RunCli({"records", "--json", path});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // Each control byte 0x02 shifted right by one gives 1, so ns and nr are "001". The call
    // reference 0x85 is 5 with the top bit set, hence D00005, and 0x5A is RELEASE COMPLETE. The
    // display byte 0xE9 becomes the two UTF-8 bytes C3 A9 in the mnemonic, but a dot in the dump.
    // Quotes and line ends are escaped, so the object stays on one line.
    const std::string expectedFirst =
        "{\"index\":0,\"type\":3,\"seq\":7,\"hour\":14,\"minute\":3,\"second\":9,\"hundredths\":0,\"bch\":0,"
        "\"line\":1,\"kind\":\"DCH\",\"source\":\"TE\",\"address\":\"00-064-C\",\"ftype\":\"I\",\"pf\":\"0\","
        "\"ns\":\"001\",\"nr\":\"001\",\"crv\":\"D00005\",\"message\":\"RELEASE COMPLETE\",\"layer3\":1,"
        "\"elements\":[{\"index\":\"0008\",\"id\":\"28\",\"length\":\"03\",\"name\":\"DISPLAY        \","
        "\"mnemonic\":\"a\\\"\xC3\xA9\"}],"
        "\"hexdump\":\"0x0000  00 81 02 02 08 01 85 5A 28 03 61 22 E9           .......Z(.a\\\".   \\r\\n\"}\n";
    // Stops the test when the output is too short, because substr below throws if its start lies
    // past the end.
    ASSERT_GE(result.out.size(), expectedFirst.size());
    EXPECT_EQ(result.out.substr(0, expectedFirst.size()), expectedFirst);
    const std::string second = result.out.substr(expectedFirst.size());
    EXPECT_NE(second.find("\"index\":1,\"type\":1,"), std::string::npos);
    EXPECT_NE(second.find("\"kind\":\"ASC\""), std::string::npos);
    // The tab comes out as four spaces, and the text ends in a line feed, escaped for JSON.
    EXPECT_NE(second.find("\"message\":\"up    !\\n\""), std::string::npos);
    EXPECT_NE(second.find("\"elements\":[]"), std::string::npos);
}

TEST_F(RecordsCommandTest, PrintsTheAcceptedRecordsThenTheReason)
{
    Bytes broken = test::TextRecord(2, Bytes(4, 0));
    // Overwrites four bytes of the record with 9, which makes the reader refuse it. The good
    // record behind it must then stay unprinted in both forms.
    test::PatchLe32(broken, 16, 9);
    const std::string path = Write(test::LogFile({test::AsciiRecord("first"), broken, test::AsciiRecord("never")}));
    for (bool json : {false, true}) {
        const RunResult result = json ? RunCli({"records", "--json", path}) : RunCli({"records", path});
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.out.find("first"), std::string::npos);
        EXPECT_EQ(result.out.find("never"), std::string::npos);
        EXPECT_EQ(result.err, "tovik: Inconsistent Hex Record!\n");
    }
}

TEST_F(RecordsCommandTest, HumanBlocksShowTheDecode)
{
    const Bytes frame{0x02, 0x81, 0x01, 0x01};
    const RunResult result = RunCli({"records", Write(test::LogFile({test::FrameRecord(0x01, frame)}))});
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.out.find("record 0  seq 1  10:20:30.00  B 0  line 1  type 3  DCH"), std::string::npos);
    // A supervisory frame with 0x01 is RR. In the next byte, also 0x01, the lowest bit is P/F and
    // the rest is N(R), so they read 1 and 000. RR has no N(S), so that column is blank.
    EXPECT_NE(result.out.find("NT 00-064-C  RR  P/F 1  N(S)   N(R) 000"), std::string::npos);
    EXPECT_NE(result.out.find("0x0000  02 81 01 01"), std::string::npos);
}

// The rows check only a part of the error text. With no arguments at all the general usage
// appears, not that of one command.
TEST_F(RecordsCommandTest, UsageAndFileErrors)
{
    const struct {
        std::vector<std::string_view> args;
        int status;
        const char* errContains;
    } cases[] = {
        {{"records"}, 2, "usage: tovik records"},
        {{"records", "--xml", "a.log"}, 2, "unknown option '--xml'"},
        {{"records", "a.log", "b.log"}, 2, "usage: tovik records"},
        {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
        {{}, 2, "usage: tovik COMMAND"},
    };
    for (const auto& c : cases) {
        const RunResult result = RunCli(c.args);
        EXPECT_EQ(result.status, c.status);
        EXPECT_NE(result.err.find(c.errContains), std::string::npos) << c.errContains;
    }
    const RunResult missing = RunCli({"records", (m_dir.Path() / "absent.log").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("cannot open"), std::string::npos);
    // Two bytes cannot be a log. The wording differs from the one list and decode use for the same
    // fault, so both are pinned exactly.
    const RunResult notLog = RunCli({"records", Write(Bytes{'h', 'i'})});
    EXPECT_EQ(notLog.status, 1);
    EXPECT_EQ(notLog.err, "tovik: This file is not a valid log file.\n");
}

}  // namespace
}  // namespace tovik::cli
