#include "trace/CaptureReader.h"

#include "tools/RealisticTrace.h"
#include "platform/File.h"
#include "platform/Timeouts.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBytes.h"
#include "trace/CTraceBuffer.h"
#include "trace/HandOffQueue.h"
#include "tracefile/RecordWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <iostream>
#include <mutex>
#include <new>
#include <sched.h>
#include <thread>

// The record buffer is the only nothrow array of its size the reader asks for; a test can have
// that allocation refused.
namespace {
std::atomic<bool> g_refuseRecordBuffers{false};
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    if (g_refuseRecordBuffers.load() && size == tovik::tracefile::kMaxRecordLength)
        return nullptr;
    try {
        return ::operator new[](size);
    } catch (...) {
        return nullptr;
    }
}

namespace tovik::trace {
namespace {

using test::Bytes;

// Long enough for the slowest sanitizer build on a busy machine; only a hang reaches it.
constexpr auto kHangGuard = std::chrono::seconds(120);

// The window thread of these tests is the test's own thread: the reader posts receivers here,
// and they run when the test runs the loop.
class WindowLoop : public HandOffQueue {
public:
    explicit WindowLoop(CTraceBuffer& buffer) : m_buffer(buffer) {}

    void PostTraceRecord(TraceRecordHandOff handOff) override
    {
        if (::sched_getscheduler(0) != SCHED_IDLE)
            m_postedAtIdlePriority = false;
        HandOffQueue::PostTraceRecord(std::move(handOff));
    }

    // Runs the receivers posted so far.
    void RunPending()
    {
        if (!takeRecords) {
            ignored += DiscardPending();
            return;
        }
        HandOffQueue::RunPending([this](const TraceReaderParams& params) { Receive(params); });
    }

    // Runs receivers until done() holds; false if it never does.
    bool RunUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
        for (;;) {
            RunPending();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            HandOffQueue::WaitForPost(std::chrono::milliseconds(1));
        }
    }

    // Waits, without running them, until receivers are posted.
    bool WaitForPost() { return HandOffQueue::WaitForPost(kHangGuard); }

    // Until the reader has made two more passes: it has looked at the file since.
    bool RunUntilLookedAgain()
    {
        const std::uint64_t passes = m_buffer.GetReader().GetPassCount();
        return RunUntil([&] { return m_buffer.GetReader().GetPassCount() >= passes + 2; });
    }

    // Until the reader has paused twice more for want of data: it has read all there is.
    bool RunUntilCaughtUp()
    {
        // Caught up: two passes without progress, paused at the end of the file or turned back
        // by the writer's lock.
        const CaptureReader& reader = m_buffer.GetReader();
        const std::uint64_t pauses = reader.GetIdlePassCount();
        const std::uint64_t locked = reader.GetLockedPassCount();
        return RunUntil([&] {
            return reader.GetIdlePassCount() >= pauses + 2 || reader.GetLockedPassCount() >= locked + 2;
        });
    }

    bool PostedAtIdlePriority() const { return m_postedAtIdlePriority; }
    // Hand-offs that were no longer there to take.
    int Dropped() const { return DroppedCount(); }

    std::vector<Bytes> received;  // each record as the receivers took it
    int ignored = 0;              // hand-offs a receiver without a capture buffer left alone
    bool takeRecords = true;
    std::function<void()> afterAppend;

private:
    // What the adapter document does with a record.
    void Receive(const TraceReaderParams& params)
    {
        const tracefile::RecordView record = params.CurrentRecord();
        EXPECT_EQ(params.data, record.Bytes() + record.DataOffset());
        received.emplace_back(record.Bytes(), record.Bytes() + record.TotalLength());
        m_buffer.AppendRecord(params);
        if (afterAppend) {
            const std::function<void()> hook = afterAppend;  // it may clear itself
            hook();
        }
        m_buffer.AcknowledgeRecord();
    }

