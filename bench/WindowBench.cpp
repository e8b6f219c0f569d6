// The trace window with real widgets (offscreen): the time from opening a log of 1 000 000 records
// to the list's first paint, and a live trace with the simulated driver at full speed through the
// window: records per second and the window thread's longest stall while rows are added. The stall
// is the longest gap between two runs of a 1 ms timer on the window thread; on a loaded machine it
// includes the time the thread was not scheduled, so the longest busy spell of the event loop in
// thread CPU time (from waking to going back to sleep) is reported beside it.
//
// The filter: an expression typed into the bar of a window over the 1 000 000 records until the
// list has painted the rows that pass; the same proxy without a window; and the cost per row of
// live rows through the proxy, beside the list model alone. The document's analysis of the log,
// taken in the idle window's slices, and the first call=N once it is done.

#include "bench/QuietAdapterUi.h"
#include "connection/AdapterDocumentUi.h"
#include "connection/CTovikMonDoc.h"
#include "docview/DocTemplate.h"
#include "driver/FennTavDriver.h"
#include "platform/MessageHooks.h"
#include "platform/Registry.h"
#include "tools/RealisticTrace.h"
#include "views/CTovikMonListView.h"
#include "views/CallsWindow.h"
#include "views/ProblemsWindow.h"
#include "views/TableColumnFitter.h"
#include "views/CTraceChildFrame.h"
#include "views/TraceFilterBar.h"
#include "views/TraceFilterModel.h"

#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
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

const std::filesystem::path& MillionLog()
{
    static const std::filesystem::path log = [] {
        auto path = BenchDirectory() / "million.log";
        if (!std::filesystem::exists(path))
            tracegen::WriteRealisticTraceLog(path, kLogRecords);
        return path;
    }();
    return log;
}

void PressKey(QWidget& widget, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &press);
    QCoreApplication::sendEvent(&widget, &release);
}

// Runs the event loop until the widget has painted.
void UntilPainted(QWidget& widget)
{
    PaintWatch watch;
    widget.installEventFilter(&watch);
    widget.update();
    while (!watch.painted)
        QCoreApplication::processEvents();
    widget.removeEventFilter(&watch);
}

// A trace window over the 1 000 000-record log, opened and painted.
class MillionLogWindow {
public:
    // Null, and the benchmark skipped, when the log did not load.
    views::CTraceChildFrame* Open(benchmark::State& state)
    {
        if (!m_document.GetTraceBuffer()->LoadLogFile(MillionLog().string())) {
            state.SkipWithError("the log did not load");
            return nullptr;
        }
        auto* frame = static_cast<views::CTraceChildFrame*>(m_frames.CreateFrame(m_document));
        m_template.InitialUpdateFrame(*frame, m_document);
        UntilPainted(*frame->ListView()->viewport());
        return frame;
    }

private:
    QuietUi m_ui;
    BenchFrames m_frames;
    docview::DocTemplate m_template{134, "\nLog\nLog\n\n.log\nLog.Document\nLog Document", nullptr, m_frames};
    connection::CTovikMonDoc m_document{m_ui};
};

void BM_FilterMillionRowsInTheWindow(benchmark::State& state, const char* expression)
{
    MillionLogWindow window;
    views::CTraceChildFrame* frame = window.Open(state);
    if (!frame)
        return;
    QWidget& rows = *frame->ListView()->viewport();
    QLineEdit& edit = *frame->FilterBar()->Edit();
    int shown = 0;
    for (auto _ : state) {
        // Typed, Enter, and the rows that pass painted.
        edit.setText(QString::fromLatin1(expression));
        PressKey(edit, Qt::Key_Return);
        UntilPainted(rows);
        shown = frame->ListView()->Shown().rowCount();
        state.PauseTiming();
        PressKey(edit, Qt::Key_Escape);
        UntilPainted(rows);
        state.ResumeTiming();
    }
    state.counters["rows"] = frame->ListView()->Model().rowCount();
    state.counters["shown"] = shown;
    frame->close();
    DeleteLaterNow();
}
BENCHMARK_CAPTURE(BM_FilterMillionRowsInTheWindow, message, "msg=SETUP")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FilterMillionRowsInTheWindow, link_or_cause, "tei=64 and not (frame=RR or cause=16)")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_FilterMillionRowsInTheWindow, call, "call=3")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_FilterMillionRowsInTheWindow, word, "busy")->Unit(benchmark::kMillisecond)->UseRealTime();

