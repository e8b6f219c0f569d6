/*
 * Tests list, decode and export by running them through RunCli on trace logs built in a temporary
 * directory. The fixture's Write stores a log and Path names other files, while the expected
 * listings come from RunTextListing and RunExtendedListing on the same bytes, with carriage
 * returns added for export's files. SmallLog is the good input; LogBrokenAtTheEnd fails only after
 * two good records, which shows what a command leaves behind when it stops late.
 */
#include "cli/Commands.h"
#include "tests/cli/CliTestSupport.h"

#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBytes.h"
#include "tests/listing/ListingFixtures.h"
#include "listing/ListingFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/stat.h>

namespace tovik::cli {
namespace {

using test::Bytes;
namespace fs = std::filesystem;

using clitest::RunCli;
using clitest::RunResult;

// GoogleTest makes a new fixture object for each test, so each one starts with its own m_dir and
// sees no files of another test.
class ListingCommandsTest : public testing::Test {
protected:
    // Without a name the log goes to trace.log, so a second such call in one test replaces the
    // first log. The path is returned as a string of its own; used directly in a RunCli call, that
    // temporary lives until the call has returned, as the views passed to it need.
    std::string Write(const Bytes& bytes, const std::string& name = "trace.log")
    {
        const fs::path path = m_dir.File(name);
        test::WriteFileBytes(path, bytes);
        return path.string();
    }
    std::string Path(const std::string& name) const { return m_dir.File(name).string(); }

    test::TempDir m_dir;
};

const Bytes& SmallLog()
{
    // Built on the first call and shared afterwards, so the log written to disk and the bytes
    // given to the listing fixtures are the same object.
    static const Bytes log = test::LogFile({
        test::AsciiRecord("adapter up\n"),
        test::FrameRecord(0x00, {0x00, 0x81, 0x00, 0x00, 0x08, 0x01, 0x05, 0x05, 0x18, 0x01, 0x89}),
        test::FrameRecord(0x01, {0x02, 0x81, 0x01, 0x02}),
    });
    return log;
}

// A log whose third record breaks a rule that only the text listing checks.
Bytes LogBrokenAtTheEnd()
{
    Bytes broken = test::AsciiRecord("abc");
    test::PatchLe32(broken, broken.size() - 4, 7);  // trailing length
    return test::LogFile({test::AsciiRecord("one"), test::AsciiRecord("two"), broken});
}

TEST_F(ListingCommandsTest, ListWritesTheTextListingWithPlainLineFeeds)
{
    const RunResult result = RunCli({"list", Write(SmallLog())});
    EXPECT_EQ(result.status, kExitSuccess) << result.err;
    EXPECT_EQ(result.err, "");
    // The equality ties the command to the listing fixture, and the literal row below pins the
    // content apart from it.
    EXPECT_EQ(result.out, test::RunTextListing(SmallLog()).text);
    EXPECT_NE(result.out.find("DCH     TE      00-064-C  I     0   000  000  O00005  SETUP\n"), std::string::npos);
}

TEST_F(ListingCommandsTest, DecodeWritesTheExtendedListingWithPlainLineFeeds)
{
    const RunResult result = RunCli({"decode", Write(SmallLog())});
    EXPECT_EQ(result.status, kExitSuccess) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, test::RunExtendedListing(SmallLog()).text);
    // The element starts after eight bytes of the frame, hence 0008. Its content 0x89 has the
    // exclusive bit (0x08) set and 01 in its two lowest bits, which is channel B1.
    EXPECT_NE(result.out.find("        0008 18 01 CHANNEL ID      : EXCLUSIVE, B1\n"), std::string::npos);
}

// Two good records come before the broken one, yet none of their text may reach standard output. A
// reader of the output therefore never gets part of a listing for this log.
TEST_F(ListingCommandsTest, ABrokenLogPrintsNothingAndItsReason)
{
    const std::string path = Write(LogBrokenAtTheEnd());
    for (const char* command : {"list", "decode"}) {
        const RunResult result = RunCli({command, path});
        EXPECT_EQ(result.status, kExitFailure) << command;
        EXPECT_EQ(result.out, "") << command;
        EXPECT_EQ(result.err, "tovik: Inconsistent record contents!\n") << command;
    }
    // Five bytes of plain text fail as a log file at all, not at a record, so the message differs
    // from the one above.
    const RunResult notALog = RunCli({"decode", Write(Bytes{'h', 'e', 'l', 'l', 'o'}, "hello.log")});
    EXPECT_EQ(notALog.status, kExitFailure);
    EXPECT_EQ(notALog.out, "");
    EXPECT_EQ(notALog.err, "tovik: This isn't a valid Log file!\n");
}

TEST_F(ListingCommandsTest, DecodeEndsAtAnEntryTooLargeWithSuccess)
{
    // The first eight bytes are a SETUP without elements; resize keeps them and fills up to 280
    // with 0xA1. In Q.931 a byte with its top bit set can be an element by itself, so this one
    // record holds 272 of them.
    Bytes big{0x00, 0x81, 0x00, 0x00, 0x08, 0x01, 0x05, 0x05};
    big.resize(280, 0xA1);
    const RunResult result =
        RunCli({"decode", Write(test::LogFile({test::AsciiRecord("first"), test::FrameRecord(0x00, big)}))});
    // Unlike a broken log, an entry too large is no failure: the message goes to standard error,
    // the status stays success and the listing up to that record is kept.
    EXPECT_EQ(result.status, kExitSuccess);
    EXPECT_EQ(result.err, "tovik: Failed to format raw trace event record\n");
    EXPECT_TRUE(result.out.ends_with("ASC first\n\n"));
}

TEST_F(ListingCommandsTest, ExportWritesBothFilesAndKeepsTheTraceLog)
{
    const std::string input = Write(SmallLog());
    const std::string output = Path("listing.txt");
    // One output name makes two files: the text listing takes the name itself and the extended one
    // the same name with .ext in place of .txt.
    const RunResult result = RunCli({"export", input, output});
    EXPECT_EQ(result.status, kExitSuccess) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, "");
    // Export only reads the log, so its bytes must be the same afterwards.
    EXPECT_EQ(test::ReadFileBytes(input), SmallLog());
    EXPECT_EQ(test::ReadFileText(output), test::WithCarriageReturns(test::RunTextListing(SmallLog()).text));
    EXPECT_EQ(test::ReadFileText(Path("listing.ext")),
              test::WithCarriageReturns(test::RunExtendedListing(SmallLog()).text));
}

