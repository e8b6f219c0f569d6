// The trace window with real widgets (offscreen): the time from opening a log of 1 000 000 records
// to the list's first paint, and a live trace with the simulated driver at full speed through the
// window: records per second and the window thread's longest stall while rows are added. The stall
// is the longest gap between two runs of a 1 ms timer on the window thread; on a loaded machine it
// includes the time the thread was not scheduled, so the longest busy spell of the event loop in
// thread CPU time (from waking to going back to sleep) is reported beside it.

#include "bench/QuietAdapterUi.h"
#include "connection/AdapterDocumentUi.h"
#include "connection/CTovikMonDoc.h"
#include "docview/DocTemplate.h"
#include "driver/FennTavDriver.h"
#include "platform/MessageHooks.h"
#include "platform/Registry.h"
#include "tools/RealisticTrace.h"
#include "views/CTovikMonListView.h"
#include "views/CTraceChildFrame.h"

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMdiArea>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <ctime>
#include <unistd.h>

namespace {

using namespace tovik;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kLogRecords = 1000000;

using bench::QuietUi;

// The main frame's MDI area, making trace windows for the templates.
class BenchFrames : public docview::FrameFactory {
public:
    BenchFrames()
    {
        area.resize(1000, 740);
        area.show();
    }
    docview::Frame* CreateFrame(docview::Document& document) override
    {
        auto* frame = views::CTraceChildFrame::Create(document);
        area.addSubWindow(frame);
        last = frame;
        return frame;
    }
    void ShowMessage(std::string_view) override {}
    void AddToRecentFileList(const std::string&) override {}

    QMdiArea area;
    views::CTraceChildFrame* last = nullptr;
};

void DeleteLaterNow()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// Notes when the widget has been painted.
class PaintWatch : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted = true;
        return false;
    }
    bool painted = false;
};

double ThreadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

std::filesystem::path BenchDirectory()
{
    static const std::filesystem::path directory = [] {
        auto path = std::filesystem::temp_directory_path() / ("tovik-windowbench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return directory;
}

void BM_MillionRecordLogToFirstPaint(benchmark::State& state)
{
    const auto log = BenchDirectory() / "million.log";
    if (!std::filesystem::exists(log))
        tracegen::WriteRealisticTraceLog(log, kLogRecords);
    QuietUi ui;
    double loadSeconds = 0;
    double windowSeconds = 0;
    for (auto _ : state) {
        BenchFrames frames;
        docview::DocTemplate logTemplate(134, "\nLog\nLog\n\n.log\nLog.Document\nLog Document", nullptr, frames);
        const auto start = Clock::now();
        connection::CTovikMonDoc document(ui);
        if (!document.GetTraceBuffer()->LoadLogFile(log.string())) {
            state.SkipWithError("the log did not load");
            return;
        }
        const auto loaded = Clock::now();
        auto* frame = static_cast<views::CTraceChildFrame*>(frames.CreateFrame(document));
        PaintWatch watch;
        frame->ListView()->viewport()->installEventFilter(&watch);
        logTemplate.InitialUpdateFrame(*frame, document);
        while (!watch.painted)
            QCoreApplication::processEvents();
        const auto painted = Clock::now();
        loadSeconds += std::chrono::duration<double>(loaded - start).count();
        windowSeconds += std::chrono::duration<double>(painted - loaded).count();
        if (frame->ListView()->Model().rowCount() != static_cast<int>(kLogRecords))
            state.SkipWithError("not every record has its row");
        state.PauseTiming();
        frame->ListView()->viewport()->removeEventFilter(&watch);
        frame->close();
        DeleteLaterNow();
        state.ResumeTiming();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["load_ms"] = loadSeconds * 1000 / iterations;
    state.counters["window_to_paint_ms"] = windowSeconds * 1000 / iterations;
}
BENCHMARK(BM_MillionRecordLogToFirstPaint)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_LiveTraceThroughTheWindow(benchmark::State& state)
{
    const platform::ScopedMessageHooks hooks(platform::MessageHooks{
        [](std::string_view) {}, [](std::string_view) { return false; }, [](unsigned, unsigned) {}});
    driver::DriverConfig config = driver::DefaultDriverConfig();
    config.speedPercent = 0;
    config.scenario = driver::ScenarioKind::Calls;
    driver::InstalledDriver installed = driver::InstallFennTavDriver(std::move(config));
    QuietUi ui;
    BenchFrames frames;
    docview::DocTemplate adapterTemplate(
        129, "\nTovikM\nTovikM\n\n.log\nTovikMon.Document\nTovikM Document",
        [&ui] {
            auto document = std::make_unique<connection::CTovikMonDoc>(ui);
            document->SetCaptureDirectory(BenchDirectory());
            return document;
        },
        frames);
    auto* document =
        dynamic_cast<connection::CTovikMonDoc*>(adapterTemplate.OpenDocumentFile("Fenn Tarnwell PCI ISDN Adapter"));
    if (!document) {
        state.SkipWithError("the adapter did not open");
        return;
    }
    document->OnDChannelTrace();
    if (!document->GetTraceBuffer()->IsReaderRunning()) {
        state.SkipWithError("the trace did not start");
        adapterTemplate.CloseAllDocuments();
        return;
    }
    const views::CTovikMonListView& list = *frames.last->ListView();
    const auto duration = std::chrono::milliseconds(state.range(0));

    const trace::CaptureReader& reader = document->GetTraceBuffer()->GetReader();
    const std::uint64_t pausesBefore = reader.GetIdlePassCount();
    const std::uint64_t lockedBefore = reader.GetLockedPassCount();
    double longestStallMs = 0;
    double longestBusyMs = 0;
    std::int64_t records = 0;
    double seconds = 0;
    for (auto _ : state) {
        const int before = document->GetTraceBuffer()->GetRecordCount();
        QEventLoop loop;
        QTimer tick;
        tick.setTimerType(Qt::PreciseTimer);
        auto last = Clock::now();
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            longestStallMs = std::max(longestStallMs, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
        });
        tick.start(1);
        // The event loop's busy spells, in the window thread's own CPU time.
        double awakeAt = 0;
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        const auto awake = QObject::connect(dispatcher, &QAbstractEventDispatcher::awake, [&] { awakeAt = ThreadCpuMs(); });
        const auto asleep = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, [&] {
            if (awakeAt > 0)
                longestBusyMs = std::max(longestBusyMs, ThreadCpuMs() - awakeAt);
        });
        QTimer::singleShot(duration, &loop, &QEventLoop::quit);
        const auto start = Clock::now();
        last = start;
        loop.exec();
        QObject::disconnect(awake);
        QObject::disconnect(asleep);
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        records += document->GetTraceBuffer()->GetRecordCount() - before;
    }
    state.counters["records/s"] = static_cast<double>(records) / seconds;
    state.counters["longest_stall_ms"] = longestStallMs;
    state.counters["longest_busy_cpu_ms"] = longestBusyMs;
    state.counters["rows"] = list.Model().rowCount();
    // The reader's 250 ms pauses for want of a complete record, and its reads that met the writer's
    // lock: what bounds the rate when the window keeps up.
    state.counters["reader_pauses"] = static_cast<double>(reader.GetIdlePassCount() - pausesBefore);
    state.counters["locked_reads"] = static_cast<double>(reader.GetLockedPassCount() - lockedBefore);
    adapterTemplate.CloseAllDocuments();
    DeleteLaterNow();
}
BENCHMARK(BM_LiveTraceThroughTheWindow)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(BenchDirectory(), ignored);
    return 0;
}
