// tovik simulate: the simulated line recorded through the device into a trace log.

#include "tests/cli/CliTestSupport.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"

#include "cli/Commands.h"
#include "driver/FennTavDriver.h"
#include "platform/Registry.h"
#include "tracefile/RecordReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

namespace tovik::test {
namespace {

// tovik simulate with args, through the command table.
clitest::RunResult Simulate(std::vector<std::string_view> args)
{
    // RunCli adds the program name itself, so the command must come first here. args is a copy,
    // and the caller's list stays as it was.
    args.insert(args.begin(), "simulate");
    return clitest::RunCli(args);
}

class SimulateCommand : public ::testing::Test {
protected:
    // Loads the registry from the source tree named by TOVIK_SOURCE_DIR. Without that variable or
    // the file the assertion fails and the test body does not run. The registry is shared by the
    // whole process, so TearDown resets it for the next test.
    void SetUp() override
    {
        const char* source = std::getenv("TOVIK_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        ASSERT_TRUE(platform::LoadRegistryFile(std::string(source) + "/res/registry.reg"));
    }
    void TearDown() override { platform::ResetRegistry(); }

    // Record counts by type, and the records' seconds from the first one.
    struct Log {
        std::map<std::uint16_t, int> types;
        int records = 0;
        long span = 0;
        bool firstIsOne = false;
        bool clean = false;
        bool hasTeiRequest = false;
        bool hasSetup = false;
    };
    // Reads a log back with the program's own reader and sums it up. A file that cannot be opened
    // or whose header is refused gives the default Log, where clean is false and the counts are
    // zero, so callers notice it by their checks.
    static Log Read(const std::string& path)
    {
        Log log;
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file)
            return log;
        tracefile::TraceLogReader reader(file, tracefile::ReaderKind::LogLoader);
        // -1 marks that no record has been seen; a real time of day is 0 or more.
        long first = -1;
        if (reader.ReadFileHeader()) {
            tracefile::TraceLogReader::Next next;
            while ((next = reader.ReadRecord()) == tracefile::TraceLogReader::Next::Record) {
                tracefile::RecordView r = reader.Current();
                long second = (r.Hour() * 60L + r.Minute()) * 60L + r.Second();
                if (first < 0) {
                    first = second;
                    log.firstIsOne = r.Sequence() == 1;
                }
                // Records carry only the time of day, so the difference is folded into 0 to 86399.
                // From 23:59:50 (86390) to 00:01:40 (100) it is -86290, and adding 86400 gives
                // 110. Each record overwrites the value, so the last one decides.
                log.span = ((second - first) % 86400 + 86400) % 86400;
                ++log.types[r.Type()];
                ++log.records;
                const std::uint8_t* d = r.Data();
                // The identity request of Q.921: eight bytes, address 0xFC for SAPI 63 from the
                // terminal's side, and message type 1 at offset 6.
                if (r.Type() == tracefile::kRecordDChannel && r.DataLength() == 8 && d[0] == 0xFC && d[6] == 1)
                    log.hasTeiRequest = true;
                if (r.Type() == tracefile::kRecordDChannel && r.DataLength() > 7 && (d[2] & 1) == 0 && d[4] == 8 &&
                    d[7] == 0x05)
                    log.hasSetup = true;
            }
            // The loop also ends on a bad record; only a regular end of the log counts as clean.
            log.clean = next == tracefile::TraceLogReader::Next::End;
        }
        std::fclose(file);
        return log;
    }

