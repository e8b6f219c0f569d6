// tovik calls, problems and ladder, and --filter of records, list and decode, on logs built from
// scripted frames.

#include "tests/analysis/TraceScript.h"
#include "tests/cli/CliTestSupport.h"
#include "tests/support/Golden.h"
#include "tests/support/TempDir.h"

#include "platform/Registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tovik::cli {
namespace {

using clitest::RunCli;
using test::Nt;
using test::Te;

// Runs the analysis commands on two small logs written anew for each test: call.log holds one
// answered outgoing call, busy.log a call the network clears as busy. SetUp also loads the
// registry, whose configuration supplies the terminal's directory number, and TearDown resets it
// because it is shared by the whole process. Tests compare complete output where layout matters
// and search for fragments or count lines elsewhere. Expected record numbers, times and causes
// follow from the scripted frames, so a changed script means changed expectations throughout.
class AnalysisCommandsTest : public testing::Test {
protected:
    void SetUp() override
    {
        const char* source = std::getenv("TOVIK_SOURCE_DIR");
        // There is no fallback directory here. A failed assertion in SetUp makes the framework
        // skip the test body, while TearDown still runs.
        ASSERT_NE(source, nullptr);
        ASSERT_TRUE(platform::LoadRegistryFile(std::string(source) + "/res/registry.reg"));
        const auto steps = test::AnsweredOutgoingCall();
        test::WriteFileBytes(m_dir.File("call.log"), test::ScriptLog(steps));
        // The first argument is the time in hundredths of a second after 10:00:00.00, so 305
        // becomes 10:00:03.05. The position in the array is the record number. Call references 01
        // and 81 name the same call 1, as the high bit only tells which side the message comes
        // from. The cause octet 91 without its high bit is hex 11, cause 17.
        const test::ScriptStep troubled[] = {
            Nt(0, "FE FF 03 0F 12 34 02 81"),                           // 0 TEI 64 assigned
            Te(100, "00 81 00 00 08 01 01 05 70 04 80 31 32 33"),        // 1 SETUP to 123
            Nt(200, "02 81 00 02 08 01 81 45 08 02 80 91"),              // 2 DISCONNECT, busy
            Te(300, "00 81 02 02 08 01 01 4D"),                          // 3 RELEASE
            Nt(305, "02 81 02 04 08 01 81 5A"),                          // 4 RELEASE COMPLETE
        };
        test::WriteFileBytes(m_dir.File("busy.log"), test::ScriptLog(troubled));
    }
    void TearDown() override { platform::ResetRegistry(); }

    std::string Log(const char* name) const { return m_dir.File(name).string(); }

