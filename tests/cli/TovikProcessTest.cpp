// tovik as a user runs it, in a process of its own: faults of the simulated driver, a disk that
// fills, signals, a closed or full standard output and a terminal.

#include "tests/cli/TovikProcess.h"

#include "tests/support/TempDir.h"
#include "tests/support/TraceBytes.h"
#include "tracefile/TraceFormat.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace tovik::clitest {
namespace {

namespace fs = std::filesystem;

class TovikProcess : public testing::Test {
protected:
    // Standard output on a pipe, the driver with these values in its key.
    ProcessResult Run(std::vector<std::string> args, const std::string& driverValues = {},
                      ProcessOptions options = {})
    {
        test::WriteFileBytes(m_registry, Bytes(RegistryWithDriverValues(driverValues)));
        options.args = std::move(args);
        options.directory = m_dir.Path();
        options.registry = m_registry;
        return RunTovikProcess(options);
    }
    static std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }
    std::string Path(const std::string& name) const { return (m_dir.Path() / name).string(); }
    std::vector<std::string> Names() const { return test::DirectoryNames(m_dir.Path()); }
    std::vector<std::string> CaptureFiles() const
    {
        std::vector<std::string> names;
        for (const std::string& name : Names())
            if (name.rfind("trc", 0) == 0)
                names.push_back(name);
        return names;
    }

    test::TempDir m_dir;
    test::TempDir m_config;
    fs::path m_registry = m_config.File("registry.reg");
};

std::string Dword(const char* name, std::uint32_t value)
{
    char text[80];
    std::snprintf(text, sizeof text, "\"%s\"=dword:%08x\r\n", name, value);
    return text;
}

// A capture with nowhere to put its records fails at once and says why; the commands that capture
// nothing neither need nor make a capture file.
TEST_F(TovikProcess, OnlyACaptureNeedsACaptureFile)
{
    ProcessOptions full;
    full.fileSizeLimit = 20;  // not even a capture file's header fits
    const ProcessResult capture = Run({"capture", "--seconds", "30"}, {}, full);
    EXPECT_EQ(capture.exitStatus, 1);
    EXPECT_NE(capture.err.find("tovik capture: cannot create the capture file " + Path("trc0000.log") +
                               ": No space left on device; nothing was captured"),
              std::string::npos)
        << capture.err;
    EXPECT_EQ(capture.err.find("TRACE: Reading from"), std::string::npos) << capture.err;
    for (const char* command : {"status", "config", "stats"}) {
        SCOPED_TRACE(command);
        const ProcessResult run = Run({command}, {}, full);
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.err, "");
    }
    const ProcessResult diag = Run({"diag", "report.txt"});
    EXPECT_EQ(diag.exitStatus, 0) << diag.err;
    EXPECT_EQ(diag.err, "");
    EXPECT_EQ(Names(), std::vector<std::string>{"report.txt"});
}

// Every way of stopping a capture stops the trace, closes the adapter and saves as asked.
TEST_F(TovikProcess, StopSignalsSaveTheCapture)
{
    const struct {
        const char* name;
        int signal;  // 0: standard output is closed, as `| head` does
        int exitStatus;
    } cases[] = {
        {"Ctrl-C", SIGINT, 0},
        {"timeout", SIGTERM, 0},
        {"the terminal closed", SIGHUP, 0},
        {"| head", 0, 1},  // the rows that could not be printed make it a failure
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessOptions options;
        options.stopAfterLines = 5;
        options.stopSignal = c.signal;
        const ProcessResult run = Run({"capture", "--save", "kept.log"}, {}, options);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
        EXPECT_TRUE(CaptureFiles().empty()) << run.err;
        ASSERT_TRUE(fs::exists(Path("kept.log"))) << run.err;
        EXPECT_GT(fs::file_size(Path("kept.log")), tracefile::kFileHeaderSize);
        const ProcessResult list = Run({"list", "kept.log"});
        EXPECT_EQ(list.exitStatus, 0) << list.err;
        fs::remove(Path("kept.log"));
    }
}

// A stop that comes while the adapter is being opened (an unanswered GSM open here) takes effect
// once the wait is over, and leaves no capture file behind.
TEST_F(TovikProcess, AStopWhileOpeningLeavesNoCaptureFile)
{
    ProcessOptions options;
    options.timeoutScale = 0.1;
    options.stopAfterMs = 300;
    options.stopSignal = SIGINT;
    const ProcessResult run = Run({"capture", "--save", "kept.log"}, Dword("Fault.NoGsmOpenAnswer", 1), options);
    EXPECT_EQ(run.signal, 0);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_TRUE(Names().empty()) << run.err;
}

