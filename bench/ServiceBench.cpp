// tavagent over the simulated driver: trace events per second from the driver through the monitor
// thread into the capture file, and the round trip of one request (write, answer handed over,
// acknowledged) as the program makes it. The same two again over a driver that answers every
// request at once on the caller's thread, which leaves the library's own share: the simulated
// driver hands every request to its worker thread, a thread switch each way.

#include "driver/DriverConfig.h"
#include "driver/FennTavDriver.h"
#include "platform/Event.h"
#include "platform/File.h"
#include "platform/MessageHooks.h"
#include "platform/ByteOrder.h"
#include "platform/DeviceChannel.h"
#include "platform/Thread.h"
#include "protocol/TavProtocol.h"
#include "tavagent/TavAgent.h"
#include "tracefile/TraceLogHeader.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace tovik;

// Answers at once: a write's answer goes to the standing read (or waits for the next one), and
// while the trace is on a read finds a D-channel event ready. One adapter, one connection.
class InlineDriver final : public platform::DeviceDriver {
public:
    // Nothing is kept per handle: the parked read, the answers and the trace switch are shared by
    // whatever handles are open.
    platform::ErrorCode OpenHandle(platform::DeviceHandleId) override { return platform::kErrorSuccess; }

    // Runs on the thread that issued the request. Cases that break share the success completion at
    // the end; the read case returns instead, because its request is either parked or already
    // completed by Deliver and must not be completed again.
    void Control(const std::shared_ptr<platform::DeviceRequest>& request) override
    {
        // The block is input and output at once: its first four bytes select the operation, and
        // results are written back into the same buffer.
        std::uint8_t* block = request->Buffer().data();
        std::unique_lock lock(m_mutex);
        switch (ReadLe32(block)) {
        case protocol::kOpRegister:
            WriteLe32(block + protocol::kReqOffRegistration, 1);
            WriteLe32(block + protocol::kRegisterOffAdapterCount, 1);
            block[protocol::kRegisterOffNames] = 'B';
            break;
        case protocol::kOpOpen: WriteLe32(block + protocol::kOpenOffConnection, 1); break;
        case protocol::kOpRead:
            // With nothing to deliver, the read is parked uncompleted until a write, close or
            // unregister takes it. There is one slot, so the scheme relies on a single outstanding
            // read.
            if (m_answers.empty() && !m_tracing) {
                m_read = request;
                return;
            }
            Deliver(*request);
            return;
        case protocol::kOpWrite: {
            const std::uint8_t* message = block + protocol::kWriteOffMessage;
            std::uint16_t headerLength = ReadLe16(block + protocol::kWriteOffHeaderLength);
            // A nonzero mask turns the events on, zero turns them off. The answer to this request
            // still goes out before the first event, because Deliver looks at m_answers first.
            if (ReadLe32(message + protocol::kMsgOffOpcode) == protocol::kOpLineTraceControl)
                m_tracing = ReadLe32(message + protocol::kMsgOffTraceMask) != 0;
            // Only the header part of the message is echoed as the answer; data behind it is left
            // out.
            m_answers.emplace_back(message, message + headerLength);
            // Emptying the slot first keeps a read from being completed twice. Without a parked
            // read the answer stays queued for the next one. The read completes before the write
            // does, so the answer can reach the monitor thread before the write call returns.
            if (auto read = std::exchange(m_read, nullptr))
                Deliver(*read);
            break;
        }
        case protocol::kOpClose:
        case protocol::kOpUnregister:
            // No later write may come to finish a parked read, so it is ended here with the abort
            // code and zero bytes, before the close or unregister itself completes.
            if (auto read = std::exchange(m_read, nullptr))
                read->Complete(platform::kErrorOperationAborted, 0);
            break;
        default: break;
        }
        request->Complete(platform::kErrorSuccess, protocol::kRequestSize);
    }

    void Cancelled(const std::shared_ptr<platform::DeviceRequest>& request) override
    {
        std::lock_guard lock(m_mutex);
        // The cancelled request may already have been answered and another parked in its place;
        // that one must stay.
        if (m_read == request)
            m_read.reset();
    }

