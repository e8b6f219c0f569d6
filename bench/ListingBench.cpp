// Throughput of the text and the extended listing over a realistic trace log of 1 000 000 records:
// records per second and output bytes per second, each listing on its own and both as the text
// export writes them. Output goes to real files in the temporary directory, so the extended
// listing pays for its unbuffered writing (one write per entry); the extended listing is also
// measured into a batched sink, which shows what the layout alone costs.
#include "tools/RealisticTrace.h"
#include "platform/MessageHooks.h"
#include "listing/ExtendedListing.h"
#include "listing/ListingFiles.h"
#include "listing/ListingSink.h"
#include "listing/TextListing.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using tovik::listing::FilePtr;

constexpr std::size_t kRecords = 1000000;

class BenchFiles {
public:
    BenchFiles() : m_dir(fs::temp_directory_path() / ("tovik-listbench-" + std::to_string(::getpid())))
    {
        fs::create_directories(m_dir);
        tovik::tracegen::WriteRealisticTraceLog(TraceLog(), kRecords);
    }
    ~BenchFiles()
    {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    BenchFiles(const BenchFiles&) = delete;
    BenchFiles& operator=(const BenchFiles&) = delete;

    std::string TraceLog() const { return (m_dir / "trace.log").string(); }
    std::string Listing() const { return (m_dir / "trace.txt").string(); }

private:
    fs::path m_dir;
};

const BenchFiles& Files()
{
    static const BenchFiles files;
    return files;
}

// A message box would stop a benchmark that went wrong; it goes to the report instead.
void FailOnMessage(benchmark::State& state)
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    tovik::platform::MessageHooks hooks;
    hooks.showMessage = [&state](std::string_view text) { state.SkipWithError(std::string(text).c_str()); };
    tovik::platform::InstallMessageHooks(std::move(hooks));
}

FilePtr OpenTraceLog()
{
    FilePtr file(std::fopen(Files().TraceLog().c_str(), "rb"));
    std::setvbuf(file.get(), nullptr, _IOFBF, 64 * 1024);
    return file;
}

std::uintmax_t FileSize(const std::string& path)
{
    std::error_code error;
    const std::uintmax_t size = fs::file_size(path, error);
    return error ? 0 : size;
}

void Report(benchmark::State& state, std::uintmax_t bytesPerRun)
{
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kRecords));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytesPerRun));
    state.counters["output_bytes"] = static_cast<double>(bytesPerRun);
}

void BM_TextListing(benchmark::State& state)
{
    FailOnMessage(state);
    Files();
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        FilePtr input = OpenTraceLog();
        FilePtr output(std::fopen(Files().Listing().c_str(), "wb"));
        tovik::listing::ListingSink sink(output.get(), tovik::listing::LineEnding::CarriageReturnLineFeed,
                                           tovik::listing::SinkMode::Batched);
        if (!tovik::listing::WriteTextListing(input.get(), sink) || !sink.Flush())
            state.SkipWithError("text listing failed");
        bytes = sink.BytesWritten();
    }
    Report(state, bytes);
}
BENCHMARK(BM_TextListing)->Unit(benchmark::kMillisecond)->Iterations(3);

// The file of the export: unbuffered, one write per entry.
void BM_ExtendedListing(benchmark::State& state)
{
    FailOnMessage(state);
    Files();
    for (auto _ : state) {
        FilePtr input = OpenTraceLog();
        if (tovik::listing::ExportExtendedListing(input.get(), Files().Listing()) !=
            tovik::listing::ExtendedOutcome::Complete)
            state.SkipWithError("extended listing failed");
    }
    Report(state, FileSize(tovik::listing::ExtendedListingPath(Files().Listing())));
}
BENCHMARK(BM_ExtendedListing)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same entries into a batched sink: the layout without the per-entry writes.
void BM_ExtendedListingBatched(benchmark::State& state)
{
    FailOnMessage(state);
    Files();
    const std::string path = tovik::listing::ExtendedListingPath(Files().Listing());
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        FilePtr input = OpenTraceLog();
        FilePtr output(std::fopen(path.c_str(), "wb"));
        tovik::listing::ListingSink sink(output.get(), tovik::listing::LineEnding::CarriageReturnLineFeed,
                                           tovik::listing::SinkMode::Batched);
        if (tovik::listing::WriteExtendedListing(input.get(), sink) != tovik::listing::ExtendedOutcome::Complete ||
            !sink.Flush())
            state.SkipWithError("extended listing failed");
        bytes = sink.BytesWritten();
    }
    Report(state, bytes);
}
BENCHMARK(BM_ExtendedListingBatched)->Unit(benchmark::kMillisecond)->Iterations(3);

// Both listings as the text export writes them (the trace log is kept).
void BM_ExportTextListing(benchmark::State& state)
{
    FailOnMessage(state);
    Files();
    for (auto _ : state) {
        if (!tovik::listing::ExportTextListing(Files().TraceLog(), Files().Listing()))
            state.SkipWithError("text export failed");
    }
    Report(state, FileSize(Files().Listing()) + FileSize(tovik::listing::ExtendedListingPath(Files().Listing())));
}
BENCHMARK(BM_ExportTextListing)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
