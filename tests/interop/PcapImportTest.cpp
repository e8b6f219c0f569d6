// Import of LAPD captures (pcap and pcapng) as trace logs: sides, numbering, times, link types and
// the packets that are left out while the rest loads.

#include "tests/interop/CaptureFixtures.h"
#include "tests/support/TempDir.h"

#include "interop/PcapImport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tovik::test {
namespace {

using interop::Side;

constexpr std::int64_t k181226At102030Utc = 1797589230;

const Bytes kSabme{0x00, 0x81, 0x7F};
const Bytes kUa{0x00, 0x81, 0x73};

// Tests write m_capture, call Import and read m_log back through ReadLogFrames. UTC is the local
// zone throughout, so the epoch second 1797589230 has to appear in the log as 10:20:30.
class PcapImport : public ::testing::Test {
protected:
    TimeZone m_utc{"UTC"};
    TempDir m_dir;
    std::filesystem::path m_capture = m_dir.File("in.pcap");
    std::filesystem::path m_log = m_dir.File("out.log");

    // Without an argument the options are value-initialised, and a LAPD capture then counts as
    // sent by the terminal side.
    interop::ImportResult Import(interop::ImportOptions options = {})
    {
        return interop::ImportCaptureToLog(m_capture, m_log, options);
    }
    // One entry means that neither a log nor a temporary file was left next to the capture.
    bool OnlyTheCaptureIsLeft() const
    {
        return std::distance(std::filesystem::directory_iterator(m_dir.Path()), {}) == 1;
    }
};

TEST_F(PcapImport, LinuxLapdPacketsBecomeDChannelRecordsWithTheSenderOfTheirPseudoHeader)
{
    struct Case {
        std::uint16_t packetType;
        std::uint8_t weAreNetwork;
        Side sender;
    };
    // As Wireshark reads the pseudo-header: sent by us, another host's, to us (0), broadcast (1).
    const Case cases[] = {
        {4, 0, Side::Terminal}, {4, 1, Side::Network}, {3, 0, Side::Terminal}, {3, 1, Side::Terminal},
        {0, 0, Side::Network},  {0, 1, Side::Terminal}, {1, 0, Side::Network},
    };
    std::vector<TestPacket> packets;
    // Each packet is one second later than the one before, so its time shows which case it came
    // from. The 990000 microseconds show that the second is cut off, not rounded up: 30.99 s stays
    // 30.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        packets.push_back({LinuxLapdPacket(cases[i].packetType, cases[i].weAreNetwork, kSabme),
                           k181226At102030Utc + static_cast<std::int64_t>(i), 990000});
    WritePcap(m_capture, 177, packets);
    const interop::ImportResult result = Import();
    // Complete() asks for more than ok: a run that left packets out is ok but not complete.
    ASSERT_TRUE(result.Complete()) << result.error;
    EXPECT_EQ(result.packets, std::size(cases));
    EXPECT_EQ(result.records, std::size(cases));

    const LogContents log = ReadLogFrames(m_log);
    // Checked before the frames, because a log that cannot be read would make the comparisons
    // below meaningless.
    ASSERT_TRUE(log.readable);
    EXPECT_EQ(log.headerText, "Fenn Intl Binary Trace File 18/12/26 10:20:30");  // the first packet's time
    ASSERT_EQ(log.frames.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log.frames[i].frame, kSabme);
        EXPECT_EQ(log.frames[i].side, cases[i].sender);
        EXPECT_EQ(log.frames[i].sequence, i + 1);  // numbered from 1
        EXPECT_EQ(log.frames[i].hour, 10);
        EXPECT_EQ(log.frames[i].minute, 20);
        EXPECT_EQ(log.frames[i].second, 30 + static_cast<int>(i));  // to the second
    }
}

TEST_F(PcapImport, LapdPacketsAreFramesSentByTheSideTheOptionsName)
{
    // The capture is the same in both rounds and only the option changes, so the side in the log
    // can come from nowhere else.
    for (Side sender : {Side::Terminal, Side::Network}) {
        WritePcap(m_capture, 203, {{kSabme, k181226At102030Utc}, {kUa, k181226At102030Utc + 1}});
        interop::ImportOptions options;
        options.lapdSender = sender;
        ASSERT_TRUE(Import(options).Complete());
        const LogContents log = ReadLogFrames(m_log);
        ASSERT_EQ(log.frames.size(), 2u);
        // LogFrame lists frame, side, sequence number, hour, minute and second. The extra
        // parentheses hide the commas of the braces from the macro.
        EXPECT_EQ(log.frames[0], (LogFrame{kSabme, sender, 1, 10, 20, 30}));
        EXPECT_EQ(log.frames[1], (LogFrame{kUa, sender, 2, 10, 20, 31}));
    }
}

