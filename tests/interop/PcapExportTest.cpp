// Export of trace logs to LINUX_LAPD captures: packets, pseudo-headers, times, left-out records and
// the failures that leave nothing behind.

#include "tests/interop/CaptureFixtures.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBytes.h"

#include "interop/LogClock.h"
#include "interop/PcapExport.h"
#include "tracefile/TraceFormat.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace tovik::test {
namespace {

constexpr std::int64_t k181226At102030Utc = 1797589230;
// The last second of the same day: 20805 * 86400 + 86399. One more second is midnight of the 19th.
constexpr std::int64_t k181226At235959Utc = 1797638399;
// Berlin is still at UTC+1 here, so this is 00:59:59 UTC. One second later the local clock jumps
// from 02:00 to 03:00.
constexpr std::int64_t k290326At015959Berlin = 1774745999;  // the last second before summer time

const Bytes kSabme{0x00, 0x81, 0x7F};
const Bytes kUa{0x00, 0x81, 0x73};

// Tests write m_log, call Export and read m_capture back. The UTC zone is set up first because a
// log holds wall-clock times, and turning them into epoch seconds depends on the local zone.
class PcapExport : public ::testing::Test {
protected:
    TimeZone m_utc{"UTC"};
    TempDir m_dir;
    std::filesystem::path m_log = m_dir.File("trace.log");
    std::filesystem::path m_capture = m_dir.File("trace.pcap");

    interop::ExportResult Export() { return interop::ExportTraceLogToPcap(m_log, m_capture); }
    // Counting directory entries instead of looking for m_capture also catches a temporary file
    // left under some other name. A default-made directory_iterator is the end of the range.
    bool OnlyTheLogIsLeft() const
    {
        return std::distance(std::filesystem::directory_iterator(m_dir.Path()), {}) == 1;
    }
};

TEST_F(PcapExport, EveryDChannelRecordBecomesOnePacketWithItsSenderInThePseudoHeader)
{
    // Direction octets: bits 0 and 2 equal for the TE (00, 05), different for the NT (01, 04).
    WriteFileBytes(m_log, LogFile({FrameRecord(0x00, kSabme, {1, 10, 20, 30}),
                                   FrameRecord(0x01, kUa, {2, 10, 20, 30}),
                                   FrameRecord(0x05, kSabme, {3, 10, 20, 31}),
                                   FrameRecord(0x04, kUa, {4, 10, 20, 32})}));
    const interop::ExportResult result = Export();
    // The assertion stops the test here, since after a failed export the summary and the capture
    // say nothing useful.
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.summary.packets, 4u);
    EXPECT_EQ(result.summary.LeftOut(), 0u);

    const Capture capture = ReadCapture(m_capture);
    ASSERT_EQ(capture.linkType, 177);
    // The size has to be asserted before the packets are indexed, as operator[] does no range
    // check.
    ASSERT_EQ(capture.packets.size(), 4u);
    const Bytes fromTe = LinuxLapdPacket(4, 0, kSabme);  // sent by us, we are not the network
    const Bytes fromNt = LinuxLapdPacket(0, 0, kUa);     // to us
    EXPECT_EQ(capture.packets[0].bytes, fromTe);
    EXPECT_EQ(capture.packets[1].bytes, fromNt);
    EXPECT_EQ(capture.packets[2].bytes, fromTe);
    EXPECT_EQ(capture.packets[3].bytes, fromNt);
    EXPECT_EQ(capture.packets[0].seconds, k181226At102030Utc);  // the header's date, the record's time
    EXPECT_EQ(capture.packets[1].seconds, k181226At102030Utc);
    // The fourth record is stamped 10:20:32, two seconds after the first.
    EXPECT_EQ(capture.packets[3].seconds, k181226At102030Utc + 2);
    EXPECT_EQ(capture.packets[0].microseconds, 0);
}

TEST_F(PcapExport, OtherRecordsAreNoPacketsAndAreCountedByKind)
{
    // Eight records: two frames, two ASCII, one hex, one layer-1, and two of types 4 and 6 that
    // fall under other. Left out are 2 + 1 + 1 + 2 = 6.
    WriteFileBytes(m_log, LogFile({AsciiRecord("L1 up\n"), FrameRecord(0x00, kSabme), TextRecord(2, {1, 2, 3}),
                                   Layer1Record(0x11, 0x22), AsciiRecord("x"), OpaqueRecord(4, {9}),
                                   OpaqueRecord(6, {9, 9}), FrameRecord(0x01, {})}));
    const interop::ExportResult result = Export();
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.summary.packets, 2u);
    EXPECT_EQ(result.summary.ascii, 2u);
    EXPECT_EQ(result.summary.hex, 1u);
    EXPECT_EQ(result.summary.layer1, 1u);
    EXPECT_EQ(result.summary.other, 2u);
    EXPECT_EQ(result.summary.LeftOut(), 6u);
    const Capture capture = ReadCapture(m_capture);
    ASSERT_EQ(capture.packets.size(), 2u);
    EXPECT_EQ(capture.packets[1].bytes, LinuxLapdPacket(0, 0, {}));  // an empty frame stays a packet
}

