// A trace log exported to a capture and imported again holds the same D-channel records: the
// frame, the sending side and the time to the second.

#include "tests/interop/CaptureFixtures.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBytes.h"

#include "interop/PcapExport.h"
#include "interop/PcapImport.h"
#include "tools/RealisticTrace.h"

#include <gtest/gtest.h>

namespace tovik::test {
namespace {

// The frames without their sequence numbers, which the import gives anew (the ASCII records
// before them are no packets).
std::vector<LogFrame> WithoutSequence(std::vector<LogFrame> frames)
{
    // The parameter is a copy, so the caller's frames keep their numbers. Setting all of them to 0
    // lets the plain == of LogFrame compare everything else.
    for (LogFrame& frame : frames)
        frame.sequence = 0;
    return frames;
}

// A failed ASSERT returns from this helper only, not from the test that called it. The two output
// names are fixed, so a second call in the same directory replaces the files of the first.
void ExpectRoundTrip(const std::filesystem::path& log, const TempDir& dir)
{
    const auto capture = dir.File("round.pcap");
    const auto back = dir.File("round.log");
    const interop::ExportResult exported = interop::ExportTraceLogToPcap(log, capture);
    ASSERT_TRUE(exported.ok) << exported.error;
    // Default options are enough: the exported capture has link type 177, whose pseudo-header
    // names the sender of each frame.
    const interop::ImportResult imported = interop::ImportCaptureToLog(capture, back, {});
    ASSERT_TRUE(imported.Complete()) << imported.error;
    const LogContents before = ReadLogFrames(log);
    const LogContents after = ReadLogFrames(back);
    ASSERT_TRUE(before.readable);
    ASSERT_TRUE(after.readable);
    EXPECT_EQ(after.frames.size(), exported.summary.packets);
    EXPECT_EQ(WithoutSequence(after.frames), WithoutSequence(before.frames));
    // The import writes D-channel records only, so the ASCII, hex and layer-1 records of the first
    // log must not reappear in any form.
    EXPECT_EQ(after.otherRecords, 0);
}

TEST(RoundTrip, GeneratedTraceInSeveralTimeZones)
{
    TempDir dir;
    const auto log = dir.File("realistic.log");
    // The log is written once, before the loop. It holds wall-clock times, so the same log gives
    // different epoch seconds in each zone, and export and import must undo each other in all of
    // them.
    tracegen::WriteRealisticTraceLog(log, 5000);
    for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York", "Asia/Kolkata"}) {
        SCOPED_TRACE(zone);
        // Export and import have to run under the same zone, so the object lives for the whole
        // round. Kolkata adds an offset that is not a whole number of hours.
        TimeZone local(zone);
        ExpectRoundTrip(log, dir);
    }
}

TEST(RoundTrip, FramesOfBothSidesAcrossMidnightWithOddDirectionOctets)
{
    TempDir dir;
    TimeZone local("Europe/Berlin");
    const auto log = dir.File("odd.log");
    // Octet 0xFF has bits 0 and 2 both set and so counts as the terminal side. The ASCII record
    // takes number 3, so later frames come back one lower. The step from 23:59:59 to 00:00:00, the
    // longest frame of 280 octets and an empty one are covered too.
    WriteFileBytes(log, LogFile({FrameRecord(0x00, {0x00, 0x81, 0x7F}, {1, 23, 59, 59}),
                                 FrameRecord(0x05, {0x02, 0x81, 0x01, 0x01}, {2, 23, 59, 59}),
                                 AsciiRecord("between\n", {3, 23, 59, 59}),
                                 FrameRecord(0x04, {0x00, 0x81, 0x73}, {4, 0, 0, 0}),
                                 FrameRecord(0xFF, {0xFC, 0xFF, 0x03, 0x0F, 0x12, 0x34, 0x01, 0xFF}, {5, 0, 0, 1}),
                                 FrameRecord(0x01, Bytes(280, 0x5A), {6, 1, 2, 3}),
                                 FrameRecord(0x01, {}, {7, 1, 2, 4})}));
    ExpectRoundTrip(log, dir);
}

}  // namespace
}  // namespace tovik::test