TEST_F(ListingCommandsTest, AFailedExportLeavesNoOutput)
{
    const Bytes broken = LogBrokenAtTheEnd();
    const std::string input = Write(broken);
    const RunResult result = RunCli({"export", input, Path("listing.txt")});
    EXPECT_EQ(result.status, kExitFailure);
    EXPECT_EQ(result.err, "tovik: Inconsistent record contents!\n");
    EXPECT_FALSE(fs::exists(Path("listing.txt")));
    EXPECT_FALSE(fs::exists(Path("listing.ext")));
    EXPECT_EQ(test::ReadFileBytes(input), broken);

    // Here the log cannot even be opened. The message carries the system's reason, and again no
    // listing may appear.
    const RunResult missing = RunCli({"export", Path("missing.log"), Path("listing.txt")});
    EXPECT_EQ(missing.status, kExitFailure);
    EXPECT_EQ(missing.err, "tovik: cannot open " + Path("missing.log") + ": No such file or directory\n");
    EXPECT_FALSE(fs::exists(Path("listing.txt")));
}

// A file that cannot be read or written is named with the reason.
TEST_F(ListingCommandsTest, FileErrorsNameTheFileAndTheReason)
{
    fs::create_directory(Path("logs.d"));
    const std::string log = Write(SmallLog());
    const std::string directory = Path("logs.d");
    const std::string missing = Path("nowhere/out.txt");
    // The arguments are strings because the paths are made at run time; the loop turns them into
    // views for RunCli, and the table outlives each call.
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"list", directory}, "tovik: cannot open " + directory + ": Is a directory\n"},
        {{"decode", directory}, "tovik: cannot open " + directory + ": Is a directory\n"},
        {{"records", directory}, "tovik: cannot open " + directory + ": Is a directory\n"},
        {{"export", directory, Path("out.txt")}, "tovik: cannot open " + directory + ": Is a directory\n"},
        {{"export", log, directory}, "tovik: cannot create " + directory + ": Is a directory\n"},
        {{"export", log, missing}, "tovik: cannot create " + missing + ": No such file or directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        const RunResult result = RunCli(std::vector<std::string_view>(c.args.begin(), c.args.end()));
        EXPECT_EQ(result.status, kExitFailure);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out, "");
    }
    // After all the failed runs only the directory and the log are left: no out.txt from the
    // export that could not read its input, and no working file.
    EXPECT_EQ(test::DirectoryNames(m_dir.Path()), (std::vector<std::string>{"logs.d", "trace.log"}));
}