    TempDir m_dir;
};

TEST_F(SimulateCommand, RecordsTheLineIntoATraceLog)
{
    struct Case {
        std::vector<std::string_view> scenario;
        bool teiRequest;  // the line's bring-up is recorded
    };
    const Case cases[] = {
        {{}, false},  // the line is in service already
        {{"--scenario", "BringUp"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario.empty() ? "default" : c.scenario[1]);
        std::string path = m_dir.File("sim.log").string();
        std::vector<std::string_view> args = c.scenario;
        args.insert(args.end(), {"--seconds", "120", path});
        clitest::RunResult output = Simulate(args);
        ASSERT_EQ(output.status, cli::kExitSuccess) << output.err;
        Log log = Read(path);
        EXPECT_TRUE(log.clean);
        EXPECT_TRUE(log.firstIsOne);
        // The number the command prints must equal the records really found in the file.
        EXPECT_EQ(output.out, std::to_string(log.records) + " records, 120 seconds of line time, in " + path + "\n");
        EXPECT_GT(log.types[tracefile::kRecordDChannel], 40);
        EXPECT_GT(log.types[tracefile::kRecordAscii], 10);
        // Uses count because the index operator would add an entry for a type that is absent.
        EXPECT_EQ(log.types.count(tracefile::kRecordLayer1), 0u) << "layer 1 only when asked for";
        EXPECT_EQ(log.hasTeiRequest, c.teiRequest);
        EXPECT_TRUE(log.hasSetup);
        EXPECT_LE(log.span, 120);
        EXPECT_GE(log.span, 100) << "time stamps follow the line's time, not the recording's";
    }
}

TEST_F(SimulateCommand, Layer1OnRequest)
{
    // The activation: INFO 1 sent, INFO 2 heard, INFO 4 heard.
    std::string path = m_dir.File("l1.log").string();
    // BringUp is named because the default scenario starts with the line in service and would have
    // no activation to record.
    ASSERT_EQ(Simulate({"--layer1", "--scenario", "BringUp", "--seconds", "5", path}).status, cli::kExitSuccess);
    EXPECT_EQ(Read(path).types[tracefile::kRecordLayer1], 3);
}

TEST_F(SimulateCommand, UsageErrors)
{
    std::string path = m_dir.File("x.log").string();
    // Good and bad parts are mixed, so each row has one fault: a missing file name, seconds
    // outside the range or not a whole number, a value missing at the end, an unknown option, two
    // files, an unknown scenario. 86401 is one second more than a day.
    const std::vector<std::vector<std::string_view>> cases = {
        {},
        {"--seconds", "10"},
        {"--seconds", "0", path},
        {"--seconds", "86401", path},
        {"--seconds", "ten", path},
        {"--seconds", "10x", path},
        {path, "--seconds"},
        {"--fast", path},
        {path, path},
        {"--scenario", "Busy", path},
    };
    for (const auto& args : cases) {
        clitest::RunResult output = Simulate(args);
        EXPECT_EQ(output.status, cli::kExitUsage) << (args.empty() ? "" : args[0]);
        EXPECT_NE(output.err.find("usage: tovik simulate"), std::string::npos);
    }
    EXPECT_NE(Simulate({"--scenario", "Busy", path}).err.find("Calls, BringUp, Idle, LineDown or Troubled"),
              std::string::npos);
    // Most rows carry a usable path, so this shows that arguments are refused before the log is
    // created.
    EXPECT_FALSE(std::filesystem::exists(path));
    clitest::RunResult help = Simulate({"--help"});
    EXPECT_EQ(help.status, cli::kExitSuccess);
    EXPECT_NE(help.out.find("usage: tovik simulate"), std::string::npos);
    EXPECT_EQ(help.out.find("cannot be opened"), std::string::npos) << "layer-1 logs open";
}

TEST_F(SimulateCommand, Failures)
{
    clitest::RunResult unwritable = Simulate({"--seconds", "5", m_dir.File("no/such/dir.log").string()});
    EXPECT_EQ(unwritable.status, cli::kExitFailure);
    EXPECT_NE(unwritable.err.find("cannot create"), std::string::npos);

    // The device already served by another driver of this process.
    driver::InstalledDriver other = driver::InstallFennTavDriver(driver::DefaultDriverConfig());
    // If this driver were not installed, the run below would not meet a taken device, so the test
    // stops here.
    ASSERT_TRUE(other.registration.IsValid());
    clitest::RunResult taken = Simulate({"--seconds", "5", m_dir.File("taken.log").string()});
    EXPECT_EQ(taken.status, cli::kExitFailure);
    EXPECT_NE(taken.err.find("FENNTAV"), std::string::npos);
}

TEST_F(SimulateCommand, ALogThatCannotBeWrittenWholeLeavesTheEarlierOneAsItWas)
{
    const std::string path = m_dir.File("line.log").string();
    WriteFileBytes(path, {'e', 'a', 'r', 'l', 'i', 'e', 'r'});
    clitest::RunResult full;
    {
        // The limit covers only this run; it is gone before the checks and the second run, which
        // needs to write a whole log.
        FileSizeLimit limit(2000);
        full = Simulate({"--seconds", "600", path});
    }
    EXPECT_EQ(full.status, cli::kExitFailure);
    EXPECT_NE(full.err.find("cannot write " + path), std::string::npos) << full.err;
    EXPECT_EQ(ReadFileText(path), "earlier");
    // The earlier log is the only file, so the part written before the limit was hit has been
    // removed.
    EXPECT_EQ(DirectoryNames(m_dir.Path()), std::vector<std::string>{"line.log"});

    // The same path again in the same process: the failed run must have let go of the device,
    // since a second driver would be refused. A size above the header's shows that records
    // replaced the old text.
    clitest::RunResult whole = Simulate({"--seconds", "30", path});
    EXPECT_EQ(whole.status, cli::kExitSuccess) << whole.err;
    EXPECT_GT(ReadFileBytes(path).size(), tracefile::kFileHeaderSize);
    EXPECT_EQ(DirectoryNames(m_dir.Path()), std::vector<std::string>{"line.log"});
}

}  // namespace
}  // namespace tovik::test