TEST_F(PcapImport, ReadsPcapng)
{
    // libpcap 1.10 does not report the packet flags, so the direction flags do not count.
    m_capture = m_dir.File("in.pcapng");
    // The last member of each packet is its flags value: 2, 1, or no flags at all.
    WriteFileBytes(m_capture, PcapngCapture(203, {{kSabme, k181226At102030Utc, 2}, {kUa, k181226At102030Utc + 1, 1},
                                                  {kUa, k181226At102030Utc + 2, std::nullopt}}));
    const interop::ImportResult result = Import();
    ASSERT_TRUE(result.Complete()) << result.error;
    const LogContents log = ReadLogFrames(m_log);
    ASSERT_EQ(log.frames.size(), 3u);
    EXPECT_EQ(log.frames[0], (LogFrame{kSabme, Side::Terminal, 1, 10, 20, 30}));
    EXPECT_EQ(log.frames[2], (LogFrame{kUa, Side::Terminal, 3, 10, 20, 32}));

    // Link type 177 carries its own pseudo-header, so pcapng loses nothing here: type 0 with
    // weAreNetwork 0 is a packet to the terminal, hence sent by the network.
    WriteFileBytes(m_capture, PcapngCapture(177, {{LinuxLapdPacket(0, 0, kUa), k181226At102030Utc, std::nullopt}}));
    ASSERT_TRUE(Import().Complete());
    EXPECT_EQ(ReadLogFrames(m_log).frames.at(0), (LogFrame{kUa, Side::Network, 1, 10, 20, 30}));
}

TEST_F(PcapImport, PacketsThatCannotBeRecordsAreLeftOutByNumberAndTheRestLoads)
{
    // 280 and 281 octets sit on either side of the limit. The 16-octet pseudo-header does not
    // count towards it.
    const Bytes longest(280, 0x42);
    const Bytes tooLong(281, 0x42);
    TestPacket cutShort{LinuxLapdPacket(4, 0, kSabme), k181226At102030Utc};
    // The packet holds 16 + 3 = 19 octets, but its header now says that 40 were on the line, as in
    // a capture taken with a short snapshot length.
    cutShort.originalLength = 40;
    WritePcap(m_capture, 177,
              {{LinuxLapdPacket(4, 0, kSabme), k181226At102030Utc},
               {LinuxLapdPacket(4, 0, tooLong), k181226At102030Utc},
               {Bytes(15, 0), k181226At102030Utc},
               cutShort,
               {LinuxLapdPacket(0, 0, longest), k181226At102030Utc},
               {LinuxLapdPacket(0, 0, {}), k181226At102030Utc}});
    const interop::ImportResult result = Import();
    // Leaving packets out does not make the import fail. ok stays true and only Complete() turns
    // false, so a caller that tests ok alone would miss the loss.
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_FALSE(result.Complete());
    EXPECT_EQ(result.packets, 6u);
    // Packets 1, 5 and 6 become records; the last one has an empty frame, which is allowed.
    EXPECT_EQ(result.records, 3u);
    ASSERT_EQ(result.notes.size(), 3u);
    EXPECT_EQ(result.notes[0], "packet 2: its frame of 281 octets is longer than 280 octets; left out");
    EXPECT_EQ(result.notes[1], "packet 3: 15 octets, shorter than the 16-octet LINUX_LAPD header; left out");
    EXPECT_EQ(result.notes[2], "packet 4: only 19 of its 40 octets were captured; left out");
    const LogContents log = ReadLogFrames(m_log);
    ASSERT_TRUE(log.readable);
    ASSERT_EQ(log.frames.size(), 3u);
    EXPECT_EQ(log.frames[1].frame, longest);
    EXPECT_EQ(log.frames[1].sequence, 2);  // left-out packets take no number
    EXPECT_TRUE(log.frames[2].frame.empty());
}