TEST_F(PcapExport, ALogWithoutRecordsGivesAnEmptyCapture)
{
    // With no records the capture still needs its file header, which is where the link type 177
    // checked below is stored.
    WriteFileBytes(m_log, LogFile({}));
    ASSERT_TRUE(Export().ok);
    const Capture capture = ReadCapture(m_capture);
    EXPECT_EQ(capture.linkType, 177);
    EXPECT_TRUE(capture.packets.empty());
}

TEST_F(PcapExport, HundredthsBecomeMicrosecondsAndATimeBeforeTheLastIsOnTheNextDay)
{
    Bytes late = FrameRecord(0x00, kSabme, {1, 23, 59, 59});
    // FrameRecord takes no hundredths, so they are set in the finished record. 25 hundredths are
    // 25 * 10000 = 250000 microseconds.
    late[tracefile::kOffHundredths] = 25;
    // The second record is one second earlier than the first, the third almost a whole day
    // earlier. Only the large step back may move the date on, and the fourth record must not move
    // it again.
    WriteFileBytes(m_log, LogFile({late, FrameRecord(0x00, kSabme, {2, 23, 59, 58}),
                                   FrameRecord(0x01, kUa, {3, 0, 0, 1}), FrameRecord(0x01, kUa, {4, 0, 0, 2})}));
    ASSERT_TRUE(Export().ok);
    const Capture capture = ReadCapture(m_capture);
    ASSERT_EQ(capture.packets.size(), 4u);
    EXPECT_EQ(capture.packets[0].seconds, k181226At235959Utc);
    EXPECT_EQ(capture.packets[0].microseconds, 250000);
    EXPECT_EQ(capture.packets[1].seconds, k181226At235959Utc - 1);  // a second back is the same day
    EXPECT_EQ(capture.packets[2].seconds, k181226At235959Utc + 2);  // past midnight
    EXPECT_EQ(capture.packets[3].seconds, k181226At235959Utc + 3);
}

TEST(RecordClock, FollowsTheLocalClockIntoSummerTime)
{
    TimeZone berlin("Europe/Berlin");
    // Dereferencing the optional needs a text that parses, which this one does. The clock then
    // starts from 29 March 2026, the day Berlin changes to summer time.
    std::tm date = *interop::HeaderDateTime("Fenn Intl Binary Trace File 29/03/26 00:00:00");
    // One clock serves both calls because it carries the date from record to record.
    interop::RecordClock clock(date);
    EXPECT_EQ(clock.Next(1, 59, 59, 0).seconds, k290326At015959Berlin);
    // Adding up hours, minutes and seconds would give 3601 seconds between the two calls. Only one
    // second passes, since the hour from 02:00 to 03:00 does not exist on that day.
    EXPECT_EQ(clock.Next(3, 0, 0, 0).seconds, k290326At015959Berlin + 1);  // 02:00 is 03:00
}

TEST(HeaderDateTime, ReadsTheDayFirstDateWithItsCentury)
{
    struct Case {
        const char* text;
        int year, month, day;  // year 0: no date
    };
    // Two-digit years get a century: 98 is 1998, while 00 and 26 are 2000 and 2026. The bad rows
    // have a month 13, no seconds, letters for the day, and no date at all.
    const Case cases[] = {
        {"Fenn Intl Binary Trace File 03/02/98 09:05:07", 1998, 2, 3},
        {"Fenn Intl Binary Trace File 31/12/00 23:59:59", 2000, 12, 31},
        {"Fenn Intl Binary Trace File 18/12/26 09:00:00", 2026, 12, 18},
        {"Fenn Intl Binary Trace File 18/13/26 09:00:00", 0, 0, 0},
        {"Fenn Intl Binary Trace File 18/12/26 09:00", 0, 0, 0},
        {"Fenn Intl Binary Trace File xx/12/26 09:00:00", 0, 0, 0},
        {"Fenn Intl Binary Trace File ", 0, 0, 0},
    };
    for (const Case& c : cases) {
        const auto date = interop::HeaderDateTime(c.text);
        // Both directions are checked at once: a date where none is expected fails, and so does a
        // missing one. The fatal form keeps the loop from going on with a wrong result.
        ASSERT_EQ(date.has_value(), c.year != 0) << c.text;
        if (!date)
            continue;
        // std::tm counts years from 1900 and months from 0, hence the + 1900 and + 1.
        EXPECT_EQ(date->tm_year + 1900, c.year) << c.text;
        EXPECT_EQ(date->tm_mon + 1, c.month) << c.text;
        EXPECT_EQ(date->tm_mday, c.day) << c.text;
    }
}

