/*
 * Checks how a binary trace log is read, from the file header through its records to the end or
 * the first broken rule. The first tests build a log from byte helpers and hand it to ReadAll,
 * which runs it through TraceLogReader over a stdio file, over memory and over blocks, and demands
 * the same outcome from each. The later ones drive the block reader and TraceLogBytes directly, to
 * see record bytes, positions, failed reads and the loading of a whole log.
 */
#include "tracefile/RecordReader.h"

#include "tests/support/MessageCapture.h"
#include "tests/support/TraceBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace tovik::tracefile {
namespace {

using test::Bytes;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Gives a temporary file that holds the bytes and stands at its start. The caller must keep the
// pointer as long as a reader uses the file or its descriptor, because destroying it closes both.
std::unique_ptr<std::FILE, FileCloser> MemoryFile(const Bytes& bytes)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::tmpfile());
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file.get());
    // Besides going back to the start, rewind writes out what stdio still buffers. Without it,
    // readers working on the descriptor from fileno could miss bytes that fwrite has taken.
    std::rewind(file.get());
    return file;
}

// ReadAll compares these as a whole, so two readers that reject the same record but word it
// differently, or send the text to another place, count as different.
struct ReadOutcome {
    std::vector<std::uint16_t> acceptedTypes;
    RecordRule failure = RecordRule::Passed;  // Passed: the records ended normally
    std::vector<std::string> messages;
    std::string errorStream;
};

bool operator==(const ReadOutcome& a, const ReadOutcome& b)
{
    return a.acceptedTypes == b.acceptedTypes && a.failure == b.failure && a.messages == b.messages &&
           a.errorStream == b.errorStream;
}

ReadOutcome ReadAllWith(TraceLogReader& reader);

// Reads the bytes as a file, as a whole log in memory and as a file read in blocks (of a few bytes,
// so that blocks cut headers and records, and of the usual size): all must see the same.
ReadOutcome ReadAll(const Bytes& bytes, ReaderKind kind = ReaderKind::LogLoader)
{
    auto file = MemoryFile(bytes);
    TraceLogReader fromFile(file.get(), kind);
    const ReadOutcome outcome = ReadAllWith(fromFile);
    TraceLogReader fromMemory(std::span<const std::uint8_t>(bytes), kind);
    EXPECT_TRUE(ReadAllWith(fromMemory) == outcome) << "the reader over memory differs from the one over a file";
    // Seven bytes is less than the shortest usable record of 20, so the reader has to join at
    // least three blocks for each record.
    for (const std::size_t blockSize : {std::size_t{7}, LogBlocks::kDefaultBlockSize}) {
        // A fresh file for each size: reading moves the descriptor's position, so a second reader
        // on the same one would start where the first stopped.
        auto again = MemoryFile(bytes);
        TraceLogReader fromBlocks(LogBlocks{.fd = ::fileno(again.get()), .blockSize = blockSize}, kind);
        EXPECT_TRUE(ReadAllWith(fromBlocks) == outcome)
            << "the reader over blocks of " << blockSize << " differs from the one over a file";
    }
    return outcome;
}

ReadOutcome ReadAllWith(TraceLogReader& reader)
{
    test::MessageCapture capture;
    // Capturing starts before the header is read, since the header check can report too.
    // GoogleTest allows one stderr capture at a time, so each must be ended before the next
    // ReadAllWith begins.
    testing::internal::CaptureStderr();
    ReadOutcome outcome;
    if (!reader.ReadFileHeader()) {
        outcome.failure = reader.LastRule();
    } else {
        for (auto next = reader.ReadRecord(); next != TraceLogReader::Next::End; next = reader.ReadRecord()) {
            if (next == TraceLogReader::Next::Failed) {
                outcome.failure = reader.LastRule();
                // Leaves the loop and not the function, so that the stderr capture is still ended
                // below.
                break;
            }
            outcome.acceptedTypes.push_back(reader.Current().Type());
        }
    }
    outcome.errorStream = testing::internal::GetCapturedStderr();
    outcome.messages = capture.Messages();
    return outcome;
}

// Changes only the length field in the first four bytes and keeps the record's real size. An empty
// opaque record given 5001 still has its 20 bytes.
Bytes WithLength(Bytes record, std::uint32_t total)
{
    test::PatchLe32(record, 0, total);
    return record;
}