TEST_F(PcapImport, ACaptureCutOffInsideAPacketKeepsThePacketsBeforeIt)
{
    WritePcap(m_capture, 203, {{kSabme, k181226At102030Utc}, {kUa, k181226At102030Utc}});
    Bytes bytes = ReadFileBytes(m_capture);
    // Dropping one octet cuts the second packet short inside its data, while its packet header
    // still promises all three.
    bytes.resize(bytes.size() - 1);
    WriteFileBytes(m_capture, bytes);
    const interop::ImportResult result = Import();
    // Damage at the end is a note and not an error, as the first packet is already a good record.
    ASSERT_TRUE(result.ok) << result.error;
    ASSERT_EQ(result.notes.size(), 1u);
    EXPECT_EQ(result.notes[0].rfind("packet 2: ", 0), 0u) << result.notes[0];
    EXPECT_NE(result.notes[0].find("the packets before it were imported"), std::string::npos);
    EXPECT_EQ(ReadLogFrames(m_log).frames.size(), 1u);
}

TEST_F(PcapImport, NotesStopAtTheirLimitAndCountTheRest)
{
    // Three octets are too few for the 16-octet header, so every one of these packets asks for a
    // note: the limit is filled and five are left to count.
    std::vector<TestPacket> packets(interop::kMostImportNotes + 5, {Bytes(3, 0), k181226At102030Utc});
    WritePcap(m_capture, 177, packets);
    const interop::ImportResult result = Import();
    // Nothing is imported at all, yet a log has to be written; the checks below read it back.
    EXPECT_EQ(result.notes.size(), interop::kMostImportNotes);
    EXPECT_EQ(result.notesLeftOut, 5u);
    const LogContents log = ReadLogFrames(m_log);
    EXPECT_TRUE(log.readable);  // a log without records, dated now
    EXPECT_TRUE(log.frames.empty());
}

TEST_F(PcapImport, SequenceNumbersWrapAfter65535)
{
    // Numbering starts at 1, so the packet at index i gets (i + 1) modulo 65536. Two packets more
    // than 65535 are needed to see both the 0 and the 1 after it.
    std::vector<TestPacket> packets(65537, {kSabme, k181226At102030Utc});
    WritePcap(m_capture, 203, packets);
    ASSERT_TRUE(Import().Complete());
    const LogContents log = ReadLogFrames(m_log);
    ASSERT_EQ(log.frames.size(), 65537u);
    EXPECT_EQ(log.frames[65534].sequence, 65535);
    EXPECT_EQ(log.frames[65535].sequence, 0);
    EXPECT_EQ(log.frames[65536].sequence, 1);
}

TEST_F(PcapImport, OtherLinkTypesAndOtherFilesAreRefusedAndLeaveNoLog)
{
    WritePcap(m_capture, 1, {{Bytes(60, 0), k181226At102030Utc}});
    interop::ImportResult result = Import();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.error, m_capture.string() +
                                ": link-layer type 1 (EN10MB) is not LAPD; only LINUX_LAPD (177) and LAPD (203) "
                                "captures can be imported");
    // Refusing the link type must happen without leaving an empty or partial log in the directory.
    EXPECT_TRUE(OnlyTheCaptureIsLeft());

    // The capture is written with another type first and then patched in place. Octets 20 and 21
    // are the low half of a little-endian field: 0x1092 is 4242.
    WritePcap(m_capture, 147, {});
    Bytes unnamed = ReadFileBytes(m_capture);
    unnamed[20] = 0x92;  // the file header's link type: 4242, which libpcap has no name for
    unnamed[21] = 0x10;
    WriteFileBytes(m_capture, unnamed);
    EXPECT_NE(Import().error.find("link-layer type 4242 (unknown)"), std::string::npos);

    // One hundred letters x start with no capture magic number, so the file is refused when it is
    // opened and no link type is ever reached.
    WriteFileBytes(m_capture, Bytes(100, 'x'));
    result = Import();
    EXPECT_FALSE(result.ok);
    // The text after the prefix is the reason libpcap gives, which may change between its
    // versions.
    EXPECT_EQ(result.error.rfind("cannot read " + m_capture.string() + " as a capture: ", 0), 0u) << result.error;
    EXPECT_TRUE(OnlyTheCaptureIsLeft());

    WritePcap(m_capture, 203, {{kSabme, k181226At102030Utc}});
    result = interop::ImportCaptureToLog(m_capture, m_capture, {});
    EXPECT_NE(result.error.find("it would be replaced by its trace log"), std::string::npos) << result.error;
    // The capture is still readable with its packet, so the refusal came before the file was
    // opened for writing.
    EXPECT_EQ(ReadCapture(m_capture).packets.size(), 1u);
}

}  // namespace
}  // namespace tovik::test
