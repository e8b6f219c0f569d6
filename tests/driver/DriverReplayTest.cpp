// A saved trace log played back as live trace events.

#include "tests/driver/DriverTestSupport.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TempDir.h"

#include "driver/TraceRecorder.h"
#include "platform/ByteOrder.h"
#include "tracefile/RecordReader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace tovik::test {
namespace {

using namespace tovik::driver;

// What an event and a record have in common.
struct Item {
    std::uint32_t type;
    std::uint8_t direction;
    std::uint32_t channel;
    std::vector<std::uint8_t> data;
    // Kept out of the comparison below: a record holds the time of day and an event the time of
    // its adapter, so equal items may differ here. The spacing test compares the differences
    // instead.
    long seconds;  // of the day (records) or adapter time / 100 (events)

    bool operator==(const Item& other) const
    {
        return type == other.type && direction == other.direction && channel == other.channel && data == other.data;
    }
};

// Records the first `seconds` of the line from its activation on, all three trace kinds.
void RecordLog(const std::string& path, std::uint32_t seconds)
{
    DriverSession session(FastConfig(ScenarioKind::BringUp));
    ASSERT_TRUE(session.EnableTrace());
    TraceRecorder recorder;
    ASSERT_TRUE(recorder.Create(path));
    // The callback ends the reading by returning true. The event that reaches the limit is not
    // written; for 90 seconds the limit is an adapter time of 9000.
    ASSERT_TRUE(session.ReadTraceUntil([&](const TraceEvent& e) {
        if (e.time >= seconds * 100)
            return true;
        EXPECT_TRUE(recorder.Append(e.raw.bytes, e.raw.dataLength));
        return false;
    }));
    ASSERT_TRUE(recorder.Close());
}

// Translates the records into the terms of events, so that a log and a replay can be compared item
// by item. The file is opened and closed here, and the data is copied into the items before that.
std::vector<Item> ReadLog(const std::string& path)
{
    std::vector<Item> items;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    EXPECT_NE(file, nullptr);
    if (!file)
        return items;
    tracefile::TraceLogReader reader(file, tracefile::ReaderKind::LogLoader);
    EXPECT_TRUE(reader.ReadFileHeader());
    // Stops at anything that is not a whole record, so the end of the file and a damaged record
    // look the same to the caller.
    while (reader.ReadRecord() == tracefile::TraceLogReader::Next::Record) {
        tracefile::RecordView r = reader.Current();
        // The time becomes seconds of the day: 01:02:03 gives (1 * 60 + 2) * 60 + 3 = 3723. The
        // direction stays 0 unless the record is of the D channel.
        Item item{0, 0, ChannelWord(r.BChannel(), r.Line()), {}, (r.Hour() * 60L + r.Minute()) * 60L + r.Second()};
        if (r.Type() == tracefile::kRecordDChannel) {
            item.type = tracefile::kEventDChannel;
            item.direction = r.Direction();
        } else {
            item.type = r.Type() == tracefile::kRecordAscii ? tracefile::kEventAscii : tracefile::kEventLayer1;
        }
        item.data.assign(r.Data(), r.Data() + r.DataLength());
        items.push_back(std::move(item));
    }
    std::fclose(file);
    return items;
}

// Everything the replaying driver hands up, until it falls silent.
std::vector<Item> Replay(DriverConfig config)
{
    DriverSession session(std::move(config));
    EXPECT_TRUE(session.EnableTrace());
    std::vector<Item> items;
    // One second without a message counts as the end of the replay. A looping configuration would
    // keep this going, so it must not be passed in.
    while (auto message = session.Next(1000)) {
        auto event = AsTraceEvent(*message);
        EXPECT_TRUE(event);
        if (!event)
            break;
        Item item{event->type, event->direction, event->channel, event->data, event->time / 100};
        if (item.type == tracefile::kEventLayer1)
            item.data.resize(2);  // a layer-1 record keeps the two status bytes
        items.push_back(std::move(item));
    }
    return items;
}

DriverConfig ReplayConfig(const std::string& path, bool loop = false)
{
    DriverConfig config = FastConfig();
    config.replayFile = path;
    config.replayLoop = loop;
    return config;
}

// Each test gets a fresh log of 90 seconds, recorded from a simulated bring-up, and the items read
// back from it as the expected result.
class DriverReplay : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_log = m_dir.File("recorded.log").string();
        RecordLog(m_log, 90);
        m_recorded = ReadLog(m_log);
        // Guards against an empty or short log, with which the comparisons would pass without
        // proving much. A fatal failure in SetUp also keeps the test body from running.
        ASSERT_GT(m_recorded.size(), 50u);
    }

    TempDir m_dir;
    std::string m_log;
    std::vector<Item> m_recorded;
};

TEST_F(DriverReplay, HandsUpWhatTheLogHolds)
{
    std::vector<Item> replayed = Replay(ReplayConfig(m_log));
    ASSERT_EQ(replayed.size(), m_recorded.size());
    for (std::size_t i = 0; i < replayed.size(); ++i)
        ASSERT_EQ(replayed[i], m_recorded[i]) << "item " << i;
}

