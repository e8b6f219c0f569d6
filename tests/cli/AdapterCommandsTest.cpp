// tovik capture, status, stats, config and diag against the embedded simulated adapter, run
// in-process from a directory of their own.

#include "cli/Commands.h"
#include "tests/cli/CliTestSupport.h"

#include "platform/Registry.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>

namespace tovik::cli {
namespace {

using clitest::RunCli;
using clitest::RunResult;

// Checks the adapter commands from the outside: exit status, the text on both output streams and
// the files left on disk. Before each test the fixture loads registry text and moves the process
// into a fresh temporary directory, and afterwards it undoes both, so relative file names given to
// a command land where Path and CaptureFiles look. Registry and current directory belong to the
// whole process, so two of these tests cannot share one process at the same time. Lines cuts
// printed output into rows that can be counted and matched.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The shipped registry with the simulated line at full speed, and a working directory of the
// test's own, where the capture files appear.
class AdapterCommands : public testing::Test {
protected:
    AdapterCommands() : m_previous(std::filesystem::current_path())
    {
        // Without the variable the registry is sought under the current directory, so it has to be
        // read before the last line of this constructor changes that directory.
        const char* source = std::getenv("TOVIK_SOURCE_DIR");
        std::string registry = test::ReadFileText(std::filesystem::path(source ? source : ".") / "res/registry.reg");
        // Only the first match is replaced. If the text holds no such entry, it is loaded as it
        // stands.
        const std::string pace = "\"Speed\"=dword:00000064";
        if (auto at = registry.find(pace); at != std::string::npos)
            registry.replace(at, pace.size(), "\"Speed\"=dword:00000000");
        platform::LoadRegistryText(registry, "registry.reg");
        std::filesystem::current_path(m_dir.Path());
    }
    ~AdapterCommands() override
    {
        // The destructor body runs before the members are destroyed, so the process has already
        // left m_dir when that object goes.
        std::filesystem::current_path(m_previous);
        platform::ResetRegistry();
    }

    // Collects the names that begin with "trc", since rfind with position 0 can match only at the
    // start. A saved "trace.bin" begins with "tra" and is not counted. The iterator gives no fixed
    // order, so callers expect either nothing or a single name.
    std::vector<std::string> CaptureFiles() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path())) {
            std::string name = entry.path().filename().string();
            if (name.rfind("trc", 0) == 0)
                names.push_back(name);
        }
        return names;
    }
    std::string Path(const std::string& name) const { return m_dir.File(name).string(); }

    test::TempDir m_dir;
    std::filesystem::path m_previous;
};

TEST_F(AdapterCommands, CapturePrintsOneRowPerRecordAndLeavesNoCaptureFile)
{
    RunResult run = RunCli({"capture", "--count", "12"});
    EXPECT_EQ(run.status, kExitSuccess) << run.err;
    const auto rows = Lines(run.out);
    ASSERT_EQ(rows.size(), 12u);
    // The pattern must fit the whole line: a three-digit number, two spaces, a time with
    // hundredths, two numeric columns and the DCH mark, with free text after it.
    const std::regex row(R"(^\d{3}  \d\d:\d\d:\d\d\.\d\d +\d +\d DCH .*)");
    for (const std::string& line : rows)
        EXPECT_TRUE(std::regex_match(line, row)) << line;
    EXPECT_EQ(rows[0].substr(0, 3), "001");
    // The notice about the file being read goes to the error stream. On the output stream it would
    // make a thirteenth line and break the row count above.
    EXPECT_NE(run.err.find("TRACE: Reading from "), std::string::npos);
    EXPECT_TRUE(CaptureFiles().empty());
}

TEST_F(AdapterCommands, CaptureSavesAsAskedFor)
{
    RunResult binary = RunCli({"capture", "--count", "5", "--ascii", "--save", "kept.log"});
    EXPECT_EQ(binary.status, kExitSuccess) << binary.err;
    const auto rows = Lines(binary.out);
    EXPECT_EQ(rows.size(), 5u) << "an ASCII text's line breaks stay inside its row";
    // A row broken in two would leave a line without number and time at its start, which this
    // search would report.
    for (const std::string& line : rows)
        EXPECT_TRUE(std::regex_search(line, std::regex(R"(^\d{3}  \d\d:)"))) << line;
    EXPECT_EQ(test::ReadFileText(Path("kept.log")).rfind("Fenn Intl Binary Trace File", 0), 0u);

    RunResult text = RunCli({"capture", "--count", "5", "--text", "kept.txt"});
    EXPECT_EQ(text.status, kExitSuccess) << text.err;
    EXPECT_NE(test::ReadFileText(Path("kept.txt")).find("Seq #"), std::string::npos);
    // The extended listing takes its name from the stem: "kept.txt" brings "kept.ext" with it.
    EXPECT_TRUE(std::filesystem::exists(Path("kept.ext")));
    EXPECT_TRUE(CaptureFiles().empty());
}

