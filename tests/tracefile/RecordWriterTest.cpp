/*
 * Turns made-up trace events into records and checks them against the layout byte by byte. A
 * record comes in up to three pieces, a head, the data and a trailer, and Flatten joins them into
 * what a log holds. The total length stands both at the front and at the end. Events that would
 * break a reader's rule must give no record.
 */
#include "tracefile/RecordWriter.h"

#include "tools/RealisticTrace.h"

#include <gtest/gtest.h>

namespace tovik::tracefile {
namespace {

using Bytes = std::vector<std::uint8_t>;
// Sequence 5 at 10:20:30, which appears below as the bytes 05 00 0A 14 1E.
constexpr RecordStamp kStamp{5, 10, 20, 30};
constexpr std::uint32_t kLine1BChannel0 = 0x10;

TEST(RecordWriter, DChannelRecordIsByteExact)
{
    const Bytes event = tracegen::MakeTraceEvent(kEventDChannel, 0x0001, kLine1BChannel0, Bytes{0x02, 0x01, 0x7F});
    const auto record = BuildDChannelRecord(event, 3, kStamp);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->headSize, 24u);
    EXPECT_EQ(record->data.size(), 3u);
    EXPECT_EQ(record->trailerSize, 4u);
    // 24 bytes of head, 3 of data and 4 of trailer make 31, the 0x1F at both ends. Numbers are
    // stored low byte first.
    const Bytes expected{0x1F, 0x00, 0x00, 0x00, 0x03, 0x00, 0x05, 0x00, 0x0A, 0x14, 0x1E, 0x00, 0x00, 0x01, 0x00, 0x00,
                         0x00, 0x01, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x01, 0x7F, 0x1F, 0x00, 0x00, 0x00};
    EXPECT_EQ(record->Flatten(), expected);
}

TEST(RecordWriter, AsciiRecordOfTenBytesIs34Long)
{
    // The closing zero counts as data: 20 bytes of head, 10 of text and 4 of trailer make 34.
    const Bytes text{'L', '1', ' ', 'u', 'p', ' ', 'o', 'k', '!', 0};
    const Bytes event = tracegen::MakeTraceEvent(kEventAscii, 0, kLine1BChannel0, text);
    const auto record = BuildRecordForEvent(event, 10, kStamp);
    ASSERT_TRUE(record);
    const Bytes bytes = record->Flatten();
    ASSERT_EQ(bytes.size(), 34u);
    EXPECT_EQ(ReadLe32(bytes.data()), 34u);
    EXPECT_EQ(ReadLe16(bytes.data() + kOffType), kRecordAscii);
    EXPECT_EQ(ReadLe32(bytes.data() + kOffTextDataLength), 10u);
    EXPECT_EQ(Bytes(bytes.begin() + 20, bytes.begin() + 30), text);
    EXPECT_EQ(ReadLe32(bytes.data() + 30), 34u);
}

TEST(RecordWriter, Layer1RecordIsOnePieceOf24WithBothStatusBytes)
{
    // Offers a third byte, 0x77, which must not reach the record: the two status bytes are
    // followed by two zeros.
    const Bytes event = tracegen::MakeTraceEvent(kEventLayer1, 0, 0x25, Bytes{0xA5, 0x3C, 0x77});
    const auto record = BuildRecordForEvent(event, 3, kStamp);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->headSize, 24u);
    EXPECT_TRUE(record->data.empty());
    // The repeated length is already inside the 24-byte head, at offset 20, so there is no
    // separate trailer to write.
    EXPECT_EQ(record->trailerSize, 0u);
    const Bytes bytes = record->Flatten();
    EXPECT_EQ(ReadLe32(bytes.data()), 24u);
    EXPECT_EQ(ReadLe16(bytes.data() + kOffType), kRecordLayer1);
    EXPECT_EQ(bytes[kOffBChannel], 5);  // channel word 0x25: B channel bits 0-2, line bits 4-6
    EXPECT_EQ(bytes[kOffLine], 2);
    EXPECT_EQ((Bytes{bytes[16], bytes[17], bytes[18], bytes[19]}), (Bytes{0xA5, 0x3C, 0x00, 0x00}));
    EXPECT_EQ(ReadLe32(bytes.data() + 20), 24u);
}

TEST(RecordWriter, RefusesEventsNoReaderCouldTake)
{
    const Bytes frame(281, 0x55);
    const Bytes longFrame = tracegen::MakeTraceEvent(kEventDChannel, 0, 0, frame);
    EXPECT_FALSE(BuildDChannelRecord(longFrame, 281, kStamp));
    // The same event is accepted when 280 bytes are claimed, so the limit applies to the length
    // passed in and not to the size of the event.
    EXPECT_TRUE(BuildDChannelRecord(longFrame, 280, kStamp));

    const Bytes shortEvent = tracegen::MakeTraceEvent(kEventAscii, 0, 0, Bytes{'a', 'b'});
    EXPECT_FALSE(BuildAsciiRecord(shortEvent, 3, kStamp)) << "claims more data than the message holds";
    // One byte is too few, since a layer 1 record needs both status bytes.
    EXPECT_FALSE(BuildLayer1Record(tracegen::MakeTraceEvent(kEventLayer1, 0, 0, Bytes{0x01}), 1, kStamp));

    // An event code for which no record kind exists gives no record, and neither does a message of
    // eight zero bytes.
    const Bytes answer = tracegen::MakeTraceEvent(0x8800, 0, 0, Bytes{});
    EXPECT_FALSE(BuildRecordForEvent(answer, 0, kStamp));
    EXPECT_FALSE(BuildRecordForEvent(Bytes(8, 0), 0, kStamp));
}

TEST(RecordWriter, OnlyTheLowByteOfTheFlagsIsTheDirection)
{
    // The flags 0xAB05 have a non-zero high byte, so the expected 0x05 shows that it is left out.
    const Bytes event = tracegen::MakeTraceEvent(kEventDChannel, 0xAB05, 0, Bytes{0x00, 0x01, 0x01, 0x00});
    const auto record = BuildDChannelRecord(event, 4, kStamp);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->head[kOffDirection], 0x05);
}

}  // namespace
}  // namespace tovik::tracefile
