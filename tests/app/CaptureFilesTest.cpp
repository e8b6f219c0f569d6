// Wireshark's captures in the program: Export to pcap from a log window through the real save
// dialog, read back with libpcap; pcap captures opened through Open Log File as log windows with
// the rows of the log they came from, the import's notes in one box, and the temporary log gone
// with the window.

#include "tests/app/AppTestSupport.h"

#include "app/AppStrings.h"
#include "app/QtText.h"
#include "connection/CTovikLogDoc.h"
#include "docview/CommandIds.h"
#include "interop/LapdCapture.h"
#include "platform/TextFormat.h"
#include "tests/support/TraceBytes.h"
#include "tests/views/ViewsTestSupport.h"
#include "views/CTraceChildFrame.h"

#include <QAction>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include <pcap/pcap.h>

#include <filesystem>

namespace tovik::test {
namespace {

using namespace docview;
using interop::Side;

const QString kBinaryFilterName = QStringLiteral("Binary files (*.log)");
const QString kCaptureFilterName = QStringLiteral("pcap captures (*.pcap *.pcapng)");

const Bytes kSabme = {0x02, 0x01, 0x7f};
const Bytes kUa = {0x00, 0x01, 0x73};
const Bytes kSetup = {0x00, 0x01, 0x00, 0x00, 0x08, 0x01, 0x01, 0x05, 0x04, 0x03, 0x80, 0x90, 0xa2};

struct Packet {
    Bytes data;
    long seconds = 0;
};

Packet FrameAt(const Bytes& frame, long seconds) { return {frame, seconds}; }

void WriteCapture(const std::string& path, int linkType, const std::vector<Packet>& packets)
{
    pcap_t* dead = pcap_open_dead(linkType, 65535);
    ASSERT_NE(dead, nullptr);
    pcap_dumper_t* dumper = pcap_dump_open(dead, path.c_str());
    ASSERT_NE(dumper, nullptr) << pcap_geterr(dead);
    for (const Packet& packet : packets) {
        pcap_pkthdr header{};
        header.ts.tv_sec = packet.seconds;
        header.caplen = header.len = static_cast<bpf_u_int32>(packet.data.size());
        pcap_dump(reinterpret_cast<u_char*>(dumper), &header, packet.data.data());
    }
    pcap_dump_close(dumper);
    pcap_close(dead);
}

struct ReadCapture {
    int linkType = -1;
    std::vector<Bytes> packets;
};

ReadCapture ReadWithLibpcap(const std::string& path)
{
    ReadCapture result;
    char error[PCAP_ERRBUF_SIZE] = {};
    pcap_t* capture = pcap_open_offline(path.c_str(), error);
    if (!capture)
        return result;
    result.linkType = pcap_datalink(capture);
    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    while (pcap_next_ex(capture, &header, &data) == 1)
        result.packets.emplace_back(data, data + header->caplen);
    pcap_close(capture);
    return result;
}

// A LINUX_LAPD packet as the export should write it: the pseudo-header of the sender, the frame.
Bytes LinuxLapdPacket(Side sender, const Bytes& frame)
{
    const interop::LinuxLapdHeader header = interop::BuildLinuxLapdHeader(sender);
    Bytes packet;
    packet.reserve(header.size() + frame.size());
    for (const std::uint8_t octet : header)
        packet.push_back(octet);
    for (const std::uint8_t octet : frame)
        packet.push_back(octet);
    return packet;
}

RecordHead Head(std::uint16_t sequence)
{
    RecordHead head;
    head.sequence = sequence;
    return head;
}

class CaptureFilesTest : public AppFixture {
protected:
    CaptureFilesTest() { qputenv("TMPDIR", QFile::encodeName(QString::fromStdString(captureDir.Path().string()))); }
    ~CaptureFilesTest() override { qunsetenv("TMPDIR"); }

    std::string InDir(const std::string& name) const { return captureDir.File(name).string(); }
    views::MdiChildFrame* Current() { return Main().CurrentFrame(); }