// A disk that fills during a capture: the saved log holds whole records only and lists; the
// records that did not fit are reported.
TEST_F(TovikProcess, ADiskThatFillsLeavesWholeRecordsAndSaysSo)
{
    ProcessOptions options;
    options.fileSizeLimit = 3000;
    const ProcessResult run = Run({"capture", "--ascii", "--count", "200", "--save", "kept.log"}, {}, options);
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_NE(run.err.find("trace records could not be stored in the capture file"), std::string::npos) << run.err;
    ASSERT_TRUE(fs::exists(Path("kept.log")));
    EXPECT_LE(fs::file_size(Path("kept.log")), 3000u);
    const ProcessResult list = Run({"list", "kept.log"});
    EXPECT_EQ(list.exitStatus, 0) << list.err;
    EXPECT_TRUE(CaptureFiles().empty());
}

// Whenever a failure was shown or the output could not be written, the exit status is 1.
TEST_F(TovikProcess, AFailureShownOrOutputNotWrittenExitsWithOne)
{
    test::WriteFileBytes(m_dir.File("trace.log"), test::LogFile({test::AsciiRecord("up")}));
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string driverValues;
        ProcessOutput output;
        const char* err;  // part of standard error
    } cases[] = {
        {"status, its request unanswered", {"status"}, Dword("Fault.NoAnswerOpcode", 0x8800), ProcessOutput::Pipe,
         "LineGetStatus response timed out"},
        {"status, the driver's read lost", {"status"}, Dword("Fault.FailReadAt", 2), ProcessOutput::Pipe,
         "response timed out"},
        {"config, the GSM close unanswered", {"config"}, Dword("Fault.NoGsmCloseAnswer", 1), ProcessOutput::Pipe,
         "The driver is not responding."},
        {"capture, the driver's read lost", {"capture", "--seconds", "30"}, Dword("Fault.FailReadAt", 200),
         ProcessOutput::Pipe, "the connection to the adapter was lost"},
        {"records to a full disk", {"records", "trace.log"}, {}, ProcessOutput::DevFull, "cannot write"},
        {"records, standard output closed", {"records", "trace.log"}, {}, ProcessOutput::Closed, "cannot write"},
        {"status to a full disk", {"status"}, {}, ProcessOutput::DevFull, "cannot write"},
        {"config to a full disk", {"config"}, {}, ProcessOutput::DevFull, "cannot write"},
        {"help to a full disk", {"--help"}, {}, ProcessOutput::DevFull, "cannot write"},
        {"a command's help to a full disk", {"status", "--help"}, {}, ProcessOutput::DevFull, "cannot write"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessOptions options;
        options.timeoutScale = 0.05;
        options.output = c.output;
        const ProcessResult run = Run(c.args, c.driverValues, options);
        EXPECT_EQ(run.exitStatus, 1) << run.err;
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
    EXPECT_TRUE(CaptureFiles().empty());
}

// A status code of 2^31 or more is the negative number "%d" shows; the zeroing's own texts are
// reached through stats --reset.
TEST_F(TovikProcess, StatusCodesAreShownSigned)
{
    const struct {
        std::vector<std::string> args;
        std::uint32_t opcode;
        std::uint32_t code;
        const char* err;
    } cases[] = {
        {{"stats"}, 0x8B00, 0xFFFFFFFFu, "TavLineGetStatus Response -1"},
        {{"stats"}, 0x8B00, 0x80000000u, "TavLineGetStatus Response -2147483648"},
        {{"stats", "--reset"}, 0x8C00, 5, "TavLineZeroStatistics Response 5"},
        {{"stats", "--reset"}, 0x8E00, 0xFFFFFFFEu, "TavLinkZeroStatistics Response -2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const ProcessResult run =
            Run(c.args, Dword("Fault.StatusCode", c.code) + Dword("Fault.StatusOpcode", c.opcode));
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
    }
    const ProcessResult reset = Run({"stats", "--reset"});
    EXPECT_EQ(reset.exitStatus, 0) << reset.err;
    EXPECT_NE(reset.out.find("Line Statistics"), std::string::npos) << reset.out;
}

// The embedded adapter's line is up when a command opens it, as a real one after hours of
// service, and its statistics run from there.
TEST_F(TovikProcess, TheLineIsUpWhenACommandOpensTheAdapter)
{
    const ProcessResult status = Run({"status"});
    EXPECT_EQ(status.exitStatus, 0) << status.err;
    EXPECT_EQ(status.out, "Line\n"
                          "  Status:              Layer 3 active for all configured links\n"
                          "  Receiving Signal:    INFO 4\n"
                          "  Transmitting Signal: INFO 3\n"
                          "Link 1\n"
                          "  Layer 2 State:       Multiple frame established\n"
                          "  Layer 3 State:       Layer 3 active\n"
                          "Link 2\n"
                          "  Layer 2 State:       Multiple frame established\n"
                          "  Layer 3 State:       Layer 3 active\n");

    const ProcessResult stats = Run({"stats"});
    EXPECT_EQ(stats.exitStatus, 0) << stats.err;
    std::vector<long> totals;
    for (std::size_t at = 0; (at = stats.out.find("In Packet Total:", at)) != std::string::npos; ++at)
        totals.push_back(std::strtol(stats.out.c_str() + at + std::strlen("In Packet Total:"), nullptr, 10));
    ASSERT_EQ(totals.size(), 2u) << stats.out;
    for (long total : totals)
        EXPECT_GT(total, 1000) << "a running count";
}

// BringUp shows the line from its activation on, its layer-1 and ASCII records too, at full speed
// as on a line at a real line's pace: the kinds are switched on before the line runs on.
TEST_F(TovikProcess, AFullSpeedCaptureShowsWhatAPacedOneShows)
{
    const std::vector<std::string> capture{"capture", "--layer1", "--ascii", "--count", "12"};
    const std::string bringUp = "\"Scenario\"=\"BringUp\"\r\n";
    const ProcessResult fast = Run(capture, bringUp);
    const ProcessResult paced = Run(capture, bringUp + "\"Speed\"=dword:00000064\r\n");
    EXPECT_EQ(fast.exitStatus, 0) << fast.err;
    EXPECT_EQ(paced.exitStatus, 0) << paced.err;
    // The time of day the records were captured at is all that may differ.
    const std::regex timeOfDay(R"(\d\d:\d\d:\d\d\.\d\d)");
    const std::string pacedEntries = std::regex_replace(paced.out, timeOfDay, "hh:mm:ss.cc");
    EXPECT_EQ(std::regex_replace(fast.out, timeOfDay, "hh:mm:ss.cc"), pacedEntries);
    EXPECT_NE(pacedEntries.find("L1                                                 LAYER 1 STATUS 04 02\n"),
              std::string::npos)
        << pacedEntries;
    EXPECT_NE(pacedEntries.find("ASC                                                L1: activated (F7)\n"),
              std::string::npos)
        << pacedEntries;
    EXPECT_NE(pacedEntries.find("ID_ASN"), std::string::npos) << pacedEntries;
}

// A frame whose DISPLAY element carries ESC, CR and BEL: a terminal sees them visibly, a pipe gets
// the exact bytes. The capture gets its heading on a terminal only.
TEST_F(TovikProcess, ControlOctetsReachATerminalVisibly)
{
    const test::Bytes frame{0x00, 0x01, 0x00, 0x00, 0x08, 0x01, 0x05, 0x7B, 0x28, 0x05, 'A', 0x1B, '[', '2', 'J'};
    const test::Bytes carriage{0x00, 0x01, 0x00, 0x02, 0x08, 0x01, 0x05, 0x7B, 0x28, 0x03, 'B', '\r', 0x07};
    test::WriteFileBytes(m_dir.File("trace.log"),
                         test::LogFile({test::FrameRecord(0x00, frame), test::FrameRecord(0x00, carriage)}));
    for (const char* command : {"decode", "records"}) {
        SCOPED_TRACE(command);
        ProcessOptions terminal;
        terminal.output = ProcessOutput::Terminal;
        const ProcessResult shown = Run({command, "trace.log"}, {}, terminal);
        EXPECT_EQ(shown.exitStatus, 0) << shown.err;
        EXPECT_NE(shown.out.find("A^[[2J"), std::string::npos) << shown.out;
        EXPECT_NE(shown.out.find("B^M^G"), std::string::npos) << shown.out;
        EXPECT_EQ(shown.out.find('\x1B'), std::string::npos);
        EXPECT_EQ(shown.out.find('\r'), std::string::npos);
        const ProcessResult piped = Run({command, "trace.log"});
        EXPECT_EQ(piped.exitStatus, 0) << piped.err;
        EXPECT_NE(piped.out.find("A\x1B[2J"), std::string::npos);
        EXPECT_NE(piped.out.find("B\r\x07"), std::string::npos);
    }

    ProcessOptions terminal;
    terminal.output = ProcessOutput::Terminal;
    const ProcessResult live = Run({"capture", "--count", "3"}, {}, terminal);
    EXPECT_EQ(live.exitStatus, 0) << live.err;
    EXPECT_EQ(live.out.rfind("Seq  Time", 0), 0u) << live.out;
    const ProcessResult piped = Run({"capture", "--count", "3"});
    EXPECT_EQ(piped.exitStatus, 0) << piped.err;
    EXPECT_EQ(piped.out.rfind("001", 0), 0u) << piped.out;
}

// An open the driver refuses, and a registry without an adapter, are said at once; a registry
// that is no file gets the warning a missing one gets.
TEST_F(TovikProcess, AnAdapterThatCannotBeOpenedIsSaidAtOnce)
{
    const struct {
        const char* name;
        std::string driverValues;
        const char* err;
    } cases[] = {
        {"open refused", Dword("Fault.OpenResponse", 7), "the adapter could not be opened: Tav Open Response 7"},
        {"no adapter", Dword("AdapterCount", 0), "The driver lists no adapter: no adapter is configured in the registry."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessResult run = Run({"status"}, c.driverValues);  // time-outs unscaled: 10 s would fail below
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("timed out"), std::string::npos) << run.err;
    }

    for (const std::string& registry : {m_config.Path().string(), std::string("/dev/zero")}) {
        SCOPED_TRACE(registry);
        ProcessOptions options;
        options.args = {"config"};
        options.directory = m_dir.Path();
        options.registry = registry;
        const ProcessResult run = RunTovikProcess(options);
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_NE(run.err.find("Registry file " + registry + " cannot be read"), std::string::npos) << run.err;
    }
}

// A log read from a pipe or a FIFO lists as the file does, --filter included: it is read once,
// and what is listed is what was checked. A log whose last record is still being written breaks a
// rule like any other and prints nothing.
TEST_F(TovikProcess, ListingsReadTheirLogOnce)
{
    const ProcessResult simulated = Run({"simulate", "--seconds", "120", "line.log"});
    ASSERT_EQ(simulated.exitStatus, 0) << simulated.err;
    const std::string log = test::ReadFileText(m_dir.File("line.log"));
    ASSERT_EQ(::mkfifo(Path("line.fifo").c_str(), 0600), 0);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"list"}, {"decode"}, {"list", "--filter", "frame=I"}, {"decode", "--filter", "frame=I"}}) {
        std::vector<std::string> fromFile = command;
        fromFile.push_back("line.log");
        const ProcessResult expected = Run(fromFile);
        ASSERT_EQ(expected.exitStatus, 0) << expected.err;
        ASSERT_GT(expected.out.size(), 1000u);

        std::vector<std::string> fromPipe = command;
        fromPipe.push_back("/dev/stdin");
        ProcessOptions piped;
        piped.input = log;
        const ProcessResult pipe = Run(fromPipe, {}, piped);
        EXPECT_EQ(pipe.exitStatus, 0) << pipe.err;
        EXPECT_EQ(pipe.out, expected.out) << fromFile[fromFile.size() - 2];

        std::vector<std::string> fromFifo = command;
        fromFifo.push_back("line.fifo");
        std::thread writer([&] {
            std::FILE* fifo = std::fopen(Path("line.fifo").c_str(), "wb");
            if (fifo) {
                std::fwrite(log.data(), 1, log.size(), fifo);
                std::fclose(fifo);
            }
        });
        const ProcessResult fifo = Run(fromFifo);
        writer.join();
        EXPECT_EQ(fifo.exitStatus, 0) << fifo.err;
        EXPECT_EQ(fifo.out, expected.out);
    }

    // Cut inside its last record, as a running capture's file may be.
    ProcessOptions growing;
    growing.input = log.substr(0, log.size() - 5);
    const ProcessResult cut = Run({"list", "/dev/stdin"}, {}, growing);
    EXPECT_EQ(cut.exitStatus, 1);
    EXPECT_EQ(cut.out, "");
    EXPECT_EQ(cut.err, "tovik: Could not read data portion of record!\n");
}

}  // namespace
}  // namespace tovik::clitest