// The first call=N of a window over the 1 000 000 records, from Enter to the paint, once the
// analysis the window makes while it is idle after the log has loaded is done; beside it how
// long that took from the first paint and the longest the window thread went without running a
// 1 ms timer meanwhile, in real time (one slice of the analysis, or the thread not scheduled on a
// busy machine) and in the thread's processor time.
void BM_FirstCallFilterAfterTheIdleAnalysis(benchmark::State& state)
{
    double idleMs = 0;
    double longestGapMs = 0;
    double longestGapCpuMs = 0;
    for (auto _ : state) {
        MillionLogWindow window;
        views::CTraceChildFrame* frame = window.Open(state);
        if (!frame)
            return;
        QWidget& rows = *frame->ListView()->viewport();
        const auto painted = Clock::now();
        auto lastTick = painted;
        double lastTickCpu = ThreadCpuMs();
        QTimer ticks;
        ticks.setInterval(1);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            const auto now = Clock::now();
            const double cpu = ThreadCpuMs();
            longestGapMs = std::max(longestGapMs, std::chrono::duration<double, std::milli>(now - lastTick).count());
            longestGapCpuMs = std::max(longestGapCpuMs, cpu - lastTickCpu);
            lastTick = now;
            lastTickCpu = cpu;
        });
        ticks.start();
        // The first slice waits a little after the paint.
        while (!frame->IsAnalysingWhileIdle() && !frame->HeldAnalysis())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        while (frame->IsAnalysingWhileIdle())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        ticks.stop();
        idleMs += std::chrono::duration<double, std::milli>(Clock::now() - painted).count();
        if (!frame->HeldAnalysis() || frame->HeldAnalysis()->Analysis().RecordCount() != static_cast<int>(kLogRecords))
            state.SkipWithError("the idle analysis did not take every record");

        QLineEdit& edit = *frame->FilterBar()->Edit();
        edit.setText(QStringLiteral("call=3"));
        const auto start = Clock::now();
        PressKey(edit, Qt::Key_Return);
        UntilPainted(rows);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        frame->close();
        DeleteLaterNow();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["idle_analysis_ms"] = idleMs / iterations;
    state.counters["longest_gap_ms"] = longestGapMs;
    state.counters["longest_gap_cpu_ms"] = longestGapCpuMs;
}
BENCHMARK(BM_FirstCallFilterAfterTheIdleAnalysis)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

const trace::CTraceBuffer& MillionBuffer()
{
    static const std::unique_ptr<trace::CTraceBuffer> buffer = [] {
        auto loaded = std::make_unique<trace::CTraceBuffer>();
        loaded->LoadLogFile(MillionLog().string());
        return loaded;
    }();
    return *buffer;
}

// The proxy alone over the list model of the 1 000 000 records, a new filter each time.
void BM_FilterModelMillionRows(benchmark::State& state, const char* expression)
{
    views::TraceListModel list([] { return &MillionBuffer(); });
    list.GrowTo(MillionBuffer().GetRecordCount());
    views::TraceFilterModel shown(list);
    for (auto _ : state) {
        shown.SetFilter(*analysis::TraceFilter::Compile(expression));
        state.PauseTiming();
        shown.SetFilter(analysis::TraceFilter());
        state.ResumeTiming();
    }
    state.counters["rows"] = list.rowCount();
}
BENCHMARK_CAPTURE(BM_FilterModelMillionRows, message, "msg=SETUP")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FilterModelMillionRows, call, "call=3")->Unit(benchmark::kMillisecond);

