// tovik pcap and tovik import: what they print, their exit status and their usage errors.

#include "tests/cli/CliTestSupport.h"
#include "tests/interop/CaptureFixtures.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBytes.h"

#include <gtest/gtest.h>

namespace tovik::test {
namespace {

using clitest::RunCli;

// 1797589230 is 20805 days of 86400 s plus 37230 s, and 37230 s is 10:20:30, so the value holds
// only while the local zone is UTC.
constexpr std::int64_t k181226At102030Utc = 1797589230;
const Bytes kSabme{0x00, 0x81, 0x7F};

// GoogleTest builds a new fixture for each test, so no test sees another's files. m_dir has to
// stay declared above the three paths, because members are initialised in declaration order and
// each path is made from it.
class InteropCommands : public ::testing::Test {
protected:
    TimeZone m_utc{"UTC"};
    TempDir m_dir;
    std::string m_log = m_dir.File("in.log").string();
    std::string m_capture = m_dir.File("out.pcap").string();
    std::string m_back = m_dir.File("back.log").string();
};

TEST_F(InteropCommands, PcapCountsThePacketsAndTheRecordsLeftOut)
{
    // Two of the five records are frames and become packets. The other three give one count each:
    // text to ASCII, the type 2 record to hex, the layer-1 record to its own.
    WriteFileBytes(m_log, LogFile({AsciiRecord("up\n"), FrameRecord(0x00, kSabme), Layer1Record(1, 2),
                                   FrameRecord(0x01, kSabme), TextRecord(2, {7})}));
    const auto result = RunCli({"pcap", m_log, m_capture});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "2 packets in " + m_capture + "; 3 records left out (1 ASCII, 1 hex, 1 layer-1, 0 other)\n");
    // Reading the capture back checks the file itself, so a summary line that merely printed the
    // right number would not pass.
    EXPECT_EQ(ReadCapture(m_capture).packets.size(), 2u);
}

TEST_F(InteropCommands, PcapOfABrokenLogFailsWithTheRuleAndLeavesNoCapture)
{
    Bytes log = LogFile({FrameRecord(0x00, kSabme)});
    // The last four octets of the log close its only record. Any value that disagrees with the
    // record makes the reader refuse it, here 1.
    PatchLe32(log, log.size() - 4, 1);
    WriteFileBytes(m_log, log);
    const auto result = RunCli({"pcap", m_log, m_capture});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tovik pcap: " + m_log + ": Inconsistent record contents!\n");
    EXPECT_FALSE(std::filesystem::exists(m_capture));
}

TEST_F(InteropCommands, ImportReportsLeftOutPacketsOnStandardErrorAndExitsWithOne)
{
    // The second frame has 300 octets of value 1 (parentheses, not braces, choose count and
    // value), 20 over the limit of 280 that the message names.
    WritePcap(m_capture, 177, {{LinuxLapdPacket(4, 0, kSabme), k181226At102030Utc},
                               {LinuxLapdPacket(4, 0, Bytes(300, 1)), k181226At102030Utc}});
    auto result = RunCli({"import", m_capture, m_back});
    // Status 1 does not mean that no log was written: the packet that fits is in it. A caller has
    // to read standard error to tell a partial import from a failed one.
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "tovik import: packet 2: its frame of 300 octets is longer than 280 octets; left out\n");
    EXPECT_EQ(result.out, "1 records from 2 packets in " + m_back + "\n");
    EXPECT_EQ(ReadLogFrames(m_back).frames.size(), 1u);

    // The same two paths are used again, so this run also replaces the capture and the log of the
    // first.
    WritePcap(m_capture, 177, {{LinuxLapdPacket(4, 0, kSabme), k181226At102030Utc}});
    result = RunCli({"import", m_capture, m_back});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(result.err.empty());
}

TEST_F(InteropCommands, ImportTakesTheSideOfALapdCaptureFromTheOption)
{
    // Link type 203 has no pseudo-header, so nothing in the capture says who sent the frame.
    WritePcap(m_capture, 203, {{kSabme, k181226At102030Utc}});
    ASSERT_EQ(RunCli({"import", m_capture, m_back}).status, 0);
    EXPECT_EQ(ReadLogFrames(m_back).frames.at(0).side, interop::Side::Terminal);
    // The nt run stands between two runs that expect Terminal. If the last import left the log
    // alone, Network would still be in it and the check would fail.
    ASSERT_EQ(RunCli({"import", "--side", "nt", m_capture, m_back}).status, 0);
    EXPECT_EQ(ReadLogFrames(m_back).frames.at(0).side, interop::Side::Network);
    ASSERT_EQ(RunCli({"import", m_capture, "--side", "te", m_back}).status, 0);
    EXPECT_EQ(ReadLogFrames(m_back).frames.at(0).side, interop::Side::Terminal);
}

TEST_F(InteropCommands, AFailedImportKeepsAnEarlierLogAndNamesTheLinkType)
{
    // Two octets that are no log serve as a marker: they survive only if the failed import never
    // touches the output.
    WriteFileBytes(m_back, {9, 9});
    WritePcap(m_capture, 1, {{Bytes(60, 0), k181226At102030Utc}});
    const auto result = RunCli({"import", m_capture, m_back});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("link-layer type 1 (EN10MB) is not LAPD"), std::string::npos) << result.err;
    // The parentheses around Bytes{9, 9} keep the preprocessor from splitting the macro argument
    // at the comma.
    EXPECT_EQ(ReadFileBytes(m_back), (Bytes{9, 9}));
}

TEST_F(InteropCommands, UsageErrors)
{
    struct Case {
        std::vector<std::string_view> args;
        const char* problem;  // the first line on standard error
    };
    const Case cases[] = {
        {{"pcap", "a.log"}, "usage: tovik pcap FILE.log OUT.pcap"},
        {{"pcap", "a.log", "b", "c"}, "usage: tovik pcap FILE.log OUT.pcap"},
        {{"pcap", "--side", "te", "a", "b"}, "tovik pcap: unknown option '--side'"},
        {{"import", "a.pcap"}, "usage: tovik import [--side te|nt] IN.pcap OUT.log"},
        {{"import", "--side", "user", "a", "b"}, "tovik import: --side wants te or nt"},
        {{"import", "--side"}, "tovik import: --side wants te or nt"},
        {{"import", "-x", "a", "b"}, "tovik import: unknown option '-x'"},
    };
    // Status 2 is kept for usage errors, apart from the 1 of a run that failed. The named files do
    // not exist, so a command that opened them before checking its arguments would not give these
    // messages.
    for (const Case& c : cases) {
        const auto result = RunCli(c.args);
        EXPECT_EQ(result.status, 2) << c.problem;
        // Only the first line is compared, so usage text may follow it. Without a newline find
        // gives npos and substr keeps the whole text.
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.problem);
    }
    const auto help = RunCli({"import", "--help"});
    EXPECT_EQ(help.status, 0);
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    EXPECT_EQ(help.out.rfind("usage: tovik import", 0), 0u);
}

}  // namespace
}  // namespace tovik::test
