/*
 * Builds trace logs in memory, loads them into a CTraceBuffer and checks what its accessors answer
 * per record index. Most tests write the bytes to a temporary file and go through LoadLogFile,
 * while the last one feeds reader views straight to AppendRecord and holds the result against a
 * separate DecodeLapdFrame of the same bytes. The fixture captures messages from before the load,
 * so tests can also require that a load stayed silent.
 */
#include "trace/CTraceBuffer.h"

#include "tools/RealisticTrace.h"
#include "trace/CAsciiTraceRecord.h"
#include "trace/FrameDecode.h"
#include "tracefile/RecordReader.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBytes.h"

#include <gtest/gtest.h>

namespace tovik::trace {
namespace {

using test::Bytes;

class TraceBufferTest : public testing::Test {
protected:
    std::string WriteLog(const Bytes& bytes)
    {
        // The name is the same on each call, so a test has one log at a time and loads it before
        // writing the next.
        const auto path = m_dir.File("trace.log");
        test::WriteFileBytes(path, bytes);
        return path.string();
    }

    test::TempDir m_dir;
    test::MessageCapture m_messages;
    CTraceBuffer m_buffer;
};

TEST_F(TraceBufferTest, LoadsEveryRecordInFileOrder)
{
    // The frame used below is a LAPD supervisory one: 02 81 addresses SAPI 0 and TEI 64 (0x81 >>
    // 1), and 01 01 is RR with N(R) 0 and the poll/final bit set.
    const test::RecordHead late{.sequence = 9, .hour = 14, .minute = 3, .second = 9, .bChannel = 1, .line = 2};
    ASSERT_TRUE(m_buffer.LoadLogFile(WriteLog(test::LogFile(
        {test::AsciiRecord("OK"), test::FrameRecord(0x01, Bytes{0x02, 0x81, 0x01, 0x01}, late),
         test::Layer1Record(1, 2)}))));
    ASSERT_EQ(m_buffer.GetRecordCount(), 3);
    EXPECT_EQ(m_buffer.GetKindTag(0), "ASC");
    EXPECT_EQ(m_buffer.GetMessage(0), "OK\n");
    EXPECT_EQ(m_buffer.GetKindTag(1), "DCH");
    EXPECT_EQ(m_buffer.GetFrameType(1), "RR");
    EXPECT_EQ(m_buffer.GetSequence(1), 9);
    EXPECT_EQ(m_buffer.GetHour(1), 14);
    EXPECT_EQ(m_buffer.GetMinute(1), 3);
    EXPECT_EQ(m_buffer.GetSecond(1), 9);
    EXPECT_EQ(m_buffer.GetBChannel(1), 1);
    EXPECT_EQ(m_buffer.GetLine(1), 2);
    EXPECT_EQ(m_buffer.GetKindTag(2), "L1");
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(TraceBufferTest, AnIndexWithNoRecordGivesNeutralAnswers)
{
    ASSERT_TRUE(m_buffer.LoadLogFile(WriteLog(test::LogFile({test::FrameRecord(0x01, Bytes{0x02, 0x81, 0x01, 0x01})}))));
    // With one record loaded only index 0 is valid, so these are the nearest indexes on either
    // side: one below the first and one equal to the count.
    for (int index : {-1, 1}) {
        EXPECT_EQ(m_buffer.GetSequence(index), 0);
        EXPECT_EQ(m_buffer.GetHour(index), 0);
        EXPECT_EQ(m_buffer.GetKindTag(index), "");
        EXPECT_EQ(m_buffer.GetFrameType(index), "");
        EXPECT_EQ(m_buffer.HasLayer3(index), 0);
        EXPECT_EQ(m_buffer.GetElementCount(index), 0);
        EXPECT_EQ(m_buffer.GetElementAt(index, 0), nullptr);
        // Starts non-empty to tell a dump that was cleared from one that was left untouched.
        std::string dump = "stale";
        m_buffer.FormatHexDump(index, dump);
        EXPECT_EQ(dump, "");
    }
}

TEST_F(TraceBufferTest, RefusesFilesWithTheLoadersMessages)
{
    Bytes badTrailer = test::AsciiRecord("abc");
    // The last four bytes of the record are its trailer; overwriting them leaves the rest of the
    // record intact.
    test::PatchLe32(badTrailer, badTrailer.size() - 4, 1);
    Bytes badType = test::AsciiRecord("abc");
    test::PatchLe16(badType, tracefile::kOffType, 0);
    const struct {
        const char* what;
        Bytes file;
        const char* message;
        // A refused load still keeps the records read before the bad one: the second case has one
        // good record ahead of it, hence 1.
        int recordsKept;
    } cases[] = {
        {"a text listing", Bytes{'S', 'e', 'q', ' ', '#'}, "This file is not a valid log file.", 0},
        {"unknown type after a good record", test::LogFile({test::AsciiRecord("x"), badType}),
         "Unknown Data Record Type", 1},
        {"trailer", test::LogFile({badTrailer}), "Inconsistent record contents!", 0},
    };
    for (const auto& c : cases) {
        // Capture and buffer are new for each case, so the single expected message and the record
        // count come from this file alone.
        test::MessageCapture capture;
        CTraceBuffer buffer;
        EXPECT_FALSE(buffer.LoadLogFile(WriteLog(c.file))) << c.what;
        EXPECT_EQ(capture.Messages(), std::vector<std::string>{c.message}) << c.what;
        EXPECT_EQ(buffer.GetRecordCount(), c.recordsKept) << c.what;
    }
}

TEST_F(TraceBufferTest, AMissingFileFailsWithoutAMessage)
{
    EXPECT_FALSE(m_buffer.LoadLogFile((m_dir.Path() / "absent.log").string()));
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(TraceBufferTest, LoadsAGeneratedTraceCompletely)
{
    const Bytes log = tracegen::BuildRealisticTraceLog(2000);
    ASSERT_TRUE(m_buffer.LoadLogFile(WriteLog(log)));
    ASSERT_EQ(m_buffer.GetRecordCount(), 2000);
    int setups = 0;
    for (int i = 0; i < m_buffer.GetRecordCount(); ++i) {
        // Sequence numbers start at 1 while indexes start at 0; the cast matches a 16-bit field,
        // which 2000 records do not wrap.
        EXPECT_EQ(m_buffer.GetSequence(i), static_cast<std::uint16_t>(i + 1));
        if (m_buffer.GetMessage(i) == "SETUP") {
            ++setups;
            EXPECT_GE(m_buffer.GetElementCount(i), 5);
        }
    }
    // Without this the element check above would pass on a trace that held no SETUP at all.
    EXPECT_GT(setups, 0);
}

// Progress starts at 0 and then, every 1024 records, tells how far into the file the records read
// so far reach, out of the file's size; a load told to stop keeps the records before it.
TEST_F(TraceBufferTest, ProgressFollowsTheRecordsReadAndStopsTheLoadWhenAsked)
{
    const Bytes rr{0x02, 0x81, 0x01, 0x01};
    // Every record carries the same four octets, so this one size is enough to compute where any
    // of them ends.
    const std::size_t recordSize = test::FrameRecord(0, rr).size();
    Bytes log = test::LogFile({});
    for (int i = 0; i < 20000; ++i) {  // larger than a block the loader reads at once
        const Bytes record = test::FrameRecord(static_cast<std::uint16_t>(i), rr);
        log.insert(log.end(), record.begin(), record.end());
    }
    const std::string path = WriteLog(log);
    std::vector<std::uint64_t> positions;
    const auto follow = [&](std::uint64_t done, std::uint64_t total) {
        EXPECT_EQ(total, log.size());
        positions.push_back(done);
        return true;
    };
    ASSERT_EQ(m_buffer.LoadLogFile(path, follow), LoadResult::Loaded);
    EXPECT_EQ(m_buffer.GetRecordCount(), 20000);
    // 19 * 1024 = 19456 is the last multiple of 1024 within 20000 records, which gives 19 reports
    // plus the one at the start.
    ASSERT_EQ(positions.size(), 20u);  // at the start, then before records 1024, 2048, ... 19456
    EXPECT_EQ(positions[0], 0u);
    // The report comes before record k * 1024 is counted, so for k = 1 the position is the file
    // header plus 1023 records.
    for (std::size_t k = 1; k < positions.size(); ++k)
        EXPECT_EQ(positions[k], tracefile::kFileHeaderSize + (k * 1024 - 1) * recordSize) << k;

    CTraceBuffer stopped;
    int reports = 0;
    // The callback agrees at 0 and before record 1024, then refuses on its third call, before
    // record 2048, which leaves 2047 records.
    EXPECT_EQ(stopped.LoadLogFile(path, [&](std::uint64_t, std::uint64_t) { return ++reports < 3; }),
              LoadResult::Cancelled);
    EXPECT_EQ(stopped.GetRecordCount(), 2 * 1024 - 1);
    EXPECT_TRUE(m_messages.Messages().empty());
}

// Records lie in one block that moves as it grows; each record still answers with its own
// decode's texts and elements after thousands of appends behind it.
TEST_F(TraceBufferTest, RecordsAnswerWithTheirDecodeAfterTheArenaGrew)
{
    const Bytes log = tracegen::BuildRealisticTraceLog(5000);
    // These views are read again in the check loop, long after the reader has moved on, so log
    // must stay alive and unchanged until then.
    std::vector<tracefile::RecordView> raws;
    tracefile::TraceLogReader reader(std::span<const std::uint8_t>(log), tracefile::ReaderKind::LogLoader);
    ASSERT_TRUE(reader.ReadFileHeader());
    while (reader.ReadRecord() == tracefile::TraceLogReader::Next::Record) {
        raws.push_back(reader.Current());
        m_buffer.AppendRecord(reader.Current());
    }
    ASSERT_EQ(m_buffer.GetRecordCount(), 5000);
    // Both are reused from record to record, so whatever refers to their text has to be compared
    // before the next pass refills them.
    FrameDecode d;
    std::string ascii;
    int elements = 0;
    for (int i = 0; i < m_buffer.GetRecordCount(); ++i) {
        const tracefile::RecordView& raw = raws[static_cast<std::size_t>(i)];
        const CTraceRecord& record = *m_buffer.RecordAt(i);
        EXPECT_EQ(record.GetSequence(), raw.Sequence());
        EXPECT_EQ(record.GetRecordType(), raw.Type());
        if (raw.Type() == tracefile::kRecordAscii) {
            RenderAsciiMessage(raw.Data(), AsciiTextLength(raw.Data(), raw.DataLength()), ascii);
            EXPECT_EQ(record.TextView(SummaryText::Message), ascii) << i;
            continue;
        }
        ASSERT_EQ(raw.Type(), tracefile::kRecordDChannel);
        DecodeLapdFrame({raw.Data(), raw.DataLength()}, raw.Direction(), kDefaultOptionMask, d);
        // The entries are looked up by SummaryText value below, so their order must follow that
        // enumeration and their number must match kSummaryTextCount.
        const std::string_view expected[] = {d.source,           d.Text(d.address),     d.frameType,
                                             d.PollFinalText(),  d.Text(d.sendSeqText), d.Text(d.recvSeqText),
                                             d.Text(d.callRef),  d.Text(d.message)};
        for (std::size_t text = 0; text < kSummaryTextCount; ++text)
            EXPECT_EQ(record.TextView(static_cast<SummaryText>(text)), expected[text]) << i << " text " << text;
        EXPECT_EQ(record.HasLayer3(), d.hasLayer3 ? 1 : 0);
        ASSERT_EQ(record.GetElementCount(), static_cast<int>(d.elements.size())) << i;
        for (std::size_t e = 0; e < d.elements.size(); ++e, ++elements) {
            const CDecodedElement& element = *record.GetElementAt(static_cast<int>(e));
            EXPECT_EQ(element.NameView(), d.elements[e].name) << i;
            EXPECT_EQ(element.MnemonicView(), d.Text(d.elements[e].mnemonic)) << i;
            // The record gives offset and identifier as hex text; parsing them in base 16 compares
            // the values whatever the padding, so "0A" would equal 10.
            EXPECT_EQ(std::stoul(element.GetIndex(), nullptr, 16), d.elements[e].offset) << i;
            EXPECT_EQ(std::stoul(element.GetIdentifier(), nullptr, 16), d.elements[e].identifier) << i;
        }
    }
    // Shows that the inner loop really compared elements, since records without any would pass it
    // unchecked.
    EXPECT_GT(elements, 1000);
}

}  // namespace
}  // namespace tovik::trace