    test::TempDir m_dir;
};

TEST_F(AnalysisCommandsTest, CallsAsATableAndAsJson)
{
    // The whole table is compared, header and padding included, so a change in column width shows
    // up here.
    const auto table = RunCli({"calls", Log("call.log")});
    ASSERT_EQ(table.status, kExitSuccess) << table.err;
    EXPECT_EQ(table.out,
              "call dir      TEI terminal           calling          called           bearer                    "
              "channel          SETUP          set-up  duration outcome      cause\n"
              "   1 outgoing  64 408 - 555 - 1234   4085551234       2125550147       SPEECH                    "
              "EXCLUSIVE, B1    10:00:00.00       6.00     20.05 answered     (16) NORMAL CALL CLEARING\n");

    // The call was not connected, so alerting, connect and both durations are null, not zero.
    // Record 0, the TEI assignment, belongs to no call and is missing from the records list.
    const auto json = RunCli({"calls", "--json", Log("busy.log")});
    ASSERT_EQ(json.status, kExitSuccess) << json.err;
    EXPECT_EQ(json.out,
              "{\"call\":1,\"direction\":\"outgoing\",\"line\":0,\"tei\":64,\"crv\":1,\"dn\":null,\"spid\":null,"
              "\"calling\":\"\",\"called\":\"123\",\"bearer\":\"\",\"channel\":\"\",\"times\":{"
              "\"setup\":{\"record\":1,\"time\":\"10:00:01.00\"},\"alerting\":null,\"connect\":null,"
              "\"disconnect\":{\"record\":2,\"time\":\"10:00:02.00\"},"
              "\"release_complete\":{\"record\":4,\"time\":\"10:00:03.05\"}},"
              "\"setup_seconds\":null,\"duration_seconds\":null,\"outcome\":\"rejected\",\"cleared_by\":\"NT\","
              "\"cause\":17,\"cause_text\":\"USER BUSY\",\"records\":[1,2,3,4]}\n");
}

TEST_F(AnalysisCommandsTest, ProblemsWithRecordTimeAndSeverity)
{
    // Of the five records only two give a problem: the TEI assignment at 0 and the DISCONNECT at
    // 200 hundredths, shown as 10:00:02.00.
    const auto text = RunCli({"problems", Log("busy.log")});
    ASSERT_EQ(text.status, kExitSuccess) << text.err;
    EXPECT_EQ(text.out,
              " record time        level   problem\n"
              "      0 10:00:00.00 note    The network assigned TEI 64.\n"
              "      2 10:00:02.00 warning Call 1 was cleared by the network with cause 17 USER BUSY.\n");
    // Each problem is an object on its own line, with no array around them. The TEI note concerns
    // no call, so its call is null.
    const auto json = RunCli({"problems", "--json", Log("busy.log")});
    EXPECT_EQ(json.out,
              "{\"record\":0,\"time\":\"10:00:00.00\",\"severity\":\"note\",\"call\":null,"
              "\"text\":\"The network assigned TEI 64.\"}\n"
              "{\"record\":2,\"time\":\"10:00:02.00\",\"severity\":\"warning\",\"call\":1,"
              "\"text\":\"Call 1 was cleared by the network with cause 17 USER BUSY.\"}\n");
}

TEST_F(AnalysisCommandsTest, LadderAsTextMatchesItsGoldenFile)
{
    // The terminal's side carries the directory number of the stored configuration.
    const auto messages = RunCli({"ladder", Log("call.log"), "1"});
    ASSERT_EQ(messages.status, kExitSuccess) << messages.err;
    test::CompareWithGoldenFile(messages.out, "cli", "ladder-messages.txt");
    const auto frames = RunCli({"ladder", "--frames", Log("call.log"), "1"});
    ASSERT_EQ(frames.status, kExitSuccess) << frames.err;
    // Counts matches by searching again one character after the last hit. The spaces in " RR "
    // keep the letters from matching inside a longer word.
    const auto count = [](const std::string& text, std::string_view what) {
        std::size_t n = 0;
        for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; ++at)
            ++n;
        return n;
    };
    EXPECT_EQ(count(messages.out, " RR "), 0u);
    EXPECT_EQ(count(frames.out, " RR "), 2u) << "the two RR frames inside the call, not the one after it";
}

TEST_F(AnalysisCommandsTest, LadderAsSvgFile)
{
    // The picture goes to the named file, and the output stream must stay empty.
    const std::string svg = m_dir.File("call.svg").string();
    const auto run = RunCli({"ladder", Log("call.log"), "1", "--svg", svg});
    ASSERT_EQ(run.status, kExitSuccess) << run.err;
    EXPECT_EQ(run.out, "");
    const std::string picture = test::ReadFileText(svg);
    EXPECT_TRUE(picture.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\""));
    EXPECT_NE(picture.find(">RELEASE COMPLETE</text>"), std::string::npos);
}