    CTraceBuffer& m_buffer;
    // Written on the reader thread, read once the reader has stopped or posted.
    std::atomic<bool> m_postedAtIdlePriority{true};
};

// The capture file as the service library writes it: created with its header, write access kept
// to itself, and each record appended while the bytes already in the file are locked.
class CaptureWriter {
public:
    explicit CaptureWriter(const std::string& path)
        : m_file(platform::File::Open(path, platform::kAccessWrite, platform::kShareRead,
                                      platform::Disposition::CreateAlways))
    {
        EXPECT_TRUE(m_file.IsOpen()) << path;
        const Bytes header = test::FileHeaderBytes();
        EXPECT_EQ(m_file.Write(header.data(), header.size()), platform::kErrorSuccess);
    }

    void Append(std::initializer_list<std::span<const std::uint8_t>> pieces)
    {
        BeginAppend();
        for (auto piece : pieces)
            Write(piece);
        EndAppend();
    }
    void Append(const Bytes& record) { Append({std::span<const std::uint8_t>(record)}); }

    // The steps of one append, for a test that looks in between.
    void BeginAppend()
    {
        ASSERT_EQ(m_file.Size(&m_lockedSize), platform::kErrorSuccess);
        ASSERT_EQ(m_file.Lock(0, m_lockedSize), platform::kErrorSuccess);
    }
    void Write(std::span<const std::uint8_t> bytes)
    {
        EXPECT_EQ(m_file.Write(bytes.data(), bytes.size()), platform::kErrorSuccess);
    }
    void EndAppend() { EXPECT_EQ(m_file.Unlock(0, m_lockedSize), platform::kErrorSuccess); }

private:
    platform::File m_file;
    std::uint64_t m_lockedSize = 0;
};

Bytes Ascii(std::uint16_t sequence, std::string_view text = "LINE UP")
{
    return test::AsciiRecord(text, {.sequence = sequence});
}

// A document's buffer, its reader following the capture file, and the window loop it hands to.
struct Capture {
    explicit Capture(const std::string& path)
    {
        buffer.SetCaptureFile(path);
        buffer.SetTargetWindow(&loop);
    }
    ~Capture() { buffer.StopReader(); }  // before the loop goes

