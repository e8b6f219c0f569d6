// Costs of the platform calls on the system's hot paths: one control request (every exchange
// with the driver), a request completed from the driver's thread (the monitor thread's standing
// read), the capture reader's small reads beside a writer that holds a lock, loading the
// registry, and short printf layouts appended to one large text (tovik records).

#include "platform/DeviceChannel.h"
#include "platform/File.h"
#include "platform/MessageHooks.h"
#include "platform/Registry.h"
#include "platform/TextFormat.h"
#include "platform/Thread.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <string>
#include <unistd.h>

namespace tovik::platform {
namespace {

constexpr std::uint32_t kAnswerNow = 1;

// Answers at once, or hands a request to its own worker thread to complete.
class BenchDriver : public DeviceDriver {
public:
    BenchDriver()
        : m_worker([this] {
              std::unique_lock lock(m_mutex);
              for (;;) {
                  m_wake.wait(lock, [this] { return m_stop || !m_queue.empty(); });
                  if (m_stop)
                      return;
                  auto request = m_queue.front();
                  m_queue.pop_front();
                  lock.unlock();
                  request->Complete(kErrorSuccess, request->OutputSize());
                  lock.lock();
              }
          })
    {
    }
    ~BenchDriver() override
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_wake.notify_one();
        m_worker.Join();
    }
    ErrorCode OpenHandle(DeviceHandleId) override { return kErrorSuccess; }
    void Control(const std::shared_ptr<DeviceRequest>& request) override
    {
        if (request->ControlCode() == kAnswerNow) {
            request->Complete(kErrorSuccess, request->OutputSize());
            return;
        }
        {
            std::lock_guard lock(m_mutex);
            m_queue.push_back(request);
        }
        m_wake.notify_one();
    }
    void Cancelled(const std::shared_ptr<DeviceRequest>&) override {}
    void CloseHandle(DeviceHandleId) override {}

private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<DeviceRequest>> m_queue;
    bool m_stop = false;
    Thread m_worker;
};

void ControlRequest(benchmark::State& state, std::uint32_t code)
{
    auto driver = std::make_shared<BenchDriver>();
    DeviceRegistration registration = RegisterDevice("BENCHDEV", driver);
    DeviceHandle device = OpenDevice("\\\\.\\BENCHDEV");
    std::array<std::uint8_t, 332> block{};
    for (auto _ : state) {
        CompletionRecord record(Event::Create());
        ErrorCode issued = device.Control(code, block.data(), block.size(), block.data(), block.size(), record);
        if (issued == kErrorIoPending)
            record.event.Wait(kInfinite);
        benchmark::DoNotOptimize(device.Result(record));
    }
    device.Close();
}

void BM_ControlCompletedAtOnce(benchmark::State& state) { ControlRequest(state, kAnswerNow); }
void BM_ControlCompletedByDriverThread(benchmark::State& state) { ControlRequest(state, 2); }

// The capture reader's pattern: a 16-byte header read behind bytes the writer has locked.
void BM_ReadBesideLockedRange(benchmark::State& state)
{
    std::string path = "/tmp/tovik-bench-" + std::to_string(::getpid()) + ".log";
    File writer = File::Open(path, kAccessWrite, kShareRead, Disposition::CreateAlways);
    std::array<std::uint8_t, 4096> bytes{};
    writer.Write(bytes.data(), bytes.size());
    writer.Lock(0, 2048);
    File reader = File::Open(path, kAccessRead, kShareWrite, Disposition::OpenExisting);
    std::array<std::uint8_t, 16> header{};
    for (auto _ : state) {
        reader.Seek(3000, SeekOrigin::Begin);
        std::size_t got = 0;
        benchmark::DoNotOptimize(reader.Read(header.data(), header.size(), &got));
    }
    reader.Close();
    writer.Close();
    DeleteFile(path);
}

// A registry of the default's size class: a few keys, a few dozen values.
void BM_LoadRegistry(benchmark::State& state)
{
    std::string text = "REGEDIT4\r\n";
    for (int key = 0; key < 8; ++key) {
        text += "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\FennLine" + std::to_string(key) +
                "\\Parameters]\r\n";
        for (int value = 0; value < 8; ++value) {
            text += "\"Line0.LTerm" + std::to_string(value) + ".SPID\"=\"01555123401" + std::to_string(value) +
                    "\"\r\n";
            text += "\"Line0.Value" + std::to_string(value) + "\"=dword:0000000" + std::to_string(value) + "\r\n";
        }
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(LoadRegistryText(text, "bench.reg"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    ResetRegistry();
}

// Lines of tovik records' size, appended to a text that already holds a large listing: the cost
// of a line must not grow with the text's spare capacity.
void BM_AppendFormatToLargeText(benchmark::State& state)
{
    constexpr std::size_t kLinesPerText = 4096;
    std::string text;
    for (auto _ : state) {
        text.clear();
        text.reserve(static_cast<std::size_t>(state.range(0)));
        for (std::size_t line = 0; line < kLinesPerText; ++line) {
            AppendFormat(text, "record %zu  seq %u  %02u:%02u:%02u.%02u  B %u  line %u  type %u  %s\n", line, 17u,
                         9u, 0u, 1u, 50u, 0u, 1u, 4u, "DCH");
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLinesPerText));
}

BENCHMARK(BM_ControlCompletedAtOnce);
BENCHMARK(BM_ControlCompletedByDriverThread)->UseRealTime();
BENCHMARK(BM_ReadBesideLockedRange);
BENCHMARK(BM_LoadRegistry);
BENCHMARK(BM_AppendFormatToLargeText)->Arg(1 << 16)->Arg(1 << 24);

}  // namespace
}  // namespace tovik::platform

BENCHMARK_MAIN();