TEST_F(AnalysisCommandsTest, LadderRefusals)
{
    // Arguments that are wrong in themselves, such as call 0 or "x", are usage errors. Call 2 is a
    // valid number that this log does not hold, so it is a plain failure and the message gives the
    // number of calls present.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* error;
    } cases[] = {
        {{"ladder", Log("call.log"), "2"}, kExitFailure, "tovik ladder: the trace holds 1 calls; there is no call 2\n"},
        {{"ladder", Log("call.log"), "0"}, kExitUsage, "tovik ladder: CALL is a call number from 1 on\n"},
        {{"ladder", Log("call.log"), "x"}, kExitUsage, "tovik ladder: CALL is a call number from 1 on\n"},
        {{"ladder", Log("call.log")}, kExitUsage, ""},
        {{"ladder", Log("call.log"), "1", "--png", "x.png"},
         kExitUsage,
         "tovik ladder: PNG pictures are drawn by the desktop program; use --svg\n"},
        {{"ladder", Log("call.log"), "1", "--svg"}, kExitUsage, "tovik ladder: --svg takes one output file\n"},
    };
    for (const auto& c : cases) {
        // The views point into the strings of the case, which live until the loop is over.
        const auto run = RunCli(std::vector<std::string_view>(c.args.begin(), c.args.end()));
        EXPECT_EQ(run.status, c.status) << c.args.back();
        EXPECT_TRUE(run.err.starts_with(c.error)) << run.err;
        // The value find must not return depends on the case: for a usage error it is npos, so the
        // usage text has to appear.
        EXPECT_NE(run.err.find("usage: tovik ladder"), c.status == kExitUsage ? std::string::npos : 0u) << run.err;
    }
}

TEST_F(AnalysisCommandsTest, FilterSelectsTheRecordsOfRecordsListAndDecode)
{
    const auto records = RunCli({"records", "--filter", "call=1 and src=NT", Log("call.log")});
    ASSERT_EQ(records.status, kExitSuccess) << records.err;
    std::vector<int> shown;
    // Only "record " at the start of a line counts as a heading; the same word inside a line is
    // passed over. The step of 7 is the length of that word with its space, and stoi stops at the
    // first character after the number.
    for (std::size_t at = 0; (at = records.out.find("record ", at)) != std::string::npos; at += 7) {
        if (at == 0 || records.out[at - 1] == '\n')
            shown.push_back(std::stoi(records.out.substr(at + 7)));
    }
    EXPECT_EQ(shown, (std::vector<int>{2, 4, 5, 9}));

    const auto all = RunCli({"list", Log("call.log")});
    const auto setups = RunCli({"list", "--filter", "msg=SETUP or frame=RR", Log("call.log")});
    ASSERT_EQ(setups.status, kExitSuccess) << setups.err;
    // The head of the listing stays; of the entries, the SETUP and the three RR frames.
    const auto lines = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    // Subtracting the two line counts cancels the head, which both listings share. Twelve entries
    // less the four kept leaves a difference of eight.
    EXPECT_EQ(lines(all.out) - lines(setups.out), 12 - 4);
    EXPECT_NE(setups.out.find("SETUP"), std::string::npos);
    // This also rules out RELEASE COMPLETE, which contains the same word.
    EXPECT_EQ(setups.out.find("RELEASE"), std::string::npos);

    // The filter looks at the cause a message carries, so the DISCONNECT with cause 16 is decoded
    // and the SETUP of the same call is not.
    const auto decoded = RunCli({"decode", "--filter", "cause=16", Log("call.log")});
    ASSERT_EQ(decoded.status, kExitSuccess) << decoded.err;
    EXPECT_NE(decoded.out.find("DISCONNECT"), std::string::npos);
    EXPECT_EQ(decoded.out.find("SETUP"), std::string::npos);
}

TEST_F(AnalysisCommandsTest, BadFilterShowsWhereAndWhy)
{
    // The filter text is ten characters long, so the missing term is reported at offset 10, just
    // past its end. The caret stands after twelve spaces: two of indent and ten for the text.
    // Nothing may be printed before the filter has been refused.
    for (const char* command : {"list", "decode", "records"}) {
        const auto run = RunCli({command, "--filter", "tei=64 and", Log("call.log")});
        EXPECT_EQ(run.status, kExitUsage) << command;
        EXPECT_EQ(run.out, "") << command;
        EXPECT_TRUE(run.err.find("--filter: a term is expected after 'and' at 10\n  tei=64 and\n            ^\n") !=
                    std::string::npos)
            << run.err;
    }
    // Each filter is valid alone, yet a second one is refused and does not replace or extend the
    // first.
    const auto twice = RunCli({"records", "--filter", "tei=64", "--filter", "sapi=0", Log("call.log")});
    EXPECT_EQ(twice.status, kExitUsage);
    EXPECT_NE(twice.err.find("one --filter only"), std::string::npos);
}

}  // namespace
}  // namespace tovik::cli