// The document's analysis of the 1 000 000 records taken as the idle trace window takes it, in
// slices of the window's budget: the time of all of them, how many, and the longest.
void BM_IdleAnalysisSlicesMillionRecords(benchmark::State& state)
{
    const trace::CTraceBuffer& buffer = MillionBuffer();
    double longestMs = 0;
    int slices = 0;
    for (auto _ : state) {
        views::SharedTraceAnalysis analysis;
        slices = 0;
        bool done = false;
        while (!done) {
            const auto start = Clock::now();
            done = analysis.FollowFor(buffer, views::CTraceChildFrame::kIdleAnalysisSlice);
            longestMs = std::max(longestMs, std::chrono::duration<double, std::milli>(Clock::now() - start).count());
            ++slices;
        }
    }
    state.counters["slices"] = slices;
    state.counters["longest_slice_ms"] = longestMs;
}
BENCHMARK(BM_IdleAnalysisSlicesMillionRecords)->Unit(benchmark::kMillisecond);

// The calls and problems windows opened over the analysis of the 1 000 000 records: the columns'
// first fit as the window is made, and the passes that measure the rest of the rows afterwards
// (each measuring rows for at most TableColumnFitter::kPassBudget, one per timer run): how long the longest
// took and how many there were.
template <typename Window>
void BM_AnalysisWindowFitsItsColumns(benchmark::State& state)
{
    const trace::CTraceBuffer& buffer = MillionBuffer();
    auto shared = std::make_shared<views::SharedTraceAnalysis>();
    shared->Follow(buffer);
    double longestPassMs = 0;
    double passesMs = 0;
    int passes = 0;
    int rows = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        Window window(shared, [&buffer] { return &buffer; });
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        window.resize(900, 500);
        window.show();
        rows = window.Model().rowCount();
        auto* fitter = window.template findChild<views::TableColumnFitter*>();
        passes = 0;
        while (fitter->IsFitPending()) {
            const auto passStart = Clock::now();
            fitter->FitPendingRows();
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - passStart).count();
            longestPassMs = std::max(longestPassMs, ms);
            passesMs += ms;
            ++passes;
        }
    }
    state.counters["rows"] = rows;
    state.counters["passes"] = passes;
    state.counters["longest_pass_ms"] = longestPassMs;
    state.counters["pass_ms"] = passesMs / std::max(1.0, static_cast<double>(passes) * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_AnalysisWindowFitsItsColumns<views::CallsWindow>)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_AnalysisWindowFitsItsColumns<views::ProblemsWindow>)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The first call=N of a proxy that has no analysis yet, which makes the analysis of the calls as
