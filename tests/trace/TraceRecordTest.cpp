/*
 * Builds single records from raw bytes and checks the texts a viewer reads from them: the rendered
 * message, the hex dump, the kind tag and the decoded D-channel fields. Build goes straight to the
 * record factory, without a file, a reader or the reader's checks, so the bytes given to it must
 * already be well formed. Expected layouts are written out to the last blank, because column
 * positions are part of what is tested.
 */
#include "trace/RecordFactory.h"

#include "tests/support/TraceBytes.h"
#include "trace/CAsciiTraceRecord.h"
#include "trace/FrameDecode.h"

#include <gtest/gtest.h>

namespace tovik::trace {
namespace {

using test::Bytes;

// The view points into the caller's bytes. Several tests pass a temporary and ask the record for
// its dump afterwards, so they rely on the record having kept its own data.
RecordPtr Build(const Bytes& record)
{
    return BuildTraceRecord(tracefile::RecordView(record.data(), static_cast<std::uint32_t>(record.size())),
                            kDefaultOptionMask);
}

// Takes a view rather than a terminated string so that zero bytes inside the text reach the
// record.
std::string AsciiMessage(std::string_view text)
{
    return Build(test::AsciiRecord(text))->GetMessage();
}

// Tabs and line breaks depend on a column that starts at 26. "AB" ends at 28, so a tab gives 4
// blanks to reach 32. "123456" ends at 32, already a multiple of 8, and the tab goes on to 40 with
// 8 blanks. 54 characters fill the line from 26 to 80, and the other 6 go to the next line.
TEST(AsciiRendering, FollowsTheColumnFrom26)
{
    // Data with a zero byte is built with an explicit length; from the literal alone the string
    // would end before the zero.
    const struct {
        const char* what;
        std::string data;
        std::string message;
    } cases[] = {
        {"tab from column 28 to 32", "AB\tC", "AB    C\n"},
        {"60 printable characters break at column 80", std::string(60, 'x'),
         std::string(54, 'x') + "\n" + std::string(6, 'x') + "\n"},
        {"a tab at a multiple of 8 still writes a blank", std::string("123456\tZ"), "123456        Z\n"},
        {"line feed and control bytes become dots", std::string("a\nb\x01\x7F\xC8", 6), "a.b...\n"},
        {"the final 0 is not text", std::string("OK\0", 3), "OK\n"},
        {"a single 0 leaves nothing", std::string("\0", 1), ""},
        {"no data", "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AsciiMessage(c.data), c.message) << c.what;
}

TEST(AsciiRendering, AFinalZeroLeavesTheHexDumpToo)
{
    // Three bytes go in and two are counted: the closing zero is dropped from the data itself, not
    // just from the message. The 44 blanks fill the 14 unused byte columns (42) and the gap of 2
    // before the characters.
    const auto record = Build(test::AsciiRecord(std::string_view("OK\0", 3)));
    EXPECT_EQ(record->GetDataLength(), 2u);
    std::string dump;
    record->FormatHexDump(dump);
    EXPECT_EQ(dump, "0x0000  4F 4B" + std::string(44, ' ') + "OK" + std::string(14, ' ') + "\r\n");
}

TEST(HexDump, SeventeenBytesGiveTwoLinesOf75)
{
    Bytes data;
    for (int i = 0; i < 17; ++i)
        data.push_back(static_cast<std::uint8_t>(0x41 + i));
    // Replaces the 0x44 ('D') in the first line with a tab, which the character column must show
    // as a dot.
    data[3] = 0x09;
    const auto record = Build(test::TextRecord(tracefile::kRecordHex, data));
    std::string dump;
    EXPECT_EQ(record->FormatHexDump(dump), 1);
    // A line is 75 characters however few bytes it holds: 6 for the offset, 2 blanks, 49 for the
    // hex part with its gap, 16 for the characters and 2 for the line end. Seventeen bytes need
    // two lines, so 150.
    ASSERT_EQ(dump.size(), 150u);
    EXPECT_EQ(dump.substr(0, 75),
              "0x0000  41 42 43 09 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50  ABC.EFGHIJKLMNOP\r\n");
    EXPECT_EQ(dump.substr(75), "0x0010  51" + std::string(47, ' ') + "Q" + std::string(15, ' ') + "\r\n");
}

TEST(HexDump, EmptyRecordGivesEmptyText)
{
    // The dump replaces what the string held, even when there is nothing to show.
    std::string dump = "left over";
    Build(test::TextRecord(tracefile::kRecordHex, {}))->FormatHexDump(dump);
    EXPECT_EQ(dump, "");
}

TEST(RecordKinds, TagsAndTextsByType)
{
    // 65535 is the largest sequence number the 16-bit field holds; a signed 16-bit answer would
    // come out as -1.
    const test::RecordHead head{.sequence = 65535, .hour = 23, .minute = 59, .second = 58, .bChannel = 2, .line = 3};
    // A hex record has an empty kind tag, so its failures are printed with an empty label. The X25
    // case has no data at all and must still answer with its head fields.
    const struct {
        Bytes record;
        const char* kind;
        const char* message;
        std::uint32_t dataLength;
    } cases[] = {
        {test::AsciiRecord("hi", head), "ASC", "hi\n", 2},
        {test::TextRecord(tracefile::kRecordHex, Bytes{1, 2, 3}, head), "", "", 3},
        {test::OpaqueRecord(tracefile::kRecordBChannel, Bytes{1, 2, 3, 4}, head), "BCH", "", 4},
        {test::OpaqueRecord(tracefile::kRecordPpp, Bytes{1}, head), "PPP", "", 1},
        {test::OpaqueRecord(tracefile::kRecordX25, Bytes{}, head), "X25", "", 0},
        {test::Layer1Record(0x0A, 0xF3, head), "L1", "LAYER 1 STATUS 0A F3", 2},
    };
    for (const auto& c : cases) {
        const auto record = Build(c.record);
        EXPECT_EQ(record->GetKindTag(), c.kind);
        EXPECT_EQ(record->GetMessage(), c.message) << c.kind;
        EXPECT_EQ(record->GetDataLength(), c.dataLength) << c.kind;
        EXPECT_EQ(record->GetSource(), "") << c.kind;
        EXPECT_EQ(record->GetAddress(), "") << c.kind;
        EXPECT_EQ(record->GetCallRef(), "") << c.kind;
        EXPECT_EQ(record->HasLayer3(), 0) << c.kind;
        EXPECT_EQ(record->GetElementCount(), 0) << c.kind;
        EXPECT_EQ(record->GetElementAt(0), nullptr) << c.kind;
        EXPECT_EQ(record->GetSequence(), 65535) << c.kind;
        EXPECT_EQ(record->GetHour(), 23);
        EXPECT_EQ(record->GetMinute(), 59);
        EXPECT_EQ(record->GetSecond(), 58);
        EXPECT_EQ(record->GetBChannel(), 2);
        EXPECT_EQ(record->GetLine(), 3);
    }
}

TEST(RecordKinds, Layer1DataIsItsTwoStatusBytes)
{
    const auto record = Build(test::Layer1Record(0x0A, 0xF3));
    std::string dump;
    record->FormatHexDump(dump);
    // The first 14 characters are the offset, two blanks and two byte columns, which is enough to
    // show which two bytes the record keeps as data.
    EXPECT_EQ(dump.substr(0, 14), "0x0000  0A F3 ");
}

TEST(DChannelRecord, KeepsTheDecodedTextsAndElements)
{
    // SETUP with a bearer capability and a channel identification, from the network side.
    const Bytes frame{0x02, 0x81, 0x00, 0x02, 0x08, 0x01, 0x05, 0x05, 0x04, 0x02, 0x88, 0x90, 0x18, 0x01, 0x89};
    // Octets 02 81 give SAPI 0 and TEI 0x81 >> 1 = 64. In the control octets 00 02, the first
    // gives send number 0, and the second gives receive number 1 with a poll bit of 0. After 08 01
    // comes call reference 05, then 05 for SETUP. The elements start at offsets 8 and 12, hence
    // the indexes "0008" and "000C".
    const auto record = Build(test::FrameRecord(0x01, frame));
    EXPECT_EQ(record->GetKindTag(), "DCH");
    EXPECT_EQ(record->GetSource(), "NT");
    EXPECT_EQ(record->GetAddress(), "00-064-C");
    EXPECT_EQ(record->GetFrameType(), "I");
    EXPECT_EQ(record->GetPollFinal(), "0");
    EXPECT_EQ(record->GetSendSeq(), "000");
    EXPECT_EQ(record->GetRecvSeq(), "001");
    EXPECT_EQ(record->GetCallRef(), "O00005");
    EXPECT_EQ(record->GetMessage(), "SETUP");
    EXPECT_EQ(record->HasLayer3(), 1);
    ASSERT_EQ(record->GetElementCount(), 2);
    const CDecodedElement* bearer = record->GetElementAt(0);
    EXPECT_EQ(bearer->GetIndex(), "0008");
    EXPECT_EQ(bearer->GetIdentifier(), "04");
    EXPECT_EQ(bearer->GetLength(), "02");
    // The trailing blank belongs to the name as stored.
    EXPECT_EQ(bearer->GetName(), "BEARER CAPABIL ");
    EXPECT_EQ(bearer->GetMnemonic(), "UNRESTRICTED DIGITAL 64K");
    const CDecodedElement* channel = record->GetElementAt(1);
    EXPECT_EQ(channel->GetIndex(), "000C");
    EXPECT_EQ(channel->GetMnemonic(), "EXCLUSIVE, B1");
    // An index equal to the count and a negative one both give null rather than an element.
    EXPECT_EQ(record->GetElementAt(2), nullptr);
    EXPECT_EQ(record->GetElementAt(-1), nullptr);
}

}  // namespace
}  // namespace tovik::trace
