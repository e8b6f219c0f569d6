// A capture file that grows in arbitrary pieces while the capture reader follows it: whatever
// the bytes claim, the reader never reads outside a buffer, never hands a record over twice or out
// of order, and hands over only records that are really in the file, whole.
//
// The first input byte seeds the sizes of the pieces (1 to 97 bytes); the rest is what the writer
// appends after the 52-byte file header, each piece under a lock of the bytes already there, as
// the service library's writers append.

#include "fuzz/ScratchDirectory.h"
#include "platform/File.h"
#include "platform/MessageHooks.h"
#include "platform/Timeouts.h"
#include "trace/CTraceBuffer.h"
#include "trace/HandOffQueue.h"
#include "tracefile/TraceLogHeader.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace tovik;

constexpr std::size_t kLargestPiece = 97;
constexpr int kCaughtUpPasses = 2;
// Only a reader that gets no time at all on a loaded machine is waited for this long.
constexpr auto kPatience = std::chrono::seconds(20);

struct Setup {
    Setup()
    {
        platform::MessageHooks hooks;
        hooks.showMessage = [](std::string_view) {};
        platform::InstallMessageHooks(std::move(hooks));
        platform::SetTimeoutScaleForTest(0.004);  // the reader's 250 ms pause becomes 1 ms
    }
};

// Every record handed over, with where it was found in the file.
class Checker {
public:
    explicit Checker(const std::vector<std::uint8_t>& file) : m_file(file) {}

    void Take(const trace::TraceReaderParams& params)
    {
        const tracefile::RecordView record = params.CurrentRecord();
        const std::span<const std::uint8_t> bytes(record.Bytes(), record.TotalLength());
        if (bytes.size() < tracefile::kMinRecordLength || bytes.size() > tracefile::kMaxRecordLength)
            std::abort();
        // Whole, in the file, after the one handed over before it.
        const auto found = std::search(m_file.begin() + static_cast<std::ptrdiff_t>(m_next), m_file.end(),
                                       bytes.begin(), bytes.end());
        if (found == m_file.end())
            std::abort();
        m_next = static_cast<std::size_t>(found - m_file.begin()) + bytes.size();
    }
    // Where the record handed over last ends (the file header's end before the first).
    std::size_t Next() const { return m_next; }

private:
    const std::vector<std::uint8_t>& m_file;
    std::size_t m_next = tracefile::kFileHeaderSize;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Setup setup;
    if (size < 2)
        return 0;
    // In memory, the same name for every input (the writer creates it anew); removed with its
    // directory when the process ends.
    static const std::string path = fuzz::ScratchDirectory("capture-growth-fuzz") + "/capture.log";

    const tracefile::FileHeader header = tracefile::BuildFileHeaderNow();
    std::vector<std::uint8_t> content(header.begin(), header.end());
    content.insert(content.end(), data + 1, data + size);
    {
        platform::File writer = platform::File::Open(path, platform::kAccessWrite, platform::kShareRead,
                                                     platform::Disposition::CreateAlways);
        if (!writer.IsOpen() || writer.Write(header.data(), header.size()) != platform::kErrorSuccess) {
            ::unlink(path.c_str());
            return 0;
        }
        trace::CTraceBuffer buffer;
        trace::HandOffQueue loop;
        Checker checker(content);
        const trace::CaptureReader& reader = buffer.GetReader();
        std::uint64_t passesAtLastRecord = 0;
        auto receive = [&](const trace::TraceReaderParams& params) {
            passesAtLastRecord = reader.GetPassCount();
            checker.Take(params);
            buffer.AppendRecord(params);
            buffer.AcknowledgeRecord();
        };
        buffer.SetCaptureFile(path);
        buffer.SetTargetWindow(&loop);
        buffer.StartReader();

        std::uint32_t state = 0x9E3779B9u ^ data[0];
        for (std::size_t at = header.size(); at < content.size();) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const std::size_t piece = std::min<std::size_t>(1 + state % kLargestPiece, content.size() - at);
            std::uint64_t locked = 0;
            writer.Size(&locked);
            writer.Lock(0, locked);
            writer.Write(content.data() + at, piece);
            writer.Unlock(0, locked);
            at += piece;
            loop.RunPending(receive);
        }
        // Until the reader has read all there is: it paused twice for want of a record header, or,
        // when the file ends inside a record it waits to see completed (which is no pause), it made
        // as many passes without a record as skipping the rest of the file 16 octets a pass could
        // take, and two more.
        const std::uint64_t idle = reader.GetIdlePassCount();
        passesAtLastRecord = reader.GetPassCount();
        auto readAll = [&] {
            const std::uint64_t skips = (content.size() - checker.Next()) / tracefile::kCommonHeaderSize;
            return reader.GetIdlePassCount() >= idle + kCaughtUpPasses ||
                   reader.GetPassCount() >= passesAtLastRecord + skips + kCaughtUpPasses;
        };
        const auto deadline = std::chrono::steady_clock::now() + kPatience;
        while (!readAll() && std::chrono::steady_clock::now() < deadline)
            loop.WaitAndRun(std::chrono::milliseconds(1), receive);
        loop.RunPending(receive);
        buffer.StopReader();
        loop.DiscardPending();
    }
    ::unlink(path.c_str());
    return 0;
}