TEST_F(PcapExport, AHeaderWithoutADateGivesTimesOnTheFirstDayOfTheEpoch)
{
    Bytes log = LogFile({FrameRecord(0x00, kSabme, {1, 1, 0, 0})});
    // The text "Fenn Intl Binary Trace File " fills indexes 0 to 27, so index 28 is the first
    // digit of the day. The signature stays whole and the log still opens.
    log[28] = 'x';  // readers look at the signature only
    WriteFileBytes(m_log, log);
    ASSERT_TRUE(Export().ok);
    const Capture capture = ReadCapture(m_capture);
    ASSERT_EQ(capture.packets.size(), 1u);
    // 01:00:00 on 1 January 1970 is 3600 s in UTC; another local zone would give another number.
    EXPECT_EQ(capture.packets[0].seconds, 3600);
}

TEST_F(PcapExport, ALogThatBreaksARuleLeavesNoCaptureAndSaysWhy)
{
    struct Case {
        Bytes log;
        const char* message;
    };
    // A record whose closing four octets are set to 99, which does not agree with its contents.
    Bytes badTrailer = FrameRecord(0x00, kSabme);
    PatchLe32(badTrailer, badTrailer.size() - 4, 99);
    Bytes notALog = LogFile({});
    notALog[0] = 'X';
    // In the second case a good record comes before the broken one, so the export fails after it
    // has already met a valid packet and must still leave nothing.
    const Case cases[] = {
        {notALog, "This file is not a valid log file."},
        {LogFile({FrameRecord(0x00, kSabme), badTrailer}), "Inconsistent record contents!"},
        {LogFile({OpaqueRecord(0, {1})}), "Unknown Data Record Type"},
    };
    for (const Case& c : cases) {
        WriteFileBytes(m_log, c.log);
        const interop::ExportResult result = Export();
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, m_log.string() + ": " + c.message);
        // Every case uses the same directory, so a capture left by one would also fail this check
        // in the cases after it.
        EXPECT_TRUE(OnlyTheLogIsLeft());
    }
}

TEST_F(PcapExport, AFailedExportLeavesAnEarlierCaptureAsItWas)
{
    WriteFileBytes(m_capture, {1, 2, 3});
    Bytes inconsistent = AsciiRecord("ab");
    // The length field now claims 7 octets of text where the record holds the 2 of "ab".
    PatchLe32(inconsistent, tracefile::kOffTextDataLength, 7);
    WriteFileBytes(m_log, LogFile({inconsistent}));
    EXPECT_FALSE(Export().ok);
    EXPECT_EQ(ReadFileBytes(m_capture), (Bytes{1, 2, 3}));
}

TEST_F(PcapExport, RefusesToReplaceTheLogAndReportsFilesItCannotOpenOrCreate)
{
    WriteFileBytes(m_log, LogFile({FrameRecord(0x00, kSabme)}));
    // Input and output are the same path. Writing the capture there would destroy the log while it
    // is the source, so the call has to be refused before anything is written.
    interop::ExportResult result = interop::ExportTraceLogToPcap(m_log, m_log);
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find("it would be replaced by its capture"), std::string::npos) << result.error;
    // The log must still load with its one frame, which shows that it was neither truncated nor
    // replaced.
    EXPECT_EQ(ReadLogFrames(m_log).frames.size(), 1u);

    result = interop::ExportTraceLogToPcap(m_dir.File("missing.log"), m_capture);
    EXPECT_EQ(result.error, "cannot open " + m_dir.File("missing.log").string() + ": No such file or directory");

    result = interop::ExportTraceLogToPcap(m_log, m_dir.File("no/such/dir/x.pcap"));
    // Only the start is compared, because the system's reason follows it.
    EXPECT_EQ(result.error.rfind("cannot create " + m_dir.File("no/such/dir/x.pcap").string(), 0), 0u)
        << result.error;
    // This covers all three attempts: neither the missing log nor the missing directory may leave
    // an m_capture or a partial file behind.
    EXPECT_TRUE(OnlyTheLogIsLeft());
}

TEST_F(PcapExport, AFullDiskLeavesNothing)
{
    // /dev/full is a device that some systems lack, so its absence skips the test and does not
    // fail it.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    WriteFileBytes(m_log, LogFile({FrameRecord(0x00, kSabme)}));
    // Opening the device works; only writing to it fails, with ENOSPC. As stdio buffers, the error
    // may show up as late as the flush, so checking each fwrite alone would not be enough to
    // report it.
    std::FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    std::FILE* log = std::fopen(m_log.c_str(), "rb");
    // This function takes open streams, and the two strings only name them in messages: "full" is
    // the name that comes back in the error.
    const interop::ExportResult result = interop::ExportTraceLog(log, "trace.log", full, "full");
    std::fclose(log);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, "cannot write full: No space left on device");
}

}  // namespace
}  // namespace tovik::test
