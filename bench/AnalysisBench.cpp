// Calls, problems and filters over a trace of 1 000 000 records of the generator's realistic mix:
// the whole analysis of a loaded log, one filter over every row, and the cost of one record added
// to a live analysis.
#include "analysis/TraceAnalysis.h"
#include "analysis/TraceFilter.h"
#include "tools/RealisticTrace.h"
#include "trace/CTraceBuffer.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr std::size_t kRecords = 1000000;

const tovik::trace::CTraceBuffer& Trace()
{
    static const std::unique_ptr<tovik::trace::CTraceBuffer> buffer = [] {
        const auto path =
            std::filesystem::temp_directory_path() / ("tovik-analysis-bench-" + std::to_string(::getpid()) + ".log");
        tovik::tracegen::WriteRealisticTraceLog(path, kRecords);
        auto loaded = std::make_unique<tovik::trace::CTraceBuffer>();
        loaded->LoadLogFile(path.string());
        std::filesystem::remove(path);
        return loaded;
    }();
    return *buffer;
}

void BM_AnalyseMillionRecords(benchmark::State& state)
{
    const tovik::trace::CTraceBuffer& buffer = Trace();
    std::size_t calls = 0;
    std::size_t problems = 0;
    for (auto _ : state) {
        tovik::analysis::TraceAnalysis analysis;
        analysis.Follow(buffer);
        calls = analysis.Calls().size();
        problems = analysis.Problems().size();
        benchmark::DoNotOptimize(calls);
    }
    state.counters["records"] = static_cast<double>(buffer.GetRecordCount());
    state.counters["calls"] = static_cast<double>(calls);
    state.counters["problems"] = static_cast<double>(problems);
}
BENCHMARK(BM_AnalyseMillionRecords)->Unit(benchmark::kMillisecond);

// Filters over every row, with the analysis already made (as a trace window has it).
void BM_FilterMillionRows(benchmark::State& state, const char* expression)
{
    const tovik::trace::CTraceBuffer& buffer = Trace();
    tovik::analysis::TraceAnalysis analysis;
    analysis.Follow(buffer);
    const auto filter = tovik::analysis::TraceFilter::Compile(expression);
    int rows = 0;
    for (auto _ : state) {
        rows = 0;
        const int count = buffer.GetRecordCount();
        for (int i = 0; i < count; ++i)
            rows += filter->Matches(*buffer.RecordAt(i), i, &analysis) ? 1 : 0;
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(buffer.GetRecordCount());
    state.counters["selected"] = rows;
}
BENCHMARK_CAPTURE(BM_FilterMillionRows, message, "msg=SETUP")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterMillionRows, call_reference_and_side, "crv=D00001 and src=NT")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterMillionRows, link_or_cause, "tei=64 and not (frame=RR or cause=16)")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterMillionRows, call, "call=3")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterMillionRows, word, "busy")->Unit(benchmark::kMillisecond);

// One record added to a live analysis (the records of the loaded trace, again and again).
void BM_LiveRecord(benchmark::State& state)
{
    const tovik::trace::CTraceBuffer& buffer = Trace();
    tovik::analysis::TraceAnalysis analysis;
    const int count = buffer.GetRecordCount();
    int i = 0;
    for (auto _ : state) {
        analysis.Add(*buffer.RecordAt(i));
        if (++i == count)
            i = 0;
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_LiveRecord);

}  // namespace

BENCHMARK_MAIN();
