// Records built and decoded per second, and loading a trace log of 1 000 000 records (wall time and
// resident bytes per record), on the generator's realistic mix.
#include "bench/RealisticTrace.h"
#include "trace/CTraceBuffer.h"
#include "trace/FrameDecode.h"
#include "trace/RecordFactory.h"
#include "tracefile/RecordReader.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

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

void BM_BuildAndDecodeRecords(benchmark::State& state)
{
    const Bytes log = tovik::tracegen::BuildRealisticTraceLog(100000);
    const auto records = SplitRecords(log);
    std::size_t i = 0;
    for (auto _ : state) {
        auto record = tovik::BuildTraceRecord(records[i], tovik::kDefaultOptionMask);
        benchmark::DoNotOptimize(record.get());
        if (++i == records.size())
            i = 0;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_BuildAndDecodeRecords);

void BM_DecodeFrameOnly(benchmark::State& state)
{
    const Bytes log = tovik::tracegen::BuildRealisticTraceLog(100000);
    std::vector<tovik::tracefile::RecordView> frames;
    for (const auto& record : SplitRecords(log))
        if (record.Type() == tovik::tracefile::kRecordDChannel)
            frames.push_back(record);
    tovik::FrameDecode decode;
    std::size_t i = 0;
    for (auto _ : state) {
        decode.Clear();
        tovik::DecodeLapdFrame({frames[i].Data(), frames[i].DataLength()}, frames[i].Direction(),
                               tovik::kDefaultOptionMask, decode);
        benchmark::DoNotOptimize(decode.text.data());
        if (++i == frames.size())
            i = 0;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_DecodeFrameOnly);

long ResidentBytes()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE);
}

void BM_LoadLogFile(benchmark::State& state)
{
    const auto records = static_cast<std::size_t>(state.range(0));
    const std::filesystem::path path = std::filesystem::temp_directory_path() / "tovik-bench-load.log";
    tovik::tracegen::WriteRealisticTraceLog(path, records);
    double bytesPerRecord = 0;
    for (auto _ : state) {
        const long before = ResidentBytes();
        tovik::CTraceBuffer buffer;
        if (!buffer.LoadLogFile(path.string()))
            state.SkipWithError("LoadLogFile failed");
        bytesPerRecord = static_cast<double>(ResidentBytes() - before) / static_cast<double>(records);
        benchmark::DoNotOptimize(buffer.GetRecordCount());
        state.PauseTiming();
        buffer.RemoveAllRecords();  // freeing is not part of the load
        state.ResumeTiming();
    }
    state.counters["resident_bytes_per_record"] = bytesPerRecord;
    state.counters["file_bytes_per_record"] =
        static_cast<double>(std::filesystem::file_size(path)) / static_cast<double>(records);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * records));
    std::filesystem::remove(path);
}
BENCHMARK(BM_LoadLogFile)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