    void CloseHandle(platform::DeviceHandleId) override
    {
        std::lock_guard lock(m_mutex);
        m_read.reset();
    }

private:
    // Fills the block with the oldest queued answer or, when there is none, with the trace event,
    // and completes the read. The caller holds m_mutex and calls only with an answer queued or the
    // trace on; otherwise an event would go out while the trace is off.
    void Deliver(platform::DeviceRequest& read)
    {
        // Built once on the first call and copied afterwards, so that assembling it is not part of
        // the cost of each event.
        static const std::vector<std::uint8_t> event = [] {
            const std::uint8_t frame[] = {0x02, 0x01, 0x01, 0x0C};  // RR
            std::vector<std::uint8_t> bytes(tracefile::kEventHeaderSize + sizeof frame, 0);
            WriteLe32(bytes.data() + tracefile::kEventOffMessageType, tracefile::kEventDChannel);
            std::memcpy(bytes.data() + tracefile::kEventHeaderSize, frame, sizeof frame);
            return bytes;
        }();
        std::vector<std::uint8_t> message = event;
        std::uint16_t headerLength = tracefile::kEventHeaderSize;
        if (!m_answers.empty()) {
            message = std::move(m_answers.front());
            m_answers.pop_front();
            headerLength = static_cast<std::uint16_t>(message.size());
        }
        std::uint8_t* block = read.Buffer().data();
        WriteLe16(block + protocol::kReadOffHeaderLength, headerLength);
        // For an event the part after kEventHeaderSize is the frame, so the data length is 4. An
        // answer is all header, and its data length comes out as 0.
        WriteLe16(block + protocol::kReadOffDataLength, static_cast<std::uint16_t>(message.size() - headerLength));
        std::memcpy(block + protocol::kReadOffMessage, message.data(), message.size());
        read.Complete(platform::kErrorSuccess, protocol::kRequestSize);
    }

    // Guards the three fields below; Control, Cancelled and CloseHandle each take it.
    std::mutex m_mutex;
    std::shared_ptr<platform::DeviceRequest> m_read;
    std::deque<std::vector<std::uint8_t>> m_answers;
    bool m_tracing = false;
};

// Serves \\.\FENNTAV for as long as it lives: the simulated driver, or the one that answers at once.
struct Driver {
    // Sets up one of the two members and leaves the other default-constructed. The scenario has no
    // effect on the inline driver.
    explicit Driver(bool inlineAnswers, driver::ScenarioKind scenario)
    {
        if (inlineAnswers) {
            registration = platform::RegisterDevice(protocol::kDeviceShortName, std::make_shared<InlineDriver>());
            return;
        }
        driver::DriverConfig config = driver::DefaultDriverConfig();
        // Speed 0 sets no line pace, so the path is measured and not the line.
        config.speedPercent = 0;
        config.scenario = scenario;
        simulated = driver::InstallFennTavDriver(config);
    }
    driver::InstalledDriver simulated;
    platform::DeviceRegistration registration;
};

// The adapter document's side of one connection.
class Connection {
public:
    // The initializer list puts the device in place before TavRegister looks for it. File, events
    // and exchange are ready before TavOpen is given the record that leads to them. A failure
    // leaves m_open false, so callers check IsOpen first.
    Connection(bool inlineAnswers, driver::ScenarioKind scenario) : m_driver(inlineAnswers, scenario)
    {
        m_path = (std::filesystem::temp_directory_path() / ("tovik-bench-" + std::to_string(::getpid()) + ".log"))
                     .string();
        m_capture = platform::File::Open(m_path, platform::kAccessWrite, platform::kShareRead,
                                         platform::Disposition::CreateAlways);
        // Written before the connection opens, so that records start at kFileHeaderSize, where
        // CaptureRecords begins to count.
        tracefile::FileHeader header = tracefile::BuildFileHeaderNow();
        m_capture.Write(header.data(), header.size());
        m_response = platform::Event::CreateNamed(kTavAppEventName);
        m_acknowledge = platform::Event::CreateNamed(kTavDriverEventName);
        m_exchange.captureFile = &m_capture;
        m_exchange.responseEvent = &m_response;
        m_exchange.ackEvent = &m_acknowledge;
        m_record.exchange = &m_exchange;
        TavAdapterName names[kTavAdapterSlots] = {};
        std::uint32_t count = 0;
        std::uint32_t openResponse = 0;
        // The chain stops at the first failure: TavOpen runs only once TavRegister has supplied
        // the device, the registration and names[0]. A zero return is not enough, openResponse
        // must be 0 too.
        m_open = TavRegister(&m_device, &m_registration, &count, names) == 0 &&
                 TavOpen(m_device, m_registration, names[0], &m_connection, &openResponse, &m_record) == 0 &&
                 openResponse == 0;
    }

    ~Connection()
    {
        // The answer to the close request is awaited and acknowledged before TavClose. The result
        // of the wait is not looked at, so after a timeout the teardown goes on all the same.
        if (m_open) {
            TavGsmClose(m_device, m_registration, m_connection, nullptr);
            m_response.Wait(protocol::kDriverTimeoutMs);
            m_response.Reset();
            m_acknowledge.Set();
            std::uint32_t closeResponse = 0;
            TavClose(m_device, m_registration, m_connection, &closeResponse);
        }
        m_capture.Close();
        std::filesystem::remove(m_path);
    }

    bool IsOpen() const { return m_open; }