// --save always writes the trace log and --text the text listing with its extended listing,
// under exactly the name given; only a name without an extension gets the kind's own.
TEST_F(AdapterCommands, SaveAndTextWriteWhatTheySay)
{
    // A null extended marks a case that must give a binary log. The option decides the content,
    // not the extension: "--text t.log" writes a listing into t.log, and "--save trace.txt" a
    // binary log into trace.txt.
    const struct {
        const char* option;
        const char* name;
        const char* saved;
        const char* extended;  // beside a text listing
    } cases[] = {
        {"--save", "mytrace", "mytrace.log", nullptr},
        {"--save", "trace.txt", "trace.txt", nullptr},
        {"--save", "trace.bin", "trace.bin", nullptr},
        {"--text", "listing.lst", "listing.lst", "listing.ext"},
        {"--text", "t.log", "t.log", "t.ext"},
        {"--text", "plain", "plain.txt", "plain.ext"},
    };
    // All cases write into the same directory, so their file names must differ; the full directory
    // check after the loop depends on it.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.name);
        RunResult run = RunCli({"capture", "--count", "3", c.option, c.name});
        EXPECT_EQ(run.status, kExitSuccess) << run.err;
        const std::string saved = test::ReadFileText(Path(c.saved));
        if (c.extended) {
            EXPECT_NE(saved.find("Seq #"), std::string::npos);
            EXPECT_TRUE(std::filesystem::exists(Path(c.extended)));
        } else {
            EXPECT_EQ(saved.rfind("Fenn Intl Binary Trace File", 0), 0u);
            EXPECT_EQ(saved.find("Seq #"), std::string::npos);
        }
        EXPECT_TRUE(CaptureFiles().empty());
    }
    // Three logs and three listings with one extended file each make nine names, so any additional
    // file fails here. A new case in the table needs its names added in alphabetical order.
    EXPECT_EQ(test::DirectoryNames(m_dir.Path()),
              (std::vector<std::string>{"listing.ext", "listing.lst", "mytrace.log", "plain.ext", "plain.txt", "t.ext",
                                        "t.log", "trace.bin", "trace.txt"}));
}

TEST_F(AdapterCommands, ACaptureThatCannotBeSavedIsKept)
{
    // The target exists before the capture starts. The command must fail without touching its
    // single byte, keep the capture under its working name trc0000.log and tell the user that
    // name.
    test::WriteFileBytes(Path("taken.log"), {'x'});
    RunResult run = RunCli({"capture", "--count", "3", "--save", "taken.log"});
    EXPECT_EQ(run.status, kExitFailure);
    EXPECT_EQ(test::ReadFileText(Path("taken.log")), "x");
    EXPECT_EQ(CaptureFiles(), std::vector<std::string>{"trc0000.log"});
    EXPECT_NE(run.err.find("trc0000.log"), std::string::npos) << run.err;
}

TEST_F(AdapterCommands, StatusConfigStatsAndDiag)
{
    RunResult status = RunCli({"status"});
    EXPECT_EQ(status.status, kExitSuccess) << status.err;
    EXPECT_NE(status.out.find("  Status:"), std::string::npos);
    EXPECT_NE(status.out.find("  Layer 3 State:"), std::string::npos);

    RunResult config = RunCli({"config"});
    EXPECT_EQ(config.status, kExitSuccess) << config.err;
    // The expected lines include their padding and line end, so a change to the column layout
    // fails here as well as a changed value.
    EXPECT_NE(config.out.find("Switch Type:           NI1: National ISDN-1\n"), std::string::npos) << config.out;
    EXPECT_NE(config.out.find("  Telephone:           408 - 555 - 1234\n"), std::string::npos) << config.out;
    EXPECT_EQ(config.out.find("Terminal Mgmt:"), std::string::npos) << "only for an AT&T switch";

    RunResult stats = RunCli({"stats"});
    EXPECT_EQ(stats.status, kExitSuccess) << stats.err;
    EXPECT_NE(stats.out.find("Link 2 Statistics\n"), std::string::npos);
    EXPECT_NE(stats.out.find("  MTU:                 260\n"), std::string::npos) << stats.out;

    RunResult diag = RunCli({"diag", "report.txt"});
    EXPECT_EQ(diag.status, kExitSuccess) << diag.err;
    const std::string report = test::ReadFileText(Path("report.txt"));
    // The report must begin with exactly these two lines, the second holding a value from the
    // registry; the card section may follow anywhere later.
    EXPECT_EQ(report.rfind("Registry Information\nLine 1 SPID: 40855512340101\n", 0), 0u) << report;
    EXPECT_NE(report.find("\nCard Information\n"), std::string::npos);
    EXPECT_TRUE(CaptureFiles().empty());
}

TEST_F(AdapterCommands, UsageErrors)
{
    // The element type is spelled out because the argument lists differ in length and a bare
    // nested brace list gives auto nothing to deduce. The cases cover a count that is no number,
    // two options that exclude each other, an option standing where a file name belongs, missing
    // names and surplus arguments.
    for (auto args : {std::initializer_list<std::string_view>{"capture", "--count", "x"},
                      std::initializer_list<std::string_view>{"capture", "--save", "a.log", "--text", "b.txt"},
                      std::initializer_list<std::string_view>{"stats", "--often"},
                      std::initializer_list<std::string_view>{"capture", "--save", "--text", "x.txt"},
                      std::initializer_list<std::string_view>{"capture", "--count", "3", "--save"},
                      std::initializer_list<std::string_view>{"diag", "--frob"},
                      std::initializer_list<std::string_view>{"diag"},
                      std::initializer_list<std::string_view>{"status", "extra"}}) {
        RunResult run = RunCli(args);
        EXPECT_EQ(run.status, kExitUsage) << run.err;
    }
    // Several of the refused commands are captures; none may have left a capture file behind.
    EXPECT_TRUE(CaptureFiles().empty());
}

}  // namespace
}  // namespace tovik::cli