    void OpenLogFile(const std::string& path, const QString& filter)
    {
        answerer.dialogs.push_back(TypeIntoFileDialog(QString::fromStdString(path), filter));
        ChooseMenuItem("&File", Main().CurrentMenuId() == 128u ? kCmdOpenLogFile : kCmdOpenTraceFile);
        ProcessEvents();
    }

    // The temporary logs of imported captures (the test's directory is the temporary one).
    int TemporaryLogs() const
    {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(captureDir.Path()))
            count += entry.path().filename().string().starts_with("tovikmon-capture-");
        return count;
    }
};

// A log of two frames and an ASCII record exported through the File menu's item and the save
// dialog (the name typed without extension), read back with libpcap, then opened again through
// Open Log File: the same rows under the capture's name, the temporary log gone with the window.
TEST_F(CaptureFilesTest, ALogExportedToPcapOpensAgainWithTheSameRows)
{
    Main().resize(1000, 600);
    WriteFileBytes(InDir("three.log"), LogFile({FrameRecord(interop::DirectionOfSender(Side::Network), kSabme, Head(1)),
                                                FrameRecord(interop::DirectionOfSender(Side::Terminal), kUa, Head(2)),
                                                AsciiRecord("OK", Head(3))}));
    OpenLogFile(InDir("three.log"), kBinaryFilterName);
    ASSERT_EQ(Main().CurrentMenuId(), 134u);
    const std::vector<std::string> logRows = TraceRows(Current());
    ASSERT_EQ(logRows.size(), 3u);

    Main().RefreshStates();
    QAction* item = Action(kCmdExportPcap);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(MenuBarMenu(QStringLiteral("&File"))->actions().contains(item));
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(item->text(), QStringLiteral("Export to pcap..."));

    std::vector<SeenDialog> seen;
    answerer.dialogs.push_back(TypeIntoFileDialog(QString::fromStdString(InDir("exported")), QString(), &seen));
    ChooseMenuItem("&File", kCmdExportPcap);
    ProcessEvents();
    const std::string pcapPath = InDir("exported.pcap");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].fileName, QStringLiteral("three.pcap"));
    EXPECT_EQ(seen[0].filter, QStringLiteral("pcap captures (*.pcap)"));
    const std::string told = platform::FormatText(app::kExportedPcapFormat, 2ull, pcapPath.c_str(), 1ull);
    EXPECT_EQ(answerer.boxTexts, std::vector<QString>{QString::fromStdString(told)});

    const ReadCapture read = ReadWithLibpcap(pcapPath);
    EXPECT_EQ(read.linkType, interop::kLinkTypeLinuxLapd);
    EXPECT_EQ(read.packets,
              (std::vector<Bytes>{LinuxLapdPacket(Side::Network, kSabme), LinuxLapdPacket(Side::Terminal, kUa)}));

    answerer.boxTexts.clear();
    OpenLogFile(pcapPath, kCaptureFilterName);
    auto* imported = dynamic_cast<connection::CTovikLogDoc*>(Current() ? Current()->GetActiveDocument() : nullptr);
    ASSERT_NE(imported, nullptr) << "a log window";
    EXPECT_EQ(Main().MdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(imported->GetTitle(), "exported.pcap");
    EXPECT_EQ(TraceRows(Current()), std::vector<std::string>(logRows.begin(), logRows.begin() + 2));
    EXPECT_TRUE(answerer.boxTexts.empty()) << "a complete import says nothing";
    EXPECT_EQ(TemporaryLogs(), 1);
    SaveScreenshot(Main(), "log-window-from-pcap.png");

    Main().MdiArea()->currentSubWindow()->close();
    ProcessEvents();
    EXPECT_TRUE(WaitFor([&] { return App().m_pLogTemplate->GetDocuments().size() == 1u; }));
    EXPECT_EQ(TemporaryLogs(), 0) << "the temporary log goes with its document";
}

