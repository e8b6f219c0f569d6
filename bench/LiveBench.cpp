// The live path end to end, from the simulated driver's trace event through tavagent's monitor
// thread, the capture file and the capture reader to the adapter document's record hand-off
// (AppendRecord done): records per second with the driver at full speed, and at a real line's
// pace the time from the record's arrival in the capture file to its hand-off (median and 99th
// percentile). The arrival is seen by a thread that watches the file's size every 100 us.

#include "bench/QuietAdapterUi.h"
#include "connection/AdapterDocumentUi.h"
#include "connection/CTovikMonDoc.h"
#include "connection/QueuedTraceView.h"
#include "driver/FennTavDriver.h"
#include "platform/MessageHooks.h"
#include "platform/Registry.h"
#include "tracefile/TraceFormat.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

using namespace tovik;
using Clock = std::chrono::steady_clock;

using bench::QuietUi;

// The window thread of the benchmark: runs the reader's hand-offs as they come.
class LoopView : public connection::QueuedTraceView {
public:
    void OnUpdate(docview::View*, docview::UpdateHint, docview::HintValue) override {}
    // Runs what arrived within waitMs; calls done(end offset of the record in the file) after
    // each record was appended.
    template <typename Done>
    int Run(connection::CTovikMonDoc& document, std::uint32_t waitMs, Done&& done)
    {
        return HandOffs().WaitAndRun(std::chrono::milliseconds(waitMs), [&](const trace::TraceReaderParams& params) {
            m_fileEnd += params.CurrentRecord().TotalLength();
            document.OnTraceRecord(params);
            done(m_fileEnd);
        });
    }

private:
    std::uint64_t m_fileEnd = tracefile::kFileHeaderSize;
};

// The process's processor time and context switches (voluntary and not) and the wall-clock time.
struct ProcessUsage {
    double cpuSeconds = 0;
    long contextSwitches = 0;
    double wallSeconds = 0;

    static ProcessUsage Now()
    {
        rusage usage {};
        ::getrusage(RUSAGE_SELF, &usage);
        auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
        return {seconds(usage.ru_utime) + seconds(usage.ru_stime), usage.ru_nvcsw + usage.ru_nivcsw,
                std::chrono::duration<double>(Clock::now().time_since_epoch()).count()};
    }
    ProcessUsage operator-(const ProcessUsage& earlier) const
    {
        return {cpuSeconds - earlier.cpuSeconds, contextSwitches - earlier.contextSwitches,
                wallSeconds - earlier.wallSeconds};
    }
};

struct LiveSession {
    explicit LiveSession(driver::DriverConfig config)
        : hooks(platform::MessageHooks{[](std::string_view) {}, [](std::string_view) { return false; },
                                       [](unsigned, unsigned) {}}),
          directory(std::filesystem::temp_directory_path() / ("tovik-livebench-" + std::to_string(::getpid())))
    {
        std::filesystem::create_directories(directory);
        installed = driver::InstallFennTavDriver(std::move(config));
        document = std::make_unique<connection::CTovikMonDoc>(ui);
        document->SetCaptureDirectory(directory);
        view.Show(*document);
        std::string failure;
        ok = document->OpenAdapter(failure);
        if (ok)
            document->OnDChannelTrace();
        ok = ok && document->GetTraceBuffer()->IsReaderRunning();
    }
    ~LiveSession()
    {
        document->Close();
        document.reset();
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }

    platform::ScopedMessageHooks hooks;
    std::filesystem::path directory;
    driver::InstalledDriver installed;
    QuietUi ui;
    LoopView view;  // outlives the document's reader
    std::unique_ptr<connection::CTovikMonDoc> document;
    bool ok = false;
};