    CTraceBuffer buffer;
    WindowLoop loop{buffer};
};

class CaptureReaderTest : public testing::Test {
protected:
    // The 250 ms pause of the reader becomes 1 ms.
    platform::ScopedTimeoutScale m_fastPauses{0.004};
    test::MessageCapture m_messages;
    test::TempDir m_dir;
    std::string m_path = m_dir.File("trc0000.log").string();
    Capture m_capture{m_path};
    CTraceBuffer& m_buffer = m_capture.buffer;
    WindowLoop& m_loop = m_capture.loop;
};

TEST_F(CaptureReaderTest, AFileWithOnlyItsHeaderIsWatchedUntilARecordArrives)
{
    CaptureWriter writer(m_path);
    ASSERT_EQ(m_buffer.StartReader(), 1);
    EXPECT_TRUE(m_buffer.IsReaderRunning());
    ASSERT_TRUE(m_loop.RunUntilCaughtUp());
    EXPECT_TRUE(m_loop.received.empty());

    const Bytes record = Ascii(1);
    writer.Append(record);
    ASSERT_TRUE(m_loop.RunUntil([&] { return !m_loop.received.empty(); }));
    EXPECT_EQ(m_loop.received, std::vector<Bytes>{record});
    EXPECT_EQ(m_buffer.GetRecordCount(), 1);
    EXPECT_EQ(m_buffer.GetMessage(0), "LINE UP\n");
    EXPECT_TRUE(m_loop.PostedAtIdlePriority());
}

// The pause is an upper bound: the writer's next write ends it, and so does a stop. With the
// pause made longer than any test runs, only the wake-ups can hand the records over and let the
// stop return.
TEST_F(CaptureReaderTest, TheWritersNextWriteAndAStopEachEndThePauseAtOnce)
{
    platform::ScopedTimeoutScale longPauses(1e5);  // 250 ms become about 7 hours
    CaptureWriter writer(m_path);
    const CaptureReader& reader = m_buffer.GetReader();
    // While the receiver runs, the reader waits for its acknowledge; the pause after it is the
    // next one it counts.
    std::uint64_t pausesAtHandOver = 0;
    m_loop.afterAppend = [&] { pausesAtHandOver = reader.GetIdlePassCount(); };
    auto untilPausedAgain = [&] { return reader.GetIdlePassCount() > pausesAtHandOver; };
    ASSERT_EQ(m_buffer.StartReader(), 1);
    for (std::uint16_t sequence = 1; sequence <= 3; ++sequence) {
        ASSERT_TRUE(m_loop.RunUntil(untilPausedAgain)) << "the reader pauses";
        writer.Append(Ascii(sequence));
        ASSERT_TRUE(m_loop.RunUntil([&] { return m_loop.received.size() == sequence; }));
    }
    ASSERT_TRUE(m_loop.RunUntil(untilPausedAgain));
    auto stopped = std::async(std::launch::async, [this] { return m_buffer.StopReader(); });
    ASSERT_EQ(stopped.wait_for(kHangGuard), std::future_status::ready);
    EXPECT_EQ(stopped.get(), 1);
    EXPECT_FALSE(m_buffer.IsReaderRunning());
}

TEST_F(CaptureReaderTest, ARecordStillBeingWrittenIsHandedOverWholeOnceComplete)
{
    // 10 octets: not even a whole header; 20: the header, and the data still missing. The record
    // follows another, so that the writer's lock (the bytes before it) leaves it readable.
    for (std::size_t written : {10u, 20u}) {
        SCOPED_TRACE(written);
        CaptureWriter writer(m_path);
        const Bytes first = Ascii(1);
        writer.Append(first);
        Capture capture(m_path);
        ASSERT_EQ(capture.buffer.StartReader(), 1);
        ASSERT_TRUE(capture.loop.RunUntil([&] { return !capture.loop.received.empty(); }));
        ASSERT_TRUE(capture.loop.RunUntilCaughtUp());

        const Bytes second = test::FrameRecord(0x00, Bytes{0x02, 0x01, 0x01, 0x01});
        const std::span<const std::uint8_t> bytes(second);
        writer.BeginAppend();
        writer.Write(bytes.first(written));
        ASSERT_TRUE(capture.loop.RunUntilLookedAgain());
        EXPECT_EQ(capture.loop.received.size(), 1u);
        writer.Write(bytes.subspan(written));
        writer.EndAppend();
        ASSERT_TRUE(capture.loop.RunUntil([&] { return capture.loop.received.size() >= 2; }));
        EXPECT_EQ(capture.loop.received, (std::vector<Bytes>{first, second}));
    }
}

TEST_F(CaptureReaderTest, RecordsThatBreakARuleAreSkippedAndReadingGoesOn)
{
    Bytes badTrailer = Ascii(2);
    test::PatchLe32(badTrailer, badTrailer.size() - 4, 99);
    Bytes badAscii = Ascii(2);
    test::PatchLe32(badAscii, tracefile::kOffTextDataLength, 3);
    // Bare 16-octet headers that fail the type or length check.
    auto header = [](std::uint16_t type, std::uint32_t length) {
        Bytes bytes = Ascii(2);
        bytes.resize(tracefile::kCommonHeaderSize);
        test::PatchLe16(bytes, tracefile::kOffType, type);
        test::PatchLe32(bytes, tracefile::kOffTotalLength, length);
        return bytes;
    };
    Bytes longLayer1 = test::OpaqueRecord(tracefile::kRecordLayer1, Bytes(8, 0));
    const Bytes frame280 = test::FrameRecord(0x01, [] {
        Bytes frame(280, 0x55);
        frame[0] = 0x02;
        frame[1] = 0x01;
        return frame;
    }());
    const Bytes frame281 = test::FrameRecord(0x01, Bytes(281, 0x02));
    const Bytes bChannel = test::OpaqueRecord(tracefile::kRecordBChannel, Bytes{1, 2, 3});
    const Bytes ppp = test::OpaqueRecord(tracefile::kRecordPpp, Bytes{0xFF, 0x03});
    const Bytes x25 = test::OpaqueRecord(tracefile::kRecordX25, Bytes{0x10});
    const Bytes layer1 = test::Layer1Record(0x41, 0x00);
    const Bytes good = Ascii(9, "GOOD");

    const struct {
        const char* what;
        std::vector<Bytes> before;
        std::vector<Bytes> handed;  // before the good record
        std::vector<std::string> kinds;
    } cases[] = {
        {"trailer differs from the length", {badTrailer}, {}, {}},
        {"ASCII data length inconsistent", {badAscii}, {}, {}},
        {"frame of 281 octets", {frame281}, {}, {}},
        {"frame of 280 octets", {frame280}, {frame280}, {"DCH"}},
        {"header of type 0", {header(0, 24)}, {}, {}},
        {"header of type 8", {header(8, 24)}, {}, {}},
        {"header of length 19", {header(tracefile::kRecordAscii, 19)}, {}, {}},
        {"header of length 5001", {header(tracefile::kRecordAscii, 5001)}, {}, {}},
        {"layer-1 record of 28 octets", {longLayer1}, {}, {}},
        {"types 4 to 7", {bChannel, ppp, x25, layer1}, {bChannel, ppp, x25, layer1}, {"BCH", "PPP", "X25", "L1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            CaptureWriter writer(m_path);
            for (const Bytes& piece : c.before)
                writer.Append(piece);
            writer.Append(good);
        }
        Capture capture(m_path);
        ASSERT_EQ(capture.buffer.StartReader(), 1);
        ASSERT_TRUE(capture.loop.RunUntilCaughtUp());
        capture.buffer.StopReader();

        std::vector<Bytes> expected = c.handed;
        expected.push_back(good);
        EXPECT_EQ(capture.loop.received, expected);
        std::vector<std::string> kinds;
        for (int i = 0; i + 1 < capture.buffer.GetRecordCount(); ++i)
            kinds.push_back(capture.buffer.GetKindTag(i));
        EXPECT_EQ(kinds, c.kinds);
    }
}

TEST_F(CaptureReaderTest, ReadsOfLockedBytesFailAndAreTriedAgain)
{
    CaptureWriter writer(m_path);
    const Bytes first = Ascii(1), second = Ascii(2), third = Ascii(3), fourth = Ascii(4);
    writer.Append(first);

    // The writer is appending while the reader starts at the file's beginning: the file header
    // and the first record are locked.
    writer.BeginAppend();
    ASSERT_EQ(m_buffer.StartReader(), 1);
    ASSERT_TRUE(m_loop.RunUntilCaughtUp());
    EXPECT_TRUE(m_loop.received.empty());
    writer.Write(second);
    writer.EndAppend();
    ASSERT_TRUE(m_loop.RunUntil([&] { return m_loop.received.size() == 2; }));

    // Started again behind the writer: the next record is complete but locked.
    m_buffer.StopReader();
    writer.Append(third);
    writer.BeginAppend();
    ASSERT_EQ(m_buffer.StartReader(), 1);
    ASSERT_TRUE(m_loop.RunUntilCaughtUp());
    EXPECT_EQ(m_loop.received.size(), 2u);
    writer.Write(fourth);
    writer.EndAppend();
    ASSERT_TRUE(m_loop.RunUntil([&] { return m_loop.received.size() == 4; }));
    EXPECT_EQ(m_loop.received, (std::vector<Bytes>{first, second, third, fourth}));
}

TEST_F(CaptureReaderTest, StopAndStartNeverHandARecordOverTwice)
{
    CaptureWriter writer(m_path);
    const Bytes first = Ascii(1), second = Ascii(2), third = Ascii(3);
    writer.Append(first);
    writer.Append(second);
    ASSERT_EQ(m_buffer.StartReader(), 1);
    ASSERT_TRUE(m_loop.RunUntil([&] { return m_loop.received.size() == 2; }));
    ASSERT_TRUE(m_loop.RunUntilCaughtUp());

    EXPECT_EQ(m_buffer.StopReader(), 1);
    EXPECT_FALSE(m_buffer.IsReaderRunning());
    ASSERT_EQ(m_buffer.StartReader(), 1);
    writer.Append(third);
    ASSERT_TRUE(m_loop.RunUntil([&] { return m_loop.received.size() >= 3; }));
    ASSERT_TRUE(m_loop.RunUntilCaughtUp());
    EXPECT_EQ(m_loop.received, (std::vector<Bytes>{first, second, third}));
    EXPECT_EQ(m_loop.Dropped(), 0);
}

TEST_F(CaptureReaderTest, AStopWhileAHandOffWaitsDropsItAndTheRestartHandsItOver)
{
    CaptureWriter writer(m_path);
    const Bytes first = Ascii(1), second = Ascii(2);
    writer.Append(first);
    ASSERT_EQ(m_buffer.StartReader(), 1);
    ASSERT_TRUE(m_loop.WaitForPost());

    // The window thread stops the reader while the reader waits for it.
    EXPECT_EQ(m_buffer.StopReader(), 1);
    m_loop.RunPending();
    EXPECT_EQ(m_loop.Dropped(), 1);
    EXPECT_TRUE(m_loop.received.empty());
    EXPECT_EQ(m_buffer.GetRecordCount(), 0);

    ASSERT_EQ(m_buffer.StartReader(), 1);
    writer.Append(second);
    ASSERT_TRUE(m_loop.RunUntil([&] { return m_loop.received.size() >= 2; }));
    ASSERT_TRUE(m_loop.RunUntilCaughtUp());
    EXPECT_EQ(m_loop.received, (std::vector<Bytes>{first, second}));
    EXPECT_EQ(m_buffer.GetRecordCount(), 2);
}

TEST_F(CaptureReaderTest, AHandOffBeyondTheQueuesLimitWaitsForItsNextRun)
{
    CaptureWriter writer(m_path);
    const Bytes first = Ascii(1);
    writer.Append(first);
    ASSERT_EQ(m_buffer.StartReader(), 1);
    ASSERT_TRUE(m_loop.WaitForPost());
    int taken = 0;
    const auto count = [&](const TraceReaderParams& params) {
        ++taken;
        m_buffer.AppendRecord(params);
        m_buffer.AcknowledgeRecord();
    };
    // What the CLI does once it has shown as many records as it was asked for.
    EXPECT_EQ(m_loop.HandOffQueue::RunPending(count, 0), 0);
    EXPECT_EQ(m_loop.QueuedCount(), 1u);
    EXPECT_EQ(m_loop.HandOffQueue::RunPending(count), 1);
    EXPECT_EQ(taken, 1);
    EXPECT_EQ(m_loop.QueuedCount(), 0u);
    EXPECT_EQ(m_buffer.GetRecordCount(), 1);
    EXPECT_EQ(m_loop.Dropped(), 0);
}

TEST_F(CaptureReaderTest, AReceiverThatStopsTheReaderHasStillTakenItsRecord)
{
    CaptureWriter writer(m_path);
    const Bytes first = Ascii(1), second = Ascii(2);
    writer.Append(first);
    writer.Append(second);
    m_loop.afterAppend = [this] {
        m_loop.afterAppend = nullptr;
        m_buffer.StopReader();  // before its own acknowledge
    };
    ASSERT_EQ(m_buffer.StartReader(), 1);
    ASSERT_TRUE(m_loop.RunUntil([&] { return !m_buffer.IsReaderRunning(); }));
    EXPECT_EQ(m_loop.received, std::vector<Bytes>{first});

    ASSERT_EQ(m_buffer.StartReader(), 1);
    ASSERT_TRUE(m_loop.RunUntil([&] { return m_loop.received.size() >= 2; }));
    ASSERT_TRUE(m_loop.RunUntilCaughtUp());
    EXPECT_EQ(m_loop.received, (std::vector<Bytes>{first, second}));
}

TEST_F(CaptureReaderTest, AStopFromAnotherThreadWaitsForTheReceiverThatTookTheRecord)
{
    CaptureWriter writer(m_path);
    const Bytes first = Ascii(1), second = Ascii(2);
    writer.Append(first);
    writer.Append(second);
    std::thread stopper;
    std::atomic<bool> stopped{false};
    m_loop.afterAppend = [&] {
        m_loop.afterAppend = nullptr;
        stopper = std::thread([&] {
            m_buffer.StopReader();
            stopped = true;
        });
        // Time for a stop that did not wait for this receiver to come back.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_FALSE(stopped);
    };
    ASSERT_EQ(m_buffer.StartReader(), 1);
    ASSERT_TRUE(m_loop.RunUntil([&] { return !m_loop.received.empty(); }));
    stopper.join();
    EXPECT_TRUE(stopped);

    ASSERT_EQ(m_buffer.StartReader(), 1);
    ASSERT_TRUE(m_loop.RunUntil([&] { return m_loop.received.size() >= 2; }));
    ASSERT_TRUE(m_loop.RunUntilCaughtUp());
    EXPECT_EQ(m_loop.received, (std::vector<Bytes>{first, second}));
}

TEST_F(CaptureReaderTest, AHandOffNobodyTakesWaitsForTheStopAndComesAgainAfterTheStart)
{
    // A list view whose document has no capture buffer leaves the record alone.
    CaptureWriter writer(m_path);
    const Bytes first = Ascii(1);
    writer.Append(first);
    m_loop.takeRecords = false;
    ASSERT_EQ(m_buffer.StartReader(), 1);
    ASSERT_TRUE(m_loop.RunUntil([&] { return m_loop.ignored == 1; }));
    EXPECT_EQ(m_buffer.StopReader(), 1);

    m_loop.takeRecords = true;
    ASSERT_EQ(m_buffer.StartReader(), 1);
    ASSERT_TRUE(m_loop.RunUntil([&] { return !m_loop.received.empty(); }));
    ASSERT_TRUE(m_loop.RunUntilCaughtUp());
    EXPECT_EQ(m_loop.received, std::vector<Bytes>{first});
    EXPECT_EQ(m_loop.ignored, 1);
}

TEST_F(CaptureReaderTest, DestroyingTheBufferStopsItsReaderAndLateHandOffsFindNothing)
{
    CaptureWriter writer(m_path);
    writer.Append(Ascii(1));
    auto buffer = std::make_unique<CTraceBuffer>();
    WindowLoop loop(*buffer);
    buffer->SetTargetWindow(&loop);
    buffer->SetCaptureFile(m_path);
    ASSERT_EQ(buffer->StartReader(), 1);
    ASSERT_TRUE(loop.WaitForPost());

    buffer.reset();
    loop.RunPending();
    EXPECT_EQ(loop.Dropped(), 1);
    EXPECT_TRUE(loop.received.empty());
}

TEST_F(CaptureReaderTest, StoppingAReaderThatDoesNotRunReturnsAtOnceAndStartingTwiceStartsOne)
{
    EXPECT_FALSE(m_buffer.IsReaderRunning());
    EXPECT_EQ(m_buffer.StopReader(), 1);
    EXPECT_FALSE(m_buffer.IsReaderRunning());

    CaptureWriter writer(m_path);
    const Bytes first = Ascii(1);
    writer.Append(first);
    ASSERT_EQ(m_buffer.StartReader(), 1);
    ASSERT_EQ(m_buffer.StartReader(), 1);
    ASSERT_TRUE(m_loop.RunUntil([&] { return !m_loop.received.empty(); }));
    ASSERT_TRUE(m_loop.RunUntilCaughtUp());
    EXPECT_EQ(m_loop.received, std::vector<Bytes>{first});
    EXPECT_EQ(m_buffer.StopReader(), 1);
    EXPECT_EQ(m_buffer.StopReader(), 1);
    EXPECT_FALSE(m_buffer.IsReaderRunning());
}

TEST_F(CaptureReaderTest, ACaptureFileThatCannotBeOpenedIsTriedAgainUntilItCan)
{
    ASSERT_EQ(m_buffer.StartReader(), 1);
    ASSERT_TRUE(m_loop.RunUntilCaughtUp());
    EXPECT_TRUE(m_loop.received.empty());

    CaptureWriter writer(m_path);
    const Bytes first = Ascii(1);
    writer.Append(first);
    ASSERT_TRUE(m_loop.RunUntil([&] { return !m_loop.received.empty(); }));
    EXPECT_EQ(m_loop.received, std::vector<Bytes>{first});
    EXPECT_TRUE(m_messages.Messages().empty());
}

TEST_F(CaptureReaderTest, ACapturePathLongerThan255CharactersIsRefusedNotCut)
{
    for (std::size_t length : {255u, 256u}) {
        SCOPED_TRACE(length);
        const std::string prefix = m_dir.Path().string() + "/";
        const std::string path = prefix + std::string(length - prefix.size(), 'p');
        ASSERT_EQ(path.size(), length);
        test::MessageCapture messages;
        CTraceBuffer buffer;
        buffer.SetCaptureFile(path);
        EXPECT_EQ(buffer.GetCaptureFilePath(), path);
        const bool fits = length < kCaptureFilePathSize;
        EXPECT_EQ(buffer.StartReader(), fits ? 1 : 0);
        EXPECT_EQ(buffer.IsReaderRunning(), fits);
        if (fits) {
            EXPECT_TRUE(messages.Messages().empty());
        } else {
            EXPECT_EQ(messages.Messages(), std::vector<std::string>{std::string(kCapturePathTooLongText) + path});
        }
    }
}

TEST_F(CaptureReaderTest, WithoutItsRecordBufferTheBufferStillHoldsRecordsButReadsNoCapture)
{
    g_refuseRecordBuffers = true;
    auto buffer = std::make_unique<CTraceBuffer>();
    g_refuseRecordBuffers = false;
    EXPECT_EQ(m_messages.Messages(), std::vector<std::string>{std::string(kUnableToAllocateText)});

    const Bytes record = Ascii(1);
    EXPECT_EQ(buffer->AppendRecord(tracefile::RecordView(record.data(), static_cast<std::uint32_t>(record.size()))), 0);
    EXPECT_EQ(buffer->GetMessage(0), "LINE UP\n");
    buffer->SetCaptureFile(m_path);
    EXPECT_EQ(buffer->StartReader(), 0);
    EXPECT_FALSE(buffer->IsReaderRunning());
}

TEST_F(CaptureReaderTest, SoakEveryRecordOfALiveCaptureArrivesOnceAndInOrder)
{
    constexpr std::size_t kRecords = 100'000;
    std::vector<Bytes> written;
    written.reserve(kRecords);
    CaptureWriter writer(m_path);
    ASSERT_EQ(m_buffer.StartReader(), 1);

    const auto started = std::chrono::steady_clock::now();
    std::thread monitor([&] {
        tracegen::RealisticTrace trace;
        for (std::size_t i = 0; written.size() < kRecords; ++i) {
            const Bytes event = trace.NextEvent();
            const auto dataLength = static_cast<std::uint16_t>(event.size() - tracefile::kEventHeaderSize);
            const auto stamp = tracefile::RecordStamp{static_cast<std::uint16_t>(i + 1), 9, 0, 0};
            const auto record = tracefile::BuildRecordForEvent(event, dataLength, stamp);
            if (!record)
                continue;
            written.push_back(record->Flatten());
            // Three writes while the bytes already in the file are locked, as the monitor thread does.
            writer.Append({std::span<const std::uint8_t>(record->head.data(), record->headSize), record->data,
                           std::span<const std::uint8_t>(record->trailer.data(), record->trailerSize)});
        }
    });
    const bool arrived = m_loop.RunUntil([&] { return m_loop.received.size() >= kRecords; });
    monitor.join();
    const auto elapsed = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(arrived) << m_loop.received.size() << " of " << kRecords;
    ASSERT_TRUE(m_loop.RunUntilCaughtUp());
    m_buffer.StopReader();

    EXPECT_EQ(m_loop.received.size(), kRecords);
    EXPECT_TRUE(m_loop.received == written) << "records lost, repeated or out of order";
    EXPECT_EQ(m_buffer.GetRecordCount(), static_cast<int>(kRecords));
    EXPECT_EQ(m_loop.Dropped(), 0);
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    RecordProperty("soak_records", static_cast<int>(kRecords));
    RecordProperty("soak_milliseconds", static_cast<int>(milliseconds));
    std::cout << "soak: " << kRecords << " records followed in " << milliseconds << " ms, with "
              << m_buffer.GetReader().GetIdlePassCount() << " pauses of the reader\n";
}

}  // namespace
}  // namespace tovik::trace