// it goes (a window's filter finds its analysis made while the window was idle).
void BM_FirstCallFilterMillionRows(benchmark::State& state)
{
    views::TraceListModel list([] { return &MillionBuffer(); });
    list.GrowTo(MillionBuffer().GetRecordCount());
    for (auto _ : state) {
        state.PauseTiming();
        auto shown = std::make_unique<views::TraceFilterModel>(list);
        state.ResumeTiming();
        shown->SetFilter(*analysis::TraceFilter::Compile("call=3"));
        state.PauseTiming();
        shown.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstCallFilterMillionRows)->Unit(benchmark::kMillisecond);

// Live rows: the list model grows by range(0) rows at a time (one flush of the window), with no
// proxy (-), a proxy without a filter (""), or a proxy with a filter; per row.
void BM_LiveRowsThroughTheFilter(benchmark::State& state, const char* expression)
{
    const trace::CTraceBuffer& buffer = MillionBuffer();
    const int batch = static_cast<int>(state.range(0));
    std::unique_ptr<views::TraceListModel> list;
    std::unique_ptr<views::TraceFilterModel> shown;
    auto fresh = [&] {
        shown.reset();
        list = std::make_unique<views::TraceListModel>([&buffer] { return &buffer; });
        if (std::string_view(expression) != "-") {
            shown = std::make_unique<views::TraceFilterModel>(*list);
            shown->SetFilter(*analysis::TraceFilter::Compile(expression));
        }
    };
    fresh();
    for (auto _ : state) {
        if (list->rowCount() + batch > buffer.GetRecordCount()) {
            state.PauseTiming();
            fresh();
            state.ResumeTiming();
        }
        list->GrowTo(list->rowCount() + batch);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * batch);
}
BENCHMARK_CAPTURE(BM_LiveRowsThroughTheFilter, list_alone, "-")->Arg(1)->Arg(100);
BENCHMARK_CAPTURE(BM_LiveRowsThroughTheFilter, no_filter, "")->Arg(1)->Arg(100);
BENCHMARK_CAPTURE(BM_LiveRowsThroughTheFilter, message, "msg=SETUP")->Arg(1)->Arg(100);
BENCHMARK_CAPTURE(BM_LiveRowsThroughTheFilter, call, "call=3")->Arg(1)->Arg(100);

// One paint of 40 rows of the real list view, all 13 columns showing: every cell's text comes from
// the record list's accessors. The rows are taken from the middle of a realistic log of 200 000
// records (frames with and without layer 3, ASCII records), the window sized to hold them.
void BM_ListViewPaint40Rows(benchmark::State& state)
{
    constexpr int kRows = 40;
    const auto log = BenchDirectory() / "paint.log";
    if (!std::filesystem::exists(log))
        tracegen::WriteRealisticTraceLog(log, 200000);
    QuietUi ui;
    BenchFrames frames;
    docview::DocTemplate logTemplate(134, "\nLog\nLog\n\n.log\nLog.Document\nLog Document", nullptr, frames);
    connection::CTovikMonDoc document(ui);
    if (!document.GetTraceBuffer()->LoadLogFile(log.string())) {
        state.SkipWithError("the log did not load");
        return;
    }
    auto* frame = static_cast<views::CTraceChildFrame*>(frames.CreateFrame(document));
    logTemplate.InitialUpdateFrame(*frame, document);
    views::CTovikMonListView* list = frame->ListView();
    int width = list->verticalHeader()->width() + 2 * list->frameWidth();
    for (int column = 0; column < list->Model().columnCount(); ++column)
        width += list->columnWidth(column);
    const int height = list->horizontalHeader()->height() + kRows * list->verticalHeader()->defaultSectionSize() +
                       2 * list->frameWidth();
    frames.area.resize(width + 200, height + 200);
    frame->showMaximized();
    QCoreApplication::processEvents();
    list->setFixedSize(width, height);
    QCoreApplication::processEvents();
    list->scrollTo(list->Model().index(100000, 0), QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    const int first = list->rowAt(0);
    const int last = list->rowAt(list->viewport()->height() - 1);
    if (last - first + 1 < kRows || list->columnAt(list->viewport()->width() - 1) != list->Model().columnCount() - 1)
        state.SkipWithError("the list does not show 40 rows of 13 columns");
    for (auto _ : state)
        list->viewport()->repaint();
    state.counters["rows"] = last - first + 1;
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kRows);
    frame->close();
    DeleteLaterNow();
}
BENCHMARK(BM_ListViewPaint40Rows)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_LiveTraceThroughTheWindow(benchmark::State& state, const char* filter)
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
    if (*filter) {
        QLineEdit& edit = *frames.last->FilterBar()->Edit();
        edit.setText(QString::fromLatin1(filter));
        PressKey(edit, Qt::Key_Return);
    }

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
    state.counters["shown"] = list.Shown().rowCount();
    // The reader's 250 ms pauses for want of a complete record, and its reads that met the writer's
    // lock: what bounds the rate when the window keeps up.
    state.counters["reader_pauses"] = static_cast<double>(reader.GetIdlePassCount() - pausesBefore);
    state.counters["locked_reads"] = static_cast<double>(reader.GetLockedPassCount() - lockedBefore);
    adapterTemplate.CloseAllDocuments();
    DeleteLaterNow();
}
BENCHMARK_CAPTURE(BM_LiveTraceThroughTheWindow, all_rows, "")
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_LiveTraceThroughTheWindow, filtered, "src=NT and not frame=RR")
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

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
