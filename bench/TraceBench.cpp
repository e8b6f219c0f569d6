// Records built and decoded per second, and loading a trace log of 1 000 000 records (wall time and
// resident bytes per record), on the generator's realistic mix.
#include "tools/RealisticTrace.h"
#include "trace/CTraceBuffer.h"
#include "trace/FrameDecode.h"
#include "trace/RecordFactory.h"
#include "tracefile/RecordReader.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <memory_resource>
#include <string>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

// The views point into the log and copy nothing, so the log must outlive them. Lengths are used
// unchecked: each must cover at least its record's header and end within the log, as in a complete
// log from the generator. Fewer than 16 bytes at the end are ignored.
std::vector<tovik::tracefile::RecordView> SplitRecords(const Bytes& log)
{
    std::vector<tovik::tracefile::RecordView> records;
    for (std::size_t at = tovik::tracefile::kFileHeaderSize; at + 16 <= log.size();) {
        const std::uint32_t total = tovik::ReadLe32(log.data() + at);
        records.emplace_back(log.data() + at, total);
        at += total;
    }
    return records;
}

// Records are kept, appended to a record list; emptying the list is not timed.
void BM_BuildAndDecodeRecords(benchmark::State& state)
{
    const Bytes log = tovik::tracegen::BuildRealisticTraceLog(100000);
    const auto records = SplitRecords(log);
    tovik::trace::CTraceBuffer buffer;
    std::size_t i = 0;
    for (auto _ : state) {
        buffer.AppendRecord(records[i]);
        // The records are used over and over, however many iterations the library asks for.
        // Emptying the buffer once per pass keeps its size bounded by one log, and pausing that
        // rarely spreads the cost of the pause over the whole pass.
        if (++i == records.size()) {
            i = 0;
            state.PauseTiming();
            buffer.RemoveAllRecords();
            state.ResumeTiming();
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_BuildAndDecodeRecords);

void BM_DecodeFrameOnly(benchmark::State& state)
{
    const Bytes log = tovik::tracegen::BuildRealisticTraceLog(100000);
    std::vector<tovik::tracefile::RecordView> frames;
    // Sorted out before the timed loop, so that neither splitting nor the type check is measured.
    // The views copied here still point into log.
    for (const auto& record : SplitRecords(log))
        if (record.Type() == tovik::tracefile::kRecordDChannel)
            frames.push_back(record);
    tovik::trace::FrameDecode decode;
    std::size_t i = 0;
    for (auto _ : state) {
        // One FrameDecode serves all iterations; clearing it is inside the timed part.
        decode.Clear();
        tovik::trace::DecodeLapdFrame({frames[i].Data(), frames[i].DataLength()}, frames[i].Direction(),
                                      tovik::trace::kDefaultOptionMask, decode);
        benchmark::DoNotOptimize(decode.text.data());
        if (++i == frames.size())
            i = 0;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_DecodeFrameOnly);

// A live trace appends its records one by one on the window thread, so the record list grows by
// doubling as it goes: the longest single append over 1 000 000 of them is the worst stall the
// growth puts on that thread. A long-running program has freed large blocks before (a closed log,
// a listing), which raises the heap's threshold for mapping a block of its own; one such block is
// freed first.
void BM_AppendStallWhileTheListGrows(benchmark::State& state)
{
    const Bytes log = tovik::tracegen::BuildRealisticTraceLog(100000);
    const auto records = SplitRecords(log);
    const auto appends = static_cast<std::size_t>(state.range(0));
    {
        auto freed = std::make_unique<std::uint8_t[]>(24u << 20);  // zeroed: its pages are touched
        benchmark::DoNotOptimize(freed.get());
    }
    double longest = 0;
    for (auto _ : state) {
        tovik::trace::CTraceBuffer buffer;
        for (std::size_t i = 0; i < appends; ++i) {
            const auto start = std::chrono::steady_clock::now();
            buffer.AppendRecord(records[i % records.size()]);
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            longest = std::max(longest, took.count());
        }
        state.PauseTiming();
        buffer.RemoveAllRecords();
        state.ResumeTiming();
    }
    state.counters["longest_append_ms"] = longest;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * appends));
}
BENCHMARK(BM_AppendStallWhileTheListGrows)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The second field of statm is the resident set in pages, so 2500 pages of 4096 bytes give
// 10240000. If the file cannot be read, both values stay 0 and so does the result.
long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

// Resident bytes are taken on the first load: later loads reuse the heap the first one grew.
void BM_LoadLogFile(benchmark::State& state)
{
    const auto records = static_cast<std::size_t>(state.range(0));
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "tovik-bench-load.log";
    tovik::tracegen::WriteRealisticTraceLog(path, records);
    // A negative value means not measured yet; the first load replaces it and later loads leave it
    // alone unless it came out below zero.
    double residentPerRecord = -1;
    double heapPerRecord = -1;
    for (auto _ : state) {
        const long residentBefore = ResidentBytes();
        // Counts bytes in allocated blocks, while the resident figure counts whole pages in
        // memory, including heap space that is free. The two therefore differ for the same load.
        const std::size_t heapBefore = mallinfo2().uordblks;
        // Held by pointer so that it can be destroyed while the timer is paused; a plain local
        // would be destroyed at the end of the loop body, with the timer running.
        auto buffer = std::make_unique<tovik::trace::CTraceBuffer>();
        if (!buffer->LoadLogFile(path.string()))
            state.SkipWithError("LoadLogFile failed");
        if (residentPerRecord < 0) {
            residentPerRecord = static_cast<double>(ResidentBytes() - residentBefore) / static_cast<double>(records);
            heapPerRecord = static_cast<double>(mallinfo2().uordblks - heapBefore) / static_cast<double>(records);
        }
        benchmark::DoNotOptimize(buffer->GetRecordCount());
        state.PauseTiming();
        buffer.reset();  // freeing is not part of the load
        state.ResumeTiming();
    }
    state.counters["resident_bytes_per_record"] = residentPerRecord;
    state.counters["heap_bytes_per_record"] = heapPerRecord;
    // Needs the file, so it comes before the removal below.
    state.counters["file_bytes_per_record"] =
        static_cast<double>(std::filesystem::file_size(path)) / static_cast<double>(records);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * records));
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadLogFile)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The load as a log window runs it: with a progress callback that the window thread reads.
void BM_LoadLogFileWithProgress(benchmark::State& state)
{
    const auto records = static_cast<std::size_t>(state.range(0));
    // A name of its own keeps this log apart from the one BM_LoadLogFile writes and removes.
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "tovik-bench-load-progress.log";
    tovik::tracegen::WriteRealisticTraceLog(path, records);
    // Nothing reads the value here; the atomic store stands for what a window's callback would
    // cost on each report.
    std::atomic<std::uint64_t> done{0};
    std::int64_t reports = 0;
    const tovik::platform::ProgressCallback progress = [&](std::uint64_t bytes, std::uint64_t) {
        done = bytes;
        ++reports;
        return true;
    };
    for (auto _ : state) {
        auto buffer = std::make_unique<tovik::trace::CTraceBuffer>();
        if (buffer->LoadLogFile(path.string(), progress) != tovik::trace::LoadResult::Loaded)
            state.SkipWithError("LoadLogFile failed");
        benchmark::DoNotOptimize(buffer->GetRecordCount());
        state.PauseTiming();
        // Freed with the timer stopped, as in BM_LoadLogFile, so that the two times can be
        // compared.
        buffer.reset();
        state.ResumeTiming();
    }
    // The count runs on over all loads, hence the division: 300 reports in 3 iterations give 100
    // per load.
    state.counters["reports_per_load"] = static_cast<double>(reports) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * records));
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadLogFileWithProgress)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