// An export that fails leaves the listings of the names it was given as they were, and nothing
// of its own beside them.
TEST_F(ListingCommandsTest, AFailedExportLeavesEarlierListingsAsTheyWere)
{
    const struct {
        const char* name;
        Bytes log;
    } cases[] = {
        {"a rule broken at the end", LogBrokenAtTheEnd()},
        {"not a trace log", Bytes{'h', 'e', 'l', 'l', 'o'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A directory for each case, apart from m_dir, so the list of names taken before the run
        // holds just the three files written here.
        test::TempDir dir;
        test::WriteFileBytes(dir.File("listing.txt"), {'o', 'l', 'd'});
        test::WriteFileBytes(dir.File("listing.ext"), {'o', 'l', 'd', 'e', 'x', 't'});
        test::WriteFileBytes(dir.File("trace.log"), c.log);
        const auto before = test::DirectoryNames(dir.Path());
        const RunResult result = RunCli({"export", dir.File("trace.log").string(), dir.File("listing.txt").string()});
        EXPECT_EQ(result.status, kExitFailure);
        EXPECT_EQ(test::ReadFileText(dir.File("listing.txt")), "old");
        EXPECT_EQ(test::ReadFileText(dir.File("listing.ext")), "oldext");
        EXPECT_EQ(test::DirectoryNames(dir.Path()), before);
    }

    // A full disk while the listing is written: the same.
    test::WriteFileBytes(m_dir.File("listing.txt"), {'o', 'l', 'd'});
    // LogFile with no records gives a bare start of a log, to which the records are appended. The
    // text is 21 characters, so 200 of them make 4200 before any other column, more than the 4000
    // bytes allowed below.
    Bytes many = test::LogFile({});
    for (int i = 0; i < 200; ++i) {
        const Bytes record = test::AsciiRecord("a line of the adapter");
        many.insert(many.end(), record.begin(), record.end());
    }
    // Written before the limit is set, since the log itself is also larger than 4000 bytes.
    const std::string input = Write(many);
    const auto before = test::DirectoryNames(m_dir.Path());
    // Declared outside the block so that the result outlives the limit, which must end before the
    // checks go on.
    RunResult full;
    {
        test::FileSizeLimit limit(4000);
        full = RunCli({"export", input, Path("listing.txt")});
    }
    EXPECT_EQ(full.status, kExitFailure);
    EXPECT_EQ(full.err, "tovik: Error writing: " + Path("listing.txt") + "\n");
    EXPECT_EQ(test::ReadFileText(Path("listing.txt")), "old");
    EXPECT_EQ(test::DirectoryNames(m_dir.Path()), before);
}

TEST_F(ListingCommandsTest, AnExportReplacesEarlierListingsOnlyWhenComplete)
{
    test::WriteFileBytes(m_dir.File("listing.txt"), {'o', 'l', 'd'});
    ::chmod(Path("listing.txt").c_str(), 0640);
    const RunResult result = RunCli({"export", Write(SmallLog()), Path("listing.txt")});
    EXPECT_EQ(result.status, kExitSuccess) << result.err;
    EXPECT_EQ(test::ReadFileText(Path("listing.txt")), test::WithCarriageReturns(test::RunTextListing(SmallLog()).text));
    // The mode 0640 is read and write for the owner and read for the group. The new listing must
    // take it over from the file it replaces.
    EXPECT_EQ(fs::status(Path("listing.txt")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(test::DirectoryNames(m_dir.Path()), (std::vector<std::string>{"listing.ext", "listing.txt", "trace.log"}));
}

TEST_F(ListingCommandsTest, AnExportWhoseExtendedListingFailsKeepsTheTextListingAndExitsWithOne)
{
    // A directory under the name of the extended listing lets the text listing succeed and makes
    // the second file fail to open.
    fs::create_directory(Path("listing.ext"));
    const RunResult result = RunCli({"export", Write(SmallLog()), Path("listing.txt")});
    EXPECT_EQ(result.status, kExitFailure);
    EXPECT_EQ(result.err, "tovik: Error opening " + Path("listing.ext") + "\nCan't save Extended Trace\n");
    EXPECT_TRUE(fs::exists(Path("listing.txt")));
    EXPECT_TRUE(fs::exists(Path("trace.log")));
}

TEST_F(ListingCommandsTest, UsageErrorsExitWithTwo)
{
    const std::string log = Write(SmallLog());
    // Besides wrong numbers of operands, the rows hold options these commands do not know. --json
    // is one of them: records accepts it, decode does not.
    for (auto args : std::vector<std::vector<std::string_view>>{
             {"list"}, {"list", log, log}, {"decode"}, {"decode", "--json", log}, {"export", log},
             {"export", log, log, log}, {"list", "--crlf", log}}) {
        std::vector<std::string_view> argv{"tovik"};
        argv.insert(argv.end(), args.begin(), args.end());
        listing::FilePtr out(std::tmpfile());
        listing::FilePtr err(std::tmpfile());
        EXPECT_EQ(RunTovik(argv, CommandIo{out.get(), err.get()}), kExitUsage) << args.size();
        EXPECT_EQ(clitest::StreamContents(out.get()), "");
        EXPECT_TRUE(clitest::StreamContents(err.get()).find("usage: tovik ") != std::string::npos);
    }
}

TEST_F(ListingCommandsTest, HelpDescribesTheLineEnds)
{
    for (const char* command : {"list", "decode", "export"}) {
        const RunResult result = RunCli({command, "--help"});
        EXPECT_EQ(result.status, kExitSuccess) << command;
        EXPECT_NE(result.out.find("line feed"), std::string::npos) << command;
    }
    // The program's own help must name the command too, not only the command's help.
    EXPECT_NE(RunCli({"--help"}).out.find("export"), std::string::npos);
}

}  // namespace
}  // namespace tovik::cli
