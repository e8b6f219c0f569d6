/*
 * Checks the text listing, in which records are laid out in columns under a fixed head, and the
 * export that writes it to a file and has the extended listing written beside it. The entry tests
 * list single records in memory and compare the text behind the head; two tests compare a mixed
 * trace with stored expected files. The fixture runs ExportTextListing on real files and checks
 * its result, the messages, and which files exist afterwards. The text listing decides the result
 * and whether the trace log is deleted; the extended listing reports through a separate outcome.
 */
#include "listing/TextListing.h"

#include "tests/support/MessageCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBytes.h"
#include "tests/listing/ListingFixtures.h"
#include "listing/ListingBanner.h"
#include "listing/ListingFaults.h"
#include "listing/ListingFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tovik::listing {
namespace {

using test::Bytes;
namespace fs = std::filesystem;

std::string Blanks(std::size_t count)
{
    return std::string(count, ' ');
}

// The columns of a record without any summary text but its message: "%2s      %-8s  %-4s %2s
// %3s  %3s  %6s  " laid out with empty texts.
const std::string kEmptyColumns = Blanks(46);
// The prefix of a record with the default stamp (sequence 1, 10:20:30, B channel 0, line 1).
const std::string kPrefix = "    1     10:20:30   0    1   ";

// The complete head for the file header that LogFile writes. The banner is asked for at run time,
// so these tests do not depend on its version.
std::string Head()
{
    return "Fenn Intl Binary Trace File 18/12/26 09:00:00\n" + std::string(ListingBanner()) + "\n\n" +
           "Seq #     Timestamp  BCh Line  MOD   Source    Address  FTYP   P   NS   NR    CRV               Message\n" +
           std::string(126, '-') + "\n";
}

TEST(TextListingTest, ATraceWithoutRecordsGivesTheHeadAlone)
{
    const test::ListingRun run = test::RunTextListing(test::LogFile({}));
    EXPECT_TRUE(run.succeeded);
    EXPECT_EQ(run.text, Head());
    // The titles stand here a second time with their length, so that a blank lost or added in Head
    // is noticed.
    const std::string columns = "Seq #     Timestamp  BCh Line  MOD   Source    Address  FTYP   P   NS   NR    CRV "
                                "              Message";
    EXPECT_EQ(columns.size(), 103u);
    EXPECT_NE(Head().find("\n" + columns + "\n"), std::string::npos);
}

// Only the fixed beginning is compared, and that something follows it, so a new version does not
// break the test.
TEST(TextListingTest, BannerNamesTheProgramAndItsVersion)
{
    EXPECT_TRUE(ListingBanner().starts_with("TOVIKMON for Linux "));
    EXPECT_GT(ListingBanner().size(), std::string_view("TOVIKMON for Linux ").size());
}

// The 28 bytes are the signature with its final blank. A log cut right behind them has no date and
// time, yet the listing succeeds with a header line that ends after that blank.
TEST(TextListingTest, ATraceLogOfTwentyEightBytesHasOnlyItsSignatureAsHeaderLine)
{
    const Bytes header = test::FileHeaderBytes();
    const Bytes signature(header.begin(), header.begin() + 28);
    const test::ListingRun run = test::RunTextListing(signature);
    EXPECT_TRUE(run.succeeded);
    EXPECT_TRUE(run.text.starts_with("Fenn Intl Binary Trace File \n" + std::string(ListingBanner()) + "\n\n"));
}

// One record and the complete entry expected for it.
struct EntryCase {
    const char* what;
    Bytes record;
    std::string entry;
};

// Unlike in the extended listing, times are filled with blanks, as in 14: 3: 9, and the sequence
// is shown whole: 12345 pushes the rest of its line one column to the right. ASCII text is divided
// as if it began at column 26, as it does in the extended listing, though it stands further right
// here. A tab behind one character thus goes from 27 to 32, five blanks, and the text breaks after
// 54 characters. What follows the break has no continuation mark.
TEST(TextListingTest, EntriesLayOutTheRecordObjectsTexts)
{
    const test::RecordHead at140309{.sequence = 7, .hour = 14, .minute = 3, .second = 9, .bChannel = 0, .line = 1};
    const test::RecordHead big{.sequence = 12345, .hour = 9, .minute = 5, .second = 7, .bChannel = 2, .line = 12};
    const test::RecordHead nines{.sequence = 999, .hour = 0, .minute = 0, .second = 0, .bChannel = 7, .line = 0};
    const std::string sixty(60, 's');
    // In the first frame the control octets 02 04 give N(S) 1 and N(R) 2. Fields that a frame does
    // not have stay blank at full width. The records of other kinds leave all these columns empty,
    // 46 blanks, and the hex, B-channel and X.25 cases show that their data does not appear in
    // this listing.
    const std::vector<EntryCase> cases{
        {"D-channel: all columns", test::FrameRecord(0x00, {0x00, 0x81, 0x02, 0x04, 0x08, 0x01, 0x05, 0x05}, at140309),
         "    7     14: 3: 9   0    1   DCH     TE      00-064-C  I     0   001  002  O00005  SETUP\n"},
        {"RR: empty N(S), call reference and message", test::FrameRecord(0x01, {0x02, 0x81, 0x01, 0x01}),
         kPrefix + "DCH     NT      00-064-C  RR    1" + Blanks(8) + "000" + Blanks(10) + "\n"},
        {"TEI management: the message without the listing's blanks",
         test::FrameRecord(0x00, {0xFC, 0xFF, 0x03, 0x0F, 0x12, 0x34, 0x01, 0xFF}),
         kPrefix + "DCH     TE      63-127-C  UI    0" + Blanks(21) + "ID_REQ R:04660 A:127\n"},
        {"unknown protocol: the message ends the entry with its own line feed",
         test::FrameRecord(0x00, {0x00, 0x81, 0x03, 0x09}),
         kPrefix + "DCH     TE      00-064-C  UI    0" + Blanks(21) + " ****UNKNOWN PROTOCOL (09H)\n"},
        {"ASCII: a single line feed at the end", test::AsciiRecord("OK"), kPrefix + "ASC     " + kEmptyColumns + "OK\n"},
        {"ASCII: tab, line feed as a dot, final 0 left out", test::AsciiRecord(std::string("a\tb\nc\0", 6)),
         kPrefix + "ASC     " + kEmptyColumns + "a     b.c\n"},
        {"ASCII: past column 80 the text goes on at the left margin", test::AsciiRecord(sixty),
         kPrefix + "ASC     " + kEmptyColumns + std::string(54, 's') + "\n" + std::string(6, 's') + "\n"},
        {"ASCII: a percent sign is written unchanged", test::AsciiRecord("100% %d %s"),
         kPrefix + "ASC     " + kEmptyColumns + "100% %d %s\n"},
        {"ASCII without text", test::AsciiRecord(""), kPrefix + "ASC     " + kEmptyColumns + "\n"},
        {"hex: empty columns, still a line feed", test::TextRecord(tracefile::kRecordHex, {1, 2, 3}), kPrefix + "HEX     " + kEmptyColumns + "\n"},
        {"sequence above 9999 widens its field", test::AsciiRecord("x", big),
         " 12345      9: 5: 7   2   12   ASC     " + kEmptyColumns + "x\n"},
        {"sequence 999", test::AsciiRecord("x", nines), "  999      0: 0: 0   7    0   ASC     " + kEmptyColumns + "x\n"},
        {"B channel", test::OpaqueRecord(tracefile::kRecordBChannel, {0xAA}), kPrefix + "BCH     " + kEmptyColumns + "\n"},
        {"PPP", test::OpaqueRecord(tracefile::kRecordPpp, {}), kPrefix + "PPP     " + kEmptyColumns + "\n"},
        {"X.25", test::OpaqueRecord(tracefile::kRecordX25, {0x01, 0x02}), kPrefix + "X25     " + kEmptyColumns + "\n"},
        {"layer 1: its status as the message", test::Layer1Record(0x01, 0x02),
         kPrefix + "L1      " + kEmptyColumns + "LAYER 1 STATUS 01 02\n"},
    };
    // Each record gets a log of its own, so no entry can be affected by one before it.
    for (const EntryCase& c : cases)
        EXPECT_EQ(test::TextEntries(test::LogFile({c.record})), c.entry) << c.what;
}

// The 15 bytes are too few for a record; even a record that gives its length as 19 is refused in
// the tests below. They end the listing without a message line in the text and with success, which
// TextEntries checks.
TEST(TextListingTest, StrayBytesAfterTheLastRecordAreNotARecord)
{
    Bytes log = test::LogFile({test::AsciiRecord("last")});
    log.insert(log.end(), 15, 0xEE);
    EXPECT_EQ(test::TextEntries(log), kPrefix + "ASC     " + kEmptyColumns + "last\n");
}

// A small trace of every kind of record, for the whole-listing comparisons.
Bytes MixedTrace()
{
    // The stamps differ only in sequence and second, which is enough to tell the entries apart in
    // the expected files.
    auto at = [](std::uint16_t sequence, std::uint8_t second) {
        return test::RecordHead{.sequence = sequence, .hour = 9, .minute = 5, .second = second, .bChannel = 0, .line = 1};
    };
    // A SETUP with several elements. The last one is a display text with a percent sign in it,
    // which must not be taken for a format.
    const Bytes setup{0x00, 0x81, 0x00, 0x00, 0x08, 0x01, 0x05, 0x05, 0xA1, 0x04, 0x03, 0x80, 0x90, 0xA2,
                      0x18, 0x01, 0x83, 0x6C, 0x06, 0xA1, 0x35, 0x35, 0x35, 0x31, 0x32, 0x70, 0x05,
                      0x80, 0x31, 0x32, 0x33, 0x34, 0x28, 0x04, '5', '0', '%', '!'};
    // Cause, congestion level, date/time; a non-locking shift for one element; a locking shift.
    const Bytes shifted{0x02, 0x81, 0x02, 0x02, 0x08, 0x01, 0x85, 0x45, 0x08, 0x02, 0x80, 0x90, 0xB0,
                        0x29, 0x06, 0x62, 0x0C, 0x1F, 0x17, 0x3B, 0x00, 0x9E, 0x04, 0x02, 0x80, 0x90,
                        0x18, 0x01, 0x89, 0x96, 0x1C, 0x01, 0x00, 0xA1};
    // The sequence jumps from 10 to 10000, so that both the normal and the widened field occur.
    // The last record is long enough to break at column 80 and has a tab and a final 0 behind the
    // break. A change to any record here changes both expected files.
    return test::LogFile({
        test::AsciiRecord("L1: activated\tINFO 4 received\n", at(1, 0)),
        test::FrameRecord(0x00, {0xFC, 0xFF, 0x03, 0x0F, 0x12, 0x34, 0x01, 0xFF}, at(2, 0)),
        test::FrameRecord(0x01, {0xFE, 0xFF, 0x03, 0x0F, 0x12, 0x34, 0x02, 0x81}, at(3, 0)),
        test::FrameRecord(0x00, {0x00, 0x81, 0x7F}, at(4, 1)),
        test::FrameRecord(0x01, {0x00, 0x81, 0x73}, at(5, 1)),
        test::FrameRecord(0x00, setup, at(6, 1)),
        test::FrameRecord(0x01, {0x02, 0x81, 0x01, 0x02}, at(7, 2)),
        test::FrameRecord(0x01, {0x02, 0x81, 0x00, 0x02, 0x08, 0x01, 0x81, 0x02, 0x18, 0x01, 0x89}, at(8, 2)),
        test::FrameRecord(0x01, shifted, at(9, 3)),
        test::FrameRecord(0x00, {0x00, 0x81, 0x03, 0x41, 0x42}, at(10, 3)),
        test::TextRecord(tracefile::kRecordHex, Bytes{'h', 'e', 'x', 0x00, 0xFF, 0x7E, 0x20, 0x09, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h',
                                  'i', 'j', 'k', 'l'},
                         at(10000, 4)),
        test::OpaqueRecord(tracefile::kRecordBChannel, {0x11, 0x22}, at(10001, 4)),
        test::OpaqueRecord(tracefile::kRecordPpp, {0x7E, 0xFF, 0x03}, at(10002, 4)),
        test::OpaqueRecord(tracefile::kRecordX25, {0x10}, at(10003, 5)),
        test::Layer1Record(0x03, 0x00, at(10004, 5)),
        test::AsciiRecord(std::string(70, '=') + "\tend" + std::string(1, '\0'), at(10005, 59)),
    });
}

// Compares the whole listing at once, so that a change in how head and entries follow each other
// shows as well, which the single-entry tests would miss.
TEST(TextListingTest, AMixedTraceListsAsItsExpectedFile)
{
    const test::ListingRun run = test::RunTextListing(MixedTrace());
    EXPECT_TRUE(run.succeeded);
    // The banner carries the version; the expected file has it as a placeholder.
    std::string text = run.text;
    // Without this, each new version would need new expected files.
    text.replace(text.find(ListingBanner()), ListingBanner().size(), "BANNER");
    test::CompareWithGolden(text, "mixed.txt");
}

// The same trace in the extended form, so both expected files describe the same records and can be
// read side by side.
TEST(TextListingTest, AMixedTraceListsInFullAsItsExpectedFile)
{
    const test::ListingRun run = test::RunExtendedListing(MixedTrace());
    EXPECT_EQ(run.extended, ExtendedOutcome::Complete);
    std::string text = run.text;
    text.replace(text.find(ListingBanner()), ListingBanner().size(), "BANNER");
    test::CompareWithGolden(text, "mixed.ext");
}

// Gives each test its own directory with the names of a capture file, a listing and the extended
// listing beside it. The names alone create nothing: a test that does not call WriteInput runs
// without a trace log.
class TextExportTest : public testing::Test {
protected:
    std::string Input() const { return m_dir.File("trc0001.log").string(); }
    std::string Output() const { return m_dir.File("trace.txt").string(); }
    fs::path Extended() const { return m_dir.File("trace.ext"); }
    void WriteInput(const Bytes& log) const { test::WriteFileBytes(Input(), log); }