    // Sends a request and takes its answer; false when none came.
    template <typename Request>
    bool Exchange(Request request)
    {
        // Takes any callable with these three parameters; a call that needs more is wrapped in a
        // lambda, as the trace benchmark does with its mask.
        if (request(m_device, m_registration, m_connection) != 0)
            return false;
        if (m_response.Wait(protocol::kDriverTimeoutMs) != platform::kWaitObject0)
            return false;
        // Read before the acknowledgement, after which the buffer may be filled with the next
        // answer.
        benchmark::DoNotOptimize(m_exchange.response[protocol::kMsgOffStatus]);
        // Reset comes before Set: once acknowledged, the next answer may be signalled at once, and
        // a later reset would wipe that signal out.
        m_response.Reset();
        m_acknowledge.Set();
        return true;
    }

    std::uintmax_t CaptureSize() const
    {
        std::error_code error;
        // With an error code given, file_size does not throw; on failure it returns the largest
        // uintmax_t value, not 0.
        return std::filesystem::file_size(m_path, error);
    }

    // Records in the capture file (a torn last one left out).
    std::size_t CaptureRecords() const
    {
        std::ifstream in(m_path, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::size_t records = 0;
        std::size_t at = tracefile::kFileHeaderSize;
        while (at + 4 <= bytes.size()) {
            std::uint32_t length = ReadLe32(reinterpret_cast<const std::uint8_t*>(bytes.data() + at));
            // A length counts the whole record, its own four bytes included. With 500 bytes after
            // the file header and lengths of 200 each, two records count and the third, which
            // would end at 600, does not. The minimum also keeps a zero length from looping
            // forever.
            if (length < tracefile::kMinRecordLength || at + length > bytes.size())
                break;
            at += length;
            ++records;
        }
        return records;
    }

private:
    // Declared first, so it is destroyed last and the device outlives the other members.
    Driver m_driver;
    std::string m_path;
    platform::File m_capture;
    platform::Event m_response;
    platform::Event m_acknowledge;
    // Holds pointers to the file and the two events above, and m_record points to it, so the
    // object must stay at one address.
    TavExchange m_exchange{};
    TavConnection m_record{};
    TavDevice m_device = kTavInvalidDevice;
    std::uint32_t m_registration = 0;
    std::uint32_t m_connection = 0;
    bool m_open = false;
};

platform::MessageHooks QuietHooks()
{
    platform::MessageHooks hooks;
    hooks.showMessage = [](std::string_view text) {
        // The precision is needed because a string_view need not end in a zero byte. Standard
        // error keeps messages apart from the results on standard output.
        std::fprintf(stderr, "message: %.*s\n", static_cast<int>(text.size()), text.data());
    };
    hooks.beep = [](unsigned, unsigned) {};
    return hooks;
}

// Each iteration waits for another 256 KiB of records; the events are counted in the file itself.
void BM_TraceEventsIntoCaptureFile(benchmark::State& state, bool inlineAnswers)
{
    platform::ScopedMessageHooks hooks(QuietHooks());
    Connection connection(inlineAnswers, driver::ScenarioKind::Calls);
    if (!connection.IsOpen() ||
        !connection.Exchange([](TavDevice d, std::uint32_t r, std::uint32_t c) {
            return TavLineTraceControlEnable(d, r, c, protocol::kTraceMaskAll);
        })) {
        state.SkipWithError("the connection did not open");
        return;
    }
    constexpr std::uintmax_t kStep = 256 * 1024;
    std::size_t recordsBefore = connection.CaptureRecords();
    std::uintmax_t target = connection.CaptureSize();
    for (auto _ : state) {
        // The target grows from the starting size, not from the size last seen, so bytes beyond
        // one step count towards the next. From 1000 the targets are 263144 and 525288; a file
        // already at 300000 leaves 225288 to wait for.
        target += kStep;
        while (connection.CaptureSize() < target)
            ::usleep(200);
    }
    std::size_t records = connection.CaptureRecords() - recordsBefore;
    state.counters["events"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsRate);
    state.counters["bytes_per_event"] =
        static_cast<double>(state.iterations() * kStep) / static_cast<double>(records ? records : 1);
}
// Real time, because the work is done on other threads while this one mostly sleeps.
BENCHMARK_CAPTURE(BM_TraceEventsIntoCaptureFile, simulated_driver, false)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);
BENCHMARK_CAPTURE(BM_TraceEventsIntoCaptureFile, answers_at_once, true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

void BM_RequestRoundTrip(benchmark::State& state, bool inlineAnswers)
{
    platform::ScopedMessageHooks hooks(QuietHooks());
    Connection connection(inlineAnswers, driver::ScenarioKind::Idle);
    if (!connection.IsOpen()) {
        state.SkipWithError("the connection did not open");
        return;
    }
    for (auto _ : state) {
        // TavLineGetStatus already has the three-parameter form, so it is passed as it is.
        if (!connection.Exchange(TavLineGetStatus)) {
            state.SkipWithError("no answer");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_RequestRoundTrip, simulated_driver, false)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_RequestRoundTrip, answers_at_once, true)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
