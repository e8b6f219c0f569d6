// Export of a trace log of 1 000 000 D-channel frames to a pcap capture, import of that capture
// back to a trace log, and, for scale, tshark reading the same capture (tshark -r, output thrown
// away). Each of ours reports how many times faster than tshark it is (x_tshark; the target is
// at least 10). tshark runs once, as the first benchmark; without tshark the ratio is absent.
#include "interop/PcapExport.h"
#include "interop/PcapImport.h"
#include "platform/ByteOrder.h"
#include "tools/RealisticTrace.h"
#include "tracefile/TraceFormat.h"
#include "tracefile/TraceLogHeader.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFrames = 1000000;

// The generator's traffic with its ASCII lines left out, so that every record is a frame.
std::vector<std::uint8_t> BuildFrameLog()
{
    // A fixed creation time, so the header does not depend on when the benchmark runs.
    std::tm created{};
    created.tm_mday = 18;
    created.tm_mon = 11;
    created.tm_year = 126;
    created.tm_hour = 9;
    const tovik::tracefile::FileHeader header = tovik::tracefile::BuildFileHeader(created);
    std::vector<std::uint8_t> log(header.begin(), header.end());
    // 48 bytes a record is only an estimate to save reallocations; a longer log still grows as
    // needed.
    log.reserve(header.size() + kFrames * 48);
    tovik::tracegen::RealisticTrace trace;
    std::uint16_t sequence = 1;
    // Counts appended frames, not generated events: skipped events and failed appends leave it
    // unchanged, so the loop ends with exactly kFrames records.
    for (std::size_t frames = 0; frames < kFrames;) {
        const std::vector<std::uint8_t> event = trace.NextEvent();
        if (tovik::ReadLe32(event.data() + tovik::tracefile::kEventOffMessageType) != tovik::tracefile::kEventDChannel)
            continue;
        // Starts at the header's hour and moves on one second every four frames: frames 0 to 3 get
        // 32400, frame 4 gets 32401.
        const auto secondOfDay = static_cast<std::uint32_t>(9 * 3600 + frames / 4);
        // The sequence number advances even when the append fails, and wraps to 0 after 65535.
        if (tovik::tracegen::AppendEventRecord(log, event, sequence++, secondOfDay))
            ++frames;
    }
    return log;
}

class BenchFiles {
public:
    BenchFiles() : m_dir(fs::temp_directory_path() / ("tovik-interopbench-" + std::to_string(::getpid())))
    {
        fs::create_directories(m_dir);
        const std::vector<std::uint8_t> log = BuildFrameLog();
        std::ofstream out(TraceLog(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(log.data()), static_cast<std::streamsize>(log.size()));
        // Closed before the export, which opens the log by name and must find all buffered bytes
        // written.
        out.close();
        m_ready = tovik::interop::ExportTraceLogToPcap(TraceLog(), Capture()).ok;
    }
    ~BenchFiles()
    {
        std::error_code ignored;
        // The error_code overload reports a failed removal without throwing, which in a destructor
        // would end the program.
        fs::remove_all(m_dir, ignored);
    }
    BenchFiles(const BenchFiles&) = delete;
    BenchFiles& operator=(const BenchFiles&) = delete;

    bool Ready() const { return m_ready; }
    std::string TraceLog() const { return (m_dir / "frames.log").string(); }
    std::string Capture() const { return (m_dir / "frames.pcap").string(); }
    // Kept apart from Capture(), so the export benchmark does not overwrite the input of the
    // tshark and import runs.
    std::string ExportedCapture() const { return (m_dir / "exported.pcap").string(); }
    std::string ImportedLog() const { return (m_dir / "imported.log").string(); }

private:
    fs::path m_dir;
    bool m_ready = false;
};

// Builds the log and capture on the first call and removes them at program exit. The benchmarks
// first call it outside their timed sections, so the building is not measured.
const BenchFiles& Files()
{
    static const BenchFiles files;
    return files;
}

double g_tsharkSeconds = 0;  // set by the tshark benchmark, which runs first

// Takes the total time of all iterations and compares the average with tshark: 1.2 s over 3
// iterations is 0.4 s each, so a tshark time of 4 s gives a ratio of 10.
void ReportRatio(benchmark::State& state, double seconds, std::int64_t iterations)
{
    state.SetItemsProcessed(iterations * static_cast<std::int64_t>(kFrames));
    if (g_tsharkSeconds > 0 && seconds > 0)
        state.counters["x_tshark"] = g_tsharkSeconds / (seconds / static_cast<double>(iterations));
}

// Runs work once per iteration and times it by hand, so a benchmark using this must be registered
// with UseManualTime. work returns false to fail the run, which then ends without a ratio.
template <typename Work>
void TimeRuns(benchmark::State& state, Work work)
{
    if (!Files().Ready()) {
        state.SkipWithError("the benchmark capture could not be made");
        return;
    }
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        if (!work()) {
            state.SkipWithError("the run failed");
            return;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    ReportRatio(state, total, state.iterations());
}

void BM_TsharkReadsCapture(benchmark::State& state)
{
    // Returning here leaves g_tsharkSeconds at 0, which makes ReportRatio omit the ratio for the
    // later benchmarks.
    if (std::system("command -v tshark >/dev/null 2>&1") != 0) {
        state.SkipWithError("tshark is not installed");
        return;
    }
    // -n turns off name resolution, so lookups do not add to the time; the quotes keep a temporary
    // path with spaces in one piece.
    const std::string command = "tshark -n -r '" + Files().Capture() + "' >/dev/null 2>&1";
    // Timed again inside the lambda because TimeRuns keeps its own total to itself.
    double total = 0;
    TimeRuns(state, [&] {
        const auto start = std::chrono::steady_clock::now();
        const bool ok = std::system(command.c_str()) == 0;
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        return ok;
    });
    // In a successful run TimeRuns has already called ReportRatio with this still at 0, so
    // tshark's own ratio of 1 is set by hand below.
    g_tsharkSeconds = total / static_cast<double>(state.iterations());
    state.counters["x_tshark"] = 1;
}
// Benchmarks run in order of registration, so this must stay above the two that divide by its
// time.
BENCHMARK(BM_TsharkReadsCapture)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ExportToPcap(benchmark::State& state)
{
    TimeRuns(state, [] {
        const auto result = tovik::interop::ExportTraceLogToPcap(Files().TraceLog(), Files().ExportedCapture());
        // The count is checked too, so a run that loses frames fails instead of looking fast.
        return result.ok && result.summary.packets == kFrames;
    });
}
BENCHMARK(BM_ExportToPcap)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ImportFromPcap(benchmark::State& state)
{
    TimeRuns(state, [] {
        // Reads the capture made by BenchFiles, not the export benchmark's output, so it also
        // works when run on its own through a filter.
        const auto result = tovik::interop::ImportCaptureToLog(Files().Capture(), Files().ImportedLog(), {});
        return result.Complete() && result.records == kFrames;
    });
}
BENCHMARK(BM_ImportFromPcap)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