const Bytes kRr{0x02, 0x81, 0x01, 0x01};

// A log of count RR frames numbered from 0.
Bytes LogOfRrFrames(int count)
{
    Bytes log = test::LogFile({});
    for (int i = 0; i < count; ++i) {
        const Bytes record = test::FrameRecord(static_cast<std::uint16_t>(i), kRr);
        log.insert(log.end(), record.begin(), record.end());
    }
    return log;
}

TEST(RecordReader, AcceptsEveryKindAndIgnoresAShortTail)
{
    Bytes file = test::LogFile({test::AsciiRecord("OK"), test::TextRecord(kRecordHex, Bytes(17, 0xEE)),
                                test::FrameRecord(1, kRr), test::OpaqueRecord(kRecordBChannel, Bytes{1, 2, 3}),
                                test::OpaqueRecord(kRecordPpp, Bytes{}), test::OpaqueRecord(kRecordX25, Bytes{9}),
                                test::Layer1Record(0x12, 0x34)});
    file.insert(file.end(), 15, 0xCC);  // stray bytes after the last record
    // Fifteen bytes cannot hold even the shortest record of 20, so the end counts as normal and
    // nothing is reported.
    const ReadOutcome outcome = ReadAll(file);
    EXPECT_EQ(outcome.failure, RecordRule::Passed);
    EXPECT_EQ(outcome.acceptedTypes, (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(outcome.messages.empty());
}

TEST(RecordReader, RecognisesTheFileByItsFirst28BytesUnlessItIsAListing)
{
    const Bytes header = test::FileHeaderBytes();
    // The boundary from both sides: the 28 characters before the date are enough for a log without
    // records, and 27 are not.
    EXPECT_EQ(ReadAll(Bytes(header.begin(), header.begin() + 28)).failure, RecordRule::Passed);
    EXPECT_EQ(ReadAll(Bytes(header.begin(), header.begin() + 27)).failure, RecordRule::NotTraceLog);
    Bytes otherText = header;
    otherText[0] = 'f';
    EXPECT_EQ(ReadAll(otherText).failure, RecordRule::NotTraceLog);
    Bytes otherTail = header;
    otherTail[30] = 'X';  // inside the date: nobody looks there
    EXPECT_EQ(ReadAll(otherTail).failure, RecordRule::Passed);
    // A text listing's first line is the header text, stored with a carriage return and a line
    // feed where the log has the line feed and the terminator.
    Bytes listing = header;
    // The header text has 45 characters, at 0 to 44, so a log has its line feed at 45 and the
    // terminator at 46. The listing's pair falls on these same two places.
    listing[45] = '\r';
    listing[46] = '\n';
    EXPECT_EQ(ReadAll(listing).failure, RecordRule::NotTraceLog);
    // With 46 bytes the carriage return at 45 is there but the byte at 46 is not, so the listing
    // cannot be told from a log and is accepted.
    EXPECT_EQ(ReadAll(Bytes(listing.begin(), listing.begin() + 46)).failure, RecordRule::Passed)
        << "too short to tell";
}

TEST(RecordReader, AppliesTheRulesInTheirOrder)
{
    // Breaks two rules at once, type 0 and length 7, to show that the type is judged before the
    // length.
    Bytes typeZeroBadLength = WithLength(test::AsciiRecord("x"), 7);
    test::PatchLe16(typeZeroBadLength, kOffType, 0);
    Bytes typeEight = test::AsciiRecord("x");
    test::PatchLe16(typeEight, kOffType, 8);
    Bytes trailer = test::AsciiRecord("abc");
    test::PatchLe32(trailer, trailer.size() - 4, 99);
    Bytes ascii = test::AsciiRecord("abcd");
    // The text has 4 characters and the field says 3, while the total length and the trailer are
    // left alone. That takes the reader past the general rules to the one for ASCII records. The
    // hex and frame records below are changed in the same way.
    test::PatchLe32(ascii, kOffTextDataLength, 3);
    Bytes hex = test::TextRecord(kRecordHex, Bytes(4, 1));
    test::PatchLe32(hex, kOffTextDataLength, 5);
    Bytes frame = test::FrameRecord(0, kRr);
    test::PatchLe32(frame, kOffFrameLength, 3);
    Bytes layer1 = test::OpaqueRecord(kRecordLayer1, Bytes(8, 0));  // 28 bytes long
    Bytes cut = test::AsciiRecord("a longer text");
    // Takes off the 4-byte trailer and one byte before it, while the length field still promises
    // the full record.
    cut.resize(cut.size() - 5);

    const struct {
        const char* what;
        Bytes record;
        RecordRule rule;
    } cases[] = {
        {"type 0 with a bad length", typeZeroBadLength, RecordRule::UnknownType},
        {"type 8", typeEight, RecordRule::UnknownType},
        {"length 19", WithLength(test::OpaqueRecord(kRecordBChannel, Bytes{}), 19), RecordRule::UnusableLength},
        {"length 5001", WithLength(test::OpaqueRecord(kRecordBChannel, Bytes{}), 5001), RecordRule::UnusableLength},
        {"file ends inside the record", cut, RecordRule::DataShort},
        {"trailer differs", trailer, RecordRule::TrailerMismatch},
        {"ASCII data length", ascii, RecordRule::InconsistentAscii},
        {"hex data length", hex, RecordRule::InconsistentHex},
        {"frame length", frame, RecordRule::InconsistentDChannel},
        {"frame of 281 octets", test::FrameRecord(0, Bytes(281, 0)), RecordRule::InconsistentDChannel},
        {"layer 1 not 24 long", layer1, RecordRule::InconsistentLayer1},
    };
    for (const auto& c : cases) {
        Bytes file = test::LogFile({test::FrameRecord(1, kRr), c.record});
        // Anything appended would fill the 5 missing bytes and turn the short read into some other
        // failure.
        if (c.rule != RecordRule::DataShort) {  // a cut record can only be the last one
            const Bytes after = test::FrameRecord(1, kRr);
            file.insert(file.end(), after.begin(), after.end());
        }
        const ReadOutcome outcome = ReadAll(file);
        EXPECT_EQ(outcome.failure, c.rule) << c.what;
        EXPECT_EQ(outcome.acceptedTypes.size(), 1u) << c.what << ": the record before it is accepted, none after";
    }
    // The largest values that pass, next to those refused above: 280 octets against 281, and 4980
    // data bytes plus 20 around them, which make 5000, against 5001.
    EXPECT_EQ(ReadAll(test::LogFile({test::FrameRecord(0, Bytes(280, 0))})).failure, RecordRule::Passed);
    EXPECT_EQ(ReadAll(test::LogFile({test::OpaqueRecord(kRecordBChannel, Bytes(4980, 0))})).failure,
              RecordRule::Passed) << "a record of exactly 5000 bytes";
}

TEST(RecordReader, EachReaderReportsWithItsOwnMessages)
{
    Bytes hex = test::TextRecord(kRecordHex, Bytes(4, 1));
    test::PatchLe32(hex, kOffTextDataLength, 5);
    Bytes ascii = test::AsciiRecord("abcd");
    test::PatchLe32(ascii, kOffTextDataLength, 3);
    const Bytes notLog{'h', 'e', 'l', 'l', 'o'};

    // The reader's kind decides the wording, the closing line feed and the place of a report. For
    // the same bad ASCII record the loader writes to standard error and shows no message, while
    // the text export does the reverse.
    const struct {
        ReaderKind kind;
        Bytes file;
        const char* messageBox;   // nullptr: none
        const char* errorStream;  // what goes to standard error directly
    } cases[] = {
        {ReaderKind::LogLoader, notLog, "This file is not a valid log file.", ""},
        {ReaderKind::TextExport, notLog, "This isn't a valid Log file!", ""},
        {ReaderKind::ExtendedExport, notLog, "This isn't a valid Log file!", ""},
        {ReaderKind::LogLoader, test::LogFile({hex}), "Inconsistent Hex Record!", ""},
        {ReaderKind::ExtendedExport, test::LogFile({hex}), "Inconsistent Hex Record!\n", ""},
        {ReaderKind::LogLoader, test::LogFile({ascii}), nullptr, "Inconsistent ASCII Record!\n"},
        {ReaderKind::TextExport, test::LogFile({ascii}), "Inconsistent ASCII Record!\n", ""},
    };
    for (const auto& c : cases) {
        const ReadOutcome outcome = ReadAll(c.file, c.kind);
        if (c.messageBox)
            EXPECT_EQ(outcome.messages, std::vector<std::string>{c.messageBox});
        else
            EXPECT_TRUE(outcome.messages.empty());
        EXPECT_EQ(outcome.errorStream, c.errorStream);
    }
}

TEST(RecordReader, MessageTableHoldsTheTextsOfEachReader)
{
    EXPECT_EQ(RuleMessage(ReaderKind::LogLoader, RecordRule::UnknownType), "Unknown Data Record Type");
    EXPECT_EQ(RuleMessage(ReaderKind::TextExport, RecordRule::UnusableLength), "Unuseable Data Record length");
    EXPECT_EQ(RuleMessage(ReaderKind::TextExport, RecordRule::TrailerMismatch), "Inconsistent record contents!");
    EXPECT_EQ(RuleMessage(ReaderKind::ExtendedExport, RecordRule::DataShort), "Could not read data portion of record!");
    EXPECT_EQ(RuleMessage(ReaderKind::ExtendedExport, RecordRule::InconsistentDChannel),
              "Inconsistent D-Channel Record!\n");
    EXPECT_EQ(RuleMessage(ReaderKind::TextExport, RecordRule::InconsistentDChannel), "Inconsistent D-Channel Record!");
    // The extended listing leaves these to the text listing, which read the same file first.
    EXPECT_EQ(RuleMessage(ReaderKind::ExtendedExport, RecordRule::UnknownType), "");
    EXPECT_EQ(RuleMessage(ReaderKind::ExtendedExport, RecordRule::TrailerMismatch), "");
}

TEST(RecordReader, HeaderTextLeavesOutItsLineFeed)
{
    auto file = MemoryFile(test::LogFile({}));
    TraceLogReader reader(file.get(), ReaderKind::TextExport);
    ASSERT_TRUE(reader.ReadFileHeader());
    EXPECT_EQ(reader.HeaderText(), "Fenn Intl Binary Trace File 18/12/26 09:00:00");
}

// The listings read a log whole before they check it: from a file, from where it stands, and
// from a pipe, which gives its bytes in pieces and can be read only once.
TEST(RecordReader, WholeLogBytesComeFromAFileOrAPipeAsTheyAre)
{
    const Bytes log = LogOfRrFrames(40000);
    auto file = MemoryFile(log);
    // Moves the descriptor itself, which is what ReadAll reads from. The first 10 bytes must then
    // be absent, and the incomplete header is no error, since this step loads bytes without
    // checking them.
    ASSERT_EQ(::lseek(::fileno(file.get()), 10, SEEK_SET), 10);
    TraceLogBytes fromFile;
    ASSERT_TRUE(fromFile.ReadAll(::fileno(file.get())));
    EXPECT_TRUE(std::equal(fromFile.Bytes().begin(), fromFile.Bytes().end(), log.begin() + 10, log.end()));
    EXPECT_EQ(fromFile.Bytes().size(), log.size() - 10);

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // The writer needs its own thread. The log has over 800,000 bytes, 40000 records of at least
    // 20, and once the pipe is full write blocks until this thread reads.
    std::thread writer([&] {
        for (std::size_t at = 0; at < log.size();) {
            const ssize_t written = ::write(ends[1], log.data() + at, std::min<std::size_t>(log.size() - at, 3000));
            // On an error the loop ends but the write end is still closed after it, which gives
            // the reader its end of file instead of an endless wait.
            if (written <= 0)
                break;
            at += static_cast<std::size_t>(written);
        }
        ::close(ends[1]);
    });
    TraceLogBytes fromPipe;
    // The result is kept and checked only after join. A failing ASSERT returns at once, and
    // destroying a thread that is still joinable ends the whole process.
    const bool read = fromPipe.ReadAll(ends[0]);
    writer.join();
    ::close(ends[0]);
    ASSERT_TRUE(read);
    EXPECT_TRUE(std::equal(fromPipe.Bytes().begin(), fromPipe.Bytes().end(), log.begin(), log.end()));
    EXPECT_EQ(fromPipe.Bytes().size(), log.size());

    // A plain file is mapped; one with nothing left to give is read, and gives nothing.
    for (const off_t at : {off_t{0}, static_cast<off_t>(log.size())}) {
        SCOPED_TRACE(at);
        auto again = MemoryFile(at == 0 ? Bytes{} : log);
        ASSERT_EQ(::lseek(::fileno(again.get()), at, SEEK_SET), at);
        // fromFile still holds the first log here, so an empty result also shows that a new
        // ReadAll replaces the old bytes.
        ASSERT_TRUE(fromFile.ReadAll(::fileno(again.get())));
        EXPECT_TRUE(fromFile.Bytes().empty());
    }

    TraceLogBytes unreadable;
    EXPECT_FALSE(unreadable.ReadAll(-1));
}

// Read in blocks, each record lies whole where Current() points, however the blocks cut the file,
// and the position is the end of the records read so far.
TEST(RecordReader, RecordsReadInBlocksAreWholeWhereverTheBlocksEnd)
{
    Bytes log = test::LogFile({});
    std::vector<Bytes> records;
    for (int i = 0; i < 300; ++i) {
        // Every third record is ASCII with i characters, from 0 up to 297, so the record ends fall
        // at shifting places in the blocks.
        records.push_back(i % 3 == 0 ? test::AsciiRecord(std::string(static_cast<std::size_t>(i), 'a'))
                                     : test::FrameRecord(static_cast<std::uint16_t>(i), kRr));
        log.insert(log.end(), records.back().begin(), records.back().end());
    }
    for (const std::size_t blockSize : {std::size_t{1}, std::size_t{16}, std::size_t{100}, std::size_t{4096}}) {
        SCOPED_TRACE(blockSize);
        auto file = MemoryFile(log);
        TraceLogReader reader(LogBlocks{.fd = ::fileno(file.get()), .blockSize = blockSize}, ReaderKind::LogLoader);
        ASSERT_TRUE(reader.ReadFileHeader());
        std::uint64_t end = kFileHeaderSize;
        for (const Bytes& record : records) {
            ASSERT_EQ(reader.ReadRecord(), TraceLogReader::Next::Record);
            ASSERT_EQ(reader.Current().TotalLength(), record.size());
            EXPECT_TRUE(std::equal(record.begin(), record.end(), reader.Current().Bytes()));
            end += record.size();
            EXPECT_EQ(reader.Position(), end);
        }
        EXPECT_EQ(reader.ReadRecord(), TraceLogReader::Next::End);
        EXPECT_FALSE(reader.ReadFailed());
    }
}

// A read that fails is no broken rule: the reader stops without a message.
TEST(RecordReader, AFailedBlockReadEndsTheReadWithoutAMessage)
{
    test::MessageCapture capture;
    const int directory = ::open("/", O_RDONLY | O_DIRECTORY);  // read() on it fails
    ASSERT_GE(directory, 0);
    TraceLogReader reader(LogBlocks{.fd = directory}, ReaderKind::LogLoader);
    EXPECT_FALSE(reader.ReadFileHeader());
    EXPECT_TRUE(reader.ReadFailed());
    // Asking again after the failed header gives Failed and not End, so a loop over the records
    // cannot take the broken read for a log that ended normally.
    EXPECT_EQ(reader.ReadRecord(), TraceLogReader::Next::Failed);
    ::close(directory);
    EXPECT_TRUE(capture.Messages().empty());
}

// A copy: a file another process cuts short after the read leaves the bytes as they were read (a mapping would end the process at the first missing page).
TEST(RecordReader, ACopiedLogOutlivesItsFileBeingCutShort)
{
    const Bytes log = LogOfRrFrames(5000);
    auto file = MemoryFile(log);
    TraceLogBytes copy;
    ASSERT_TRUE(copy.ReadAll(::fileno(file.get()), LogAccess::Copy));
    // The file is emptied while the copy is in use, so the bytes compared below can no longer come
    // from it.
    ASSERT_EQ(::ftruncate(::fileno(file.get()), 0), 0);
    EXPECT_TRUE(std::equal(copy.Bytes().begin(), copy.Bytes().end(), log.begin(), log.end()));
    EXPECT_EQ(copy.Bytes().size(), log.size());
}

}  // namespace
}  // namespace tovik::tracefile