    test::TempDir m_dir;
    test::MessageCapture m_capture;
};

TEST_F(TextExportTest, WritesBothListingsInTextModeAndDeletesTheCaptureFile)
{
    // Kept in memory, because the export deletes its input and the expected texts below are made
    // from this copy.
    const Bytes log = MixedTrace();
    WriteInput(log);
    // Starts as NotRun, so that Complete can only have come from the export.
    ExtendedOutcome extended = ExtendedOutcome::NotRun;
    EXPECT_TRUE(ExportTextListing(Input(), Output(), ListingOptions{.deleteInputOnSuccess = true}, &extended));
    EXPECT_EQ(extended, ExtendedOutcome::Complete);
    EXPECT_TRUE(m_capture.Messages().empty());
    EXPECT_FALSE(fs::exists(Input()));
    EXPECT_EQ(test::ReadFileText(Output()), test::WithCarriageReturns(test::RunTextListing(log).text));
    EXPECT_EQ(test::ReadFileText(Extended()), test::WithCarriageReturns(test::RunExtendedListing(log).text));
}

// A trace without records is a success, so the capture file is deleted here as well. The extended
// listing then consists of its three head lines, without titles or dashes. The outcome pointer may
// be left out, as it is here.
TEST_F(TextExportTest, ATraceWithoutRecordsStillGivesBothFiles)
{
    WriteInput(test::LogFile({}));
    EXPECT_TRUE(ExportTextListing(Input(), Output(), ListingOptions{.deleteInputOnSuccess = true}));
    EXPECT_EQ(test::ReadFileText(Output()), test::WithCarriageReturns(Head()));
    EXPECT_EQ(test::ReadFileText(Extended()), test::WithCarriageReturns("Fenn Intl Binary Trace File 18/12/26 09:00:00\n" +
                                                                       std::string(ListingBanner()) + "\n\n"));
    EXPECT_FALSE(fs::exists(Input()));
}

// Deleting the input has to be asked for: with the default options the trace log stays, byte for
// byte.
TEST_F(TextExportTest, AListingOnRequestKeepsItsTraceLog)
{
    const Bytes log = test::LogFile({test::AsciiRecord("keep")});
    WriteInput(log);
    EXPECT_TRUE(ExportTextListing(Input(), Output()));
    EXPECT_EQ(test::ReadFileBytes(Input()), log);
    EXPECT_TRUE(fs::exists(Output()));
    EXPECT_TRUE(fs::exists(Extended()));
}

TEST_F(TextExportTest, AnExistingListingIsReplaced)
{
    // The old file is far longer than the new text, so bytes left over from it would show in the
    // comparison.
    test::WriteFileBytes(Output(), Bytes(10000, 'z'));
    WriteInput(test::LogFile({}));
    EXPECT_TRUE(ExportTextListing(Input(), Output()));
    EXPECT_EQ(test::ReadFileText(Output()), test::WithCarriageReturns(Head()));
}

// A log that breaks one rule and the message expected for it.
struct RuleCase {
    const char* what;
    Bytes log;
    std::string message;
};

// Builds logs that are good but for one defect, in several cases a patched length field above
// unchanged bytes. Total lengths of 19 and 5001 must both be refused. The wrong data lengths, 2
// for three characters, 4 for three octets and 5 for a frame of four, err in the opposite
// direction from those in the extended export's test, so the two tests together cover both.
std::vector<RuleCase> BrokenLogs()
{
    Bytes typeZero = test::AsciiRecord("abc");
    test::PatchLe16(typeZero, tracefile::kOffType, 0);
    test::PatchLe32(typeZero, tracefile::kOffTotalLength, 19);  // the type is checked first
    Bytes tooShort = test::AsciiRecord("abc");
    test::PatchLe32(tooShort, tracefile::kOffTotalLength, 19);
    Bytes tooLong = test::AsciiRecord("abc");
    test::PatchLe32(tooLong, tracefile::kOffTotalLength, 5001);
    // One byte short of what the record's length promises.
    Bytes cutOff = test::LogFile({test::AsciiRecord("abc")});
    cutOff.pop_back();
    Bytes trailer = test::AsciiRecord("abc");
    // The last four bytes of a record repeat its length; 99 makes the two disagree.
    test::PatchLe32(trailer, trailer.size() - 4, 99);
    Bytes ascii = test::AsciiRecord("abc");
    test::PatchLe32(ascii, tracefile::kOffTextDataLength, 2);
    Bytes hex = test::TextRecord(tracefile::kRecordHex, {1, 2, 3});
    test::PatchLe32(hex, tracefile::kOffTextDataLength, 4);
    Bytes frame = test::FrameRecord(0x00, {0x02, 0x81, 0x01, 0x01});
    test::PatchLe32(frame, tracefile::kOffFrameLength, 5);
    // The lengths inside this record agree with each other, so it is refused for its 281 octets
    // alone. A frame of 280 is still listed further down.
    const Bytes tooBigFrame = test::FrameRecord(0x00, Bytes(281, 0x02));
    // Built through OpaqueRecord, which takes data of any length, while Layer1Record takes just
    // the two status values.
    Bytes layer1 = test::OpaqueRecord(tracefile::kRecordLayer1, {0x01, 0x02, 0x00, 0x00, 0x00});
    // The type 0 case has a good record first, so its failure comes when an entry has already been
    // listed. Messages are compared exactly: the ASCII one ends with a line feed, the hex and
    // D-channel ones do not.
    return {
        {"not a trace log", Bytes{'F', 'e', 'n', 'n', ' ', 'I', 'n', 't', 'l', ' ', 'T', 'e', 'x', 't'},
         "This isn't a valid Log file!"},
        {"type 0", test::LogFile({test::AsciiRecord("fine"), typeZero}), "Unknown Data Record Type"},
        {"type 8", test::LogFile({test::OpaqueRecord(8, {1})}), "Unknown Data Record Type"},
        {"length 19", test::LogFile({tooShort}), "Unuseable Data Record length"},
        {"length 5001", test::LogFile({tooLong}), "Unuseable Data Record length"},
        {"record cut off", cutOff, "Could not read data portion of record!"},
        {"trailing length", test::LogFile({trailer}), "Inconsistent record contents!"},
        {"ASCII data length", test::LogFile({ascii}), "Inconsistent ASCII Record!\n"},
        {"hex data length", test::LogFile({hex}), "Inconsistent Hex Record!"},
        {"frame length", test::LogFile({frame}), "Inconsistent D-Channel Record!"},
        {"frame of 281 octets", test::LogFile({tooBigFrame}), "Inconsistent D-Channel Record!"},
        {"layer-1 record not 24 long", test::LogFile({layer1}), "Inconsistent Layer-1 Record!"},
    };
}

// Whichever rule is broken, the export shows one message, removes its listing, does not start the
// extended one and keeps the capture file, although deleting it was asked for.
TEST_F(TextExportTest, ABrokenRuleIsShownTheListingDeletedAndTheCaptureFileKept)
{
    for (const RuleCase& c : BrokenLogs()) {
        test::MessageCapture capture;
        WriteInput(c.log);
        // Set to a value that would be wrong here, so the check for NotRun shows that the export
        // stores the outcome on failure too.
        ExtendedOutcome extended = ExtendedOutcome::Complete;
        EXPECT_FALSE(ExportTextListing(Input(), Output(), ListingOptions{.deleteInputOnSuccess = true}, &extended))
            << c.what;
        EXPECT_EQ(capture.Messages(), std::vector<std::string>{c.message}) << c.what;
        EXPECT_EQ(extended, ExtendedOutcome::NotRun) << c.what;
        EXPECT_FALSE(fs::exists(Output())) << c.what;
        EXPECT_FALSE(fs::exists(Extended())) << c.what;
        EXPECT_EQ(test::ReadFileBytes(Input()), c.log) << c.what;
    }
}

// First the input is missing, and no output may be created for it. Then the output's directory is
// missing, and the input must survive in spite of the delete option.
TEST_F(TextExportTest, InputAndOutputThatCannotBeOpenedAreShown)
{
    EXPECT_FALSE(ExportTextListing(Input(), Output()));
    EXPECT_EQ(m_capture.Messages(), std::vector<std::string>{"Error opening: " + Input()});
    EXPECT_FALSE(fs::exists(Output()));

    // A second capture, so that the first message is not in the list compared below.
    test::MessageCapture capture;
    WriteInput(test::LogFile({}));
    const std::string unreachable = m_dir.File("no-such-dir/trace.txt").string();
    EXPECT_FALSE(ExportTextListing(Input(), unreachable, ListingOptions{.deleteInputOnSuccess = true}));
    EXPECT_EQ(capture.Messages(), std::vector<std::string>{"Error opening: " + unreachable});
    EXPECT_TRUE(fs::exists(Input()));
}

// A failure that has nothing to do with the log's contents is treated like a broken record: no
// listing remains and the input is kept.
TEST_F(TextExportTest, NoRecordBufferIsShown)
{
    ScopedListingFaults fault(kTextListingBufferFault);
    WriteInput(test::LogFile({test::AsciiRecord("x")}));
    EXPECT_FALSE(ExportTextListing(Input(), Output(), ListingOptions{.deleteInputOnSuccess = true}));
    EXPECT_EQ(m_capture.Messages(), std::vector<std::string>{"failed to malloc!"});
    EXPECT_FALSE(fs::exists(Output()));
    EXPECT_TRUE(fs::exists(Input()));
}

// Input and output are the same path. Opening the output for writing would empty the log, so the
// refusal has to come before that, and the delete option must not take effect either.
TEST_F(TextExportTest, TheListingNeverReplacesItsTraceLog)
{
    const Bytes log = test::LogFile({test::AsciiRecord("precious")});
    WriteInput(log);
    EXPECT_FALSE(ExportTextListing(Input(), Input(), ListingOptions{.deleteInputOnSuccess = true}));
    EXPECT_EQ(m_capture.Messages(), std::vector<std::string>{std::string(kListingReplacesTraceLogText) + Input()});
    EXPECT_EQ(test::ReadFileBytes(Input()), log);
}

// A listing named trace.ext leads to trace.ext again as the extended path. Only the extended
// listing is given up: the result stays true, and the text listing, known by its column titles, is
// left in place.
TEST_F(TextExportTest, AnExtendedListingThatWouldReplaceTheListingIsRefused)
{
    WriteInput(test::LogFile({test::AsciiRecord("x")}));
    const std::string listing = m_dir.File("trace.ext").string();
    ExtendedOutcome extended = ExtendedOutcome::NotRun;
    EXPECT_TRUE(ExportTextListing(Input(), listing, {}, &extended));
    EXPECT_EQ(extended, ExtendedOutcome::Failed);
    EXPECT_EQ(m_capture.Messages(), std::vector<std::string>{std::string(kExtendedReplacesListingText) + listing});
    EXPECT_TRUE(test::ReadFileText(listing).starts_with("Fenn Intl Binary Trace File 18/12/26 09:00:00\r\n"));
    EXPECT_NE(test::ReadFileText(listing).find("Seq #"), std::string::npos);
}

TEST_F(TextExportTest, TheExtendedListingsOutcomeDoesNotChangeTheResult)
{
    fs::create_directory(Extended());  // the extended file cannot be created
    WriteInput(test::LogFile({test::AsciiRecord("x")}));
    ExtendedOutcome extended = ExtendedOutcome::NotRun;
    EXPECT_TRUE(ExportTextListing(Input(), Output(), ListingOptions{.deleteInputOnSuccess = true}, &extended));
    EXPECT_EQ(extended, ExtendedOutcome::Failed);
    EXPECT_EQ(m_capture.Messages(),
              std::vector<std::string>{"Error opening " + Extended().string() + "\nCan't save Extended Trace"});
    EXPECT_TRUE(fs::exists(Output()));
    // The capture file goes even though no extended listing was made from it: the text listing
    // alone decides.
    EXPECT_FALSE(fs::exists(Input()));
}

// The frame of 280 octets takes a single line in the text listing but 272 element lines in the
// extended one, more than an entry may hold. The text listing is therefore complete while the
// extended one stops early.
TEST_F(TextExportTest, AnExtendedListingCutShortIsASuccess)
{
    Bytes big{0x00, 0x81, 0x00, 0x00, 0x08, 0x01, 0x05, 0x05};
    big.resize(280, 0xA1);
    WriteInput(test::LogFile({test::AsciiRecord("first"), test::FrameRecord(0x00, big)}));
    ExtendedOutcome extended = ExtendedOutcome::NotRun;
    EXPECT_TRUE(ExportTextListing(Input(), Output(), {}, &extended));
    EXPECT_EQ(extended, ExtendedOutcome::Truncated);
    EXPECT_EQ(m_capture.Messages(), std::vector<std::string>{"Failed to format raw trace event record\n"});
    const std::string text = test::ReadFileText(Extended());
    // The file is kept and ends behind the last entry that was written whole.
    EXPECT_TRUE(text.ends_with("ASC first\r\n\r\n"));
}

// The device is given directly as the listing, so the writes fail for lack of space. Exactly one
// message may appear, the capture file has to be kept, and the device must still be there, because
// the export may delete a listing it made but not this.
TEST_F(TextExportTest, AWriteFailureIsShownAndNothingIsDeleted)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    const Bytes log = test::LogFile({test::AsciiRecord("x")});
    WriteInput(log);
    EXPECT_FALSE(ExportTextListing(Input(), "/dev/full", ListingOptions{.deleteInputOnSuccess = true}));
    EXPECT_EQ(m_capture.Messages(), std::vector<std::string>{std::string(kWriteFailedText) + "/dev/full"});
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    EXPECT_EQ(test::ReadFileBytes(Input()), log);
}

}  // namespace
}  // namespace tovik::listing