// An adapter window's capture, its trace stopped: every D-channel record of the window is a packet.
TEST_F(CaptureFilesTest, AnAdapterWindowExportsItsCaptureFile)
{
    ASSERT_NE(OpenAdapterFromMenu(), nullptr);
    answerer.buttons = {QMessageBox::No};
    ChooseMenuItem("&Trace", kCmdDChannelTrace);
    ASSERT_TRUE(WaitFor([&] { return TraceRows(Current()).size() >= 3u; }));
    ChooseMenuItem("&Trace", kCmdDChannelTrace);  // stopped: the file ends after a whole record
    ProcessEvents();
    answerer.boxTexts.clear();
    Main().RefreshStates();
    ASSERT_TRUE(Action(kCmdExportPcap)->isEnabled());
    answerer.dialogs.push_back(TypeIntoFileDialog(QString::fromStdString(InDir("adapter.pcap")), QString()));
    ChooseMenuItem("&File", kCmdExportPcap);
    ProcessEvents();

    const ReadCapture read = ReadWithLibpcap(InDir("adapter.pcap"));
    ASSERT_GE(read.packets.size(), 3u);
    const auto packets = static_cast<unsigned long long>(read.packets.size());
    const std::string path = InDir("adapter.pcap");
    const std::string told = platform::FormatText(app::kExportedPcapFormat, packets, path.c_str(), 0ull);
    EXPECT_EQ(answerer.boxTexts, std::vector<QString>{QString::fromStdString(told)});
}

// A LAPD capture carries no sides: its frames open as the adapter's (the user side), like those of
// a log written so; a frame too long is left out and said once; a capture of another link type
// opens nothing and leaves no temporary log.
TEST_F(CaptureFilesTest, LapdCapturesOpenAsTheAdaptersFramesAndOtherLinkTypesAreRefused)
{
    const Side user = Side::Terminal;
    WriteFileBytes(InDir("user.log"), LogFile({FrameRecord(interop::DirectionOfSender(user), kSabme, Head(1)),
                                               FrameRecord(interop::DirectionOfSender(user), kSetup, Head(2))}));
    OpenLogFile(InDir("user.log"), kBinaryFilterName);
    const std::vector<std::string> expected = TraceRows(Current());
    ASSERT_EQ(expected.size(), 2u);

    const Bytes tooLong(281, 0x00);
    WriteCapture(InDir("lapd.pcap"), interop::kLinkTypeLapd,
                 {FrameAt(kSabme, 1766000000), FrameAt(tooLong, 1766000001), FrameAt(kSetup, 1766000002)});
    answerer.boxTexts.clear();
    OpenLogFile(InDir("lapd.pcap"), kCaptureFilterName);
    ASSERT_EQ(Main().MdiArea()->subWindowList().size(), 2);
    EXPECT_EQ(Current()->GetActiveDocument()->GetTitle(), "lapd.pcap");
    EXPECT_EQ(TraceRows(Current()), expected);
    ASSERT_EQ(answerer.boxTexts.size(), 1u);
    EXPECT_TRUE(answerer.boxTexts[0].contains(QStringLiteral("packet 2: its frame of 281 octets")))
        << answerer.boxTexts[0].toStdString();

    WriteCapture(InDir("ethernet.pcap"), 1, {FrameAt(Bytes(20, 0xff), 1766000000)});
    answerer.boxTexts.clear();
    OpenLogFile(InDir("ethernet.pcap"), kCaptureFilterName);
    EXPECT_EQ(Main().MdiArea()->subWindowList().size(), 2) << "no window for it";
    ASSERT_EQ(answerer.boxTexts.size(), 1u);
    EXPECT_TRUE(answerer.boxTexts[0].contains(QStringLiteral("link-layer type 1 (EN10MB)")))
        << answerer.boxTexts[0].toStdString();
    EXPECT_EQ(TemporaryLogs(), 1) << "only the open capture's";
}

}  // namespace
}  // namespace tovik::test