TEST_F(DriverReplay, KeepsTheSpacingOfTheTimeStamps)
{
    std::vector<Item> replayed = Replay(ReplayConfig(m_log));
    ASSERT_EQ(replayed.size(), m_recorded.size());
    constexpr long kDay = 24L * 3600;
    // The recording may run past midnight, and % keeps the sign in C++, so a day is added before
    // the second %. From 23:59:50 to 00:00:05 the difference is 5 - 86390 = -86385; adding 86400
    // gives the true 15 seconds.
    for (std::size_t i = 1; i < replayed.size(); ++i)
        EXPECT_EQ(replayed[i].seconds - replayed[0].seconds,
                  ((m_recorded[i].seconds - m_recorded[0].seconds) % kDay + kDay) % kDay)
            << i;
}

TEST_F(DriverReplay, RecordingAReplayGivesTheSameFrames)
{
    DriverSession session(ReplayConfig(m_log));
    ASSERT_TRUE(session.EnableTrace());
    std::string again = m_dir.File("again.log").string();
    TraceRecorder recorder;
    ASSERT_TRUE(recorder.Create(again));
    while (auto message = session.Next(1000)) {
        auto event = AsTraceEvent(*message);
        ASSERT_TRUE(event);
        ASSERT_TRUE(recorder.Append(event->raw.bytes, event->raw.dataLength));
    }
    // Closed before the file is read back, so that the last records are in it.
    ASSERT_TRUE(recorder.Close());
    EXPECT_EQ(ReadLog(again), m_recorded);
}

TEST_F(DriverReplay, TheLineModelFollowsTheReplayedFrames)
{
    DriverSession session(ReplayConfig(m_log));
    ASSERT_TRUE(session.EnableTrace(protocol::kTraceMaskDChannel));
    // Reads the replay to its end first, so that the status and counters asked for below reflect
    // the whole log.
    while (session.Next(1000)) {
    }
    ReadMessage answer;
    ASSERT_TRUE(session.Exchange(protocol::BuildLineMessage(protocol::kOpLineGetStatus), 16, answer));
    EXPECT_EQ(answer.Data()[protocol::kLineStatusOffCode], protocol::kLineLayer3Active);
    ASSERT_TRUE(session.Exchange(protocol::BuildLineMessage(protocol::kOpLinkGetStatistics, 1), 16, answer));
    // A field outside the answer's data counts as 0 and fails the check.
    EXPECT_GT(FieldReader(answer.Data()).Le32(protocol::kLinkStatsOffOutPacketTotal).value_or(0), 0u);
}

TEST_F(DriverReplay, LoopsWhenAsked)
{
    DriverSession session(ReplayConfig(m_log, true));
    ASSERT_TRUE(session.EnableTrace());
    std::vector<TraceEvent> seen;
    // Collects two full passes, so the item at i + N is the same record as the one at i, one pass
    // later. With N = 60, item 60 repeats item 0 and must be later than item 59: the clock runs on
    // across the loop.
    ASSERT_TRUE(session.ReadTraceUntil([&](const TraceEvent&) { return seen.size() == 2 * m_recorded.size(); },
                                       &seen));
    for (std::size_t i = 0; i < m_recorded.size(); ++i) {
        EXPECT_EQ(seen[i].data, seen[i + m_recorded.size()].data) << i;
        EXPECT_GT(seen[i + m_recorded.size()].time, seen.at(m_recorded.size() - 1).time);
    }
}

TEST_F(DriverReplay, StopsQuietlyAtABrokenRecord)
{
    std::vector<std::uint8_t> bytes = ReadFileBytes(m_log);
    // Cut the file inside its tenth record.
    std::size_t at = tracefile::kFileHeaderSize;
    // Each record begins with its own length in four bytes, so nine steps lead from the file
    // header to the start of the tenth. Ten bytes of that one are kept, and the replay must end
    // after nine items.
    for (int i = 0; i < 9; ++i)
        at += ReadLe32(bytes.data() + at);
    bytes.resize(at + 10);
    std::string cut = m_dir.File("cut.log").string();
    WriteFileBytes(cut, bytes);

    MessageCapture messages;
    std::vector<Item> replayed = Replay(ReplayConfig(cut));
    EXPECT_EQ(replayed.size(), 9u);
    EXPECT_TRUE(messages.Messages().empty());
}

// The configuration is built directly here. The messages about unusable replay files come from
// LoadDriverConfig, so the driver itself must stay quiet and the line merely has no events.
TEST(DriverReplayFiles, FilesThatAreNoTraceLogGiveASilentLine)
{
    TempDir dir;
    std::string notLog = dir.File("notes.log").string();
    WriteFileBytes(notLog, {'h', 'e', 'l', 'l', 'o'});
    MessageCapture messages;
    for (const std::string& path : {dir.File("missing.log").string(), notLog}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(Replay(ReplayConfig(path)).empty());
    }
    EXPECT_TRUE(messages.Messages().empty());
}

}  // namespace
}  // namespace tovik::test
