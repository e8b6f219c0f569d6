#include "trace/CTraceBuffer.h"

#include "tools/RealisticTrace.h"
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
    for (int index : {-1, 1}) {
        EXPECT_EQ(m_buffer.GetSequence(index), 0);
        EXPECT_EQ(m_buffer.GetHour(index), 0);
        EXPECT_EQ(m_buffer.GetKindTag(index), "");
        EXPECT_EQ(m_buffer.GetFrameType(index), "");
        EXPECT_EQ(m_buffer.HasLayer3(index), 0);
        EXPECT_EQ(m_buffer.GetElementCount(index), 0);
        EXPECT_EQ(m_buffer.GetElementAt(index, 0), nullptr);
        std::string dump = "stale";
        m_buffer.FormatHexDump(index, dump);
        EXPECT_EQ(dump, "");
    }
}

TEST_F(TraceBufferTest, RefusesFilesWithTheLoadersMessages)
{
    Bytes badTrailer = test::AsciiRecord("abc");
    test::PatchLe32(badTrailer, badTrailer.size() - 4, 1);
    Bytes badType = test::AsciiRecord("abc");
    test::PatchLe16(badType, tracefile::kOffType, 0);
    const struct {
        const char* what;
        Bytes file;
        const char* message;
        int recordsKept;
    } cases[] = {
        {"a text listing", Bytes{'S', 'e', 'q', ' ', '#'}, "This file is not a valid log file.", 0},
        {"unknown type after a good record", test::LogFile({test::AsciiRecord("x"), badType}),
         "Unknown Data Record Type", 1},
        {"trailer", test::LogFile({badTrailer}), "Inconsistent record contents!", 0},
    };
    for (const auto& c : cases) {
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
        EXPECT_EQ(m_buffer.GetSequence(i), static_cast<std::uint16_t>(i + 1));
        if (m_buffer.GetMessage(i) == "SETUP") {
            ++setups;
            EXPECT_GE(m_buffer.GetElementCount(i), 5);
        }
    }
    EXPECT_GT(setups, 0);
}

}  // namespace
}  // namespace tovik::trace