// Records through the whole live path with the line at the given pace (0: as fast as the trace
// is read), batch records per iteration.
void RunLiveRecords(benchmark::State& state, std::uint32_t speedPercent, int batch)
{
    driver::DriverConfig config = driver::DefaultDriverConfig();
    config.speedPercent = speedPercent;
    config.scenario = driver::ScenarioKind::Calls;
    LiveSession session(config);
    if (!session.ok) {
        state.SkipWithError("the capture did not start");
        return;
    }
    const std::uint64_t pausesBefore = session.document->GetTraceBuffer()->GetReader().GetIdlePassCount();
    std::int64_t total = 0;
    const ProcessUsage before = ProcessUsage::Now();
    for (auto _ : state) {
        int appended = 0;
        while (appended < batch)
            appended += session.view.Run(*session.document, 1000, [](std::uint64_t) {});
        total += appended;
    }
    const ProcessUsage used = ProcessUsage::Now() - before;
    state.SetItemsProcessed(total);
    // What the whole live path (driver, monitor thread, reader, window thread) costs per record.
    const double records = static_cast<double>(total);
    state.counters["cpu_us/record"] = used.cpuSeconds * 1e6 / records;
    state.counters["switches/record"] = static_cast<double>(used.contextSwitches) / records;
    state.counters["cores_busy"] = used.cpuSeconds / used.wallSeconds;
    state.counters["records/s"] = benchmark::Counter(static_cast<double>(total), benchmark::Counter::kIsRate);
    // The reader's 250 ms pauses for want of a readable record header: what bounds the rate.
    state.counters["reader_pauses/s"] = benchmark::Counter(
        static_cast<double>(session.document->GetTraceBuffer()->GetReader().GetIdlePassCount() - pausesBefore),
        benchmark::Counter::kIsRate);
}

void BM_LiveRecordsFullSpeed(benchmark::State& state)
{
    RunLiveRecords(state, 0, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_LiveRecordsFullSpeed)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The line fast-forwarded to a fixed multiple of its real pace (the calls scenario gives about
// 0.8 records per second of line time): a producer that no longer outruns the reader.
void BM_LiveRecordsFastForward(benchmark::State& state)
{
    RunLiveRecords(state, static_cast<std::uint32_t>(state.range(0)) * 100, 2000);
}
BENCHMARK(BM_LiveRecordsFastForward)->Arg(40000)->Arg(60000)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_LiveLatencyRealPace(benchmark::State& state)
{
    driver::DriverConfig config = driver::DefaultDriverConfig();
    config.speedPercent = 100;
    config.scenario = driver::ScenarioKind::Calls;
    config.callIntervalSeconds = 1;
    config.callDurationSeconds = 2;
    LiveSession session(config);
    if (!session.ok) {
        state.SkipWithError("the capture did not start");
        return;
    }
    const std::string capture = session.document->GetCaptureFilePath();
    const auto duration = std::chrono::seconds(state.range(0));

    // Arrival times of the file's bytes: (size, first time seen).
    std::mutex mutex;
    std::vector<std::pair<std::uint64_t, Clock::time_point>> growth;
    std::atomic<bool> stop{false};
    std::thread watcher([&] {
        std::uint64_t last = 0;
        while (!stop.load()) {
            std::error_code error;
            const std::uint64_t size = std::filesystem::file_size(capture, error);
            if (!error && size > last) {
                std::lock_guard lock(mutex);
                growth.emplace_back(size, Clock::now());
                last = size;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });

    std::vector<double> latencies;
    for (auto _ : state) {
        const auto end = Clock::now() + duration;
        while (Clock::now() < end) {
            session.view.Run(*session.document, 100, [&](std::uint64_t fileEnd) {
                const auto now = Clock::now();
                std::lock_guard lock(mutex);
                auto seen = std::find_if(growth.begin(), growth.end(),
                                         [&](const auto& g) { return g.first >= fileEnd; });
                if (seen != growth.end())
                    latencies.push_back(std::chrono::duration<double, std::milli>(now - seen->second).count());
            });
        }
    }
    stop = true;
    watcher.join();
    if (latencies.empty()) {
        state.SkipWithError("no record came");
        return;
    }
    std::sort(latencies.begin(), latencies.end());
    auto at = [&](double q) { return latencies[static_cast<std::size_t>(q * static_cast<double>(latencies.size() - 1))]; };
    state.counters["records"] = static_cast<double>(latencies.size());
    state.counters["median_ms"] = at(0.5);
    state.counters["p99_ms"] = at(0.99);
    state.counters["max_ms"] = latencies.back();
}
BENCHMARK(BM_LiveLatencyRealPace)->Arg(20)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
