// The calls and problems windows over the troubled sample, fed record by record as a live trace
// grows, with their models under QAbstractItemModelTester.

#include "views/CallsWindow.h"
#include "views/ProblemsWindow.h"
#include "views/TableColumnFitter.h"
#include "views/TraceListModel.h"

#include "tests/views/ViewsTestSupport.h"

#include "tests/support/TempDir.h"
#include "trace/CTraceBuffer.h"
#include "tracefile/RecordReader.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QImage>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace tovik::views {
namespace {

const std::vector<analysis::ConfiguredTerminal> kTerminals = {{"4085551234", "40855512340101"},
                                                              {"4085551235", "40855512350101"}};

// The records of the shipped troubled sample, as a live trace hands them over.
std::vector<std::vector<std::uint8_t>> SampleRecords()
{
    // Without the variable, the sample is looked for below the current directory. A file that
    // cannot be opened gives an empty list, which SetUp then turns into a failure.
    const char* source = std::getenv("TOVIK_SOURCE_DIR");
    std::vector<std::vector<std::uint8_t>> records;
    std::FILE* file = std::fopen((std::string(source ? source : ".") + "/res/troubled-trace.log").c_str(), "rb");
    if (!file)
        return records;
    tracefile::TraceLogReader reader(file, tracefile::ReaderKind::LogLoader);
    if (reader.ReadFileHeader()) {
        // Ends at a failed record as well as at the end of the log, so a damaged sample gives a
        // shorter list instead of an error here.
        while (reader.ReadRecord() == tracefile::TraceLogReader::Next::Record) {
            const tracefile::RecordView record = reader.Current();
            // Each record is copied out, since Current moves on with the next read and the list
            // outlives the reader.
            records.emplace_back(record.Bytes(), record.Bytes() + record.TotalLength());
        }
    }
    std::fclose(file);
    return records;
}

// Keeps the sample records apart from the trace buffer, which starts empty for every test. A test
// moves records over with Append, one at a time to imitate a live trace, and the windows get the
// buffer through a callback. As members, both outlive the windows made in the test bodies.
class AnalysisWindows : public testing::Test {
protected:
    void SetUp() override
    {
        m_records = SampleRecords();
        ASSERT_GT(m_records.size(), 150u);
    }

    // Adds one sample record at the end of the buffer. The same index may be given again: the
    // buffer then holds the record once more as a new one, which the sharing test uses to make a
    // long trace.
    void Append(std::size_t index)
    {
        const auto& record = m_records[index];
        m_buffer.AppendRecord(tracefile::RecordView(record.data(), static_cast<std::uint32_t>(record.size())));
    }

    QString Cell(const QAbstractItemModel& model, int row, int column) const
    {
        return model.data(model.index(row, column)).toString();
    }

    std::vector<std::vector<std::uint8_t>> m_records;
    trace::CTraceBuffer m_buffer;
};

TEST_F(AnalysisWindows, CallsWindowFollowsALiveTrace)
{
    CallsWindow window(std::make_shared<SharedTraceAnalysis>(kTerminals), [this] { return &m_buffer; });
    // Attached while the model is still empty, so that the insertions and changes to come are
    // checked; the fatal mode ends the run at the first broken model rule.
    QAbstractItemModelTester tester(window.Table()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy inserted(window.Table()->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(window.Table()->model(), &QAbstractItemModel::dataChanged);
    std::string firstLadder;
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        Append(i);
        window.Refresh();
        ASSERT_EQ(window.Model().rowCount(), static_cast<int>(window.Model().Analysis().Calls().size()));
        // Call 1 chosen as soon as it shows: its ladder grows with the call.
        if (window.Model().rowCount() == 1 && window.SelectedCall() == 0) {
            // Calls are numbered from 1 and SelectedCall gives 0 while none is chosen, so this
            // runs when the first call appears and not again. The picture is kept to compare with
            // the later one.
            window.SelectCall(1);
            firstLadder = window.LadderPicture();
        }
    }
    ASSERT_NE(firstLadder.find(">SETUP</text>"), std::string::npos);
    // The early ladder must lack this message; otherwise finding it at the end would not show that
    // the picture was redrawn.
    EXPECT_EQ(firstLadder.find(">RELEASE COMPLETE</text>"), std::string::npos);
    EXPECT_NE(window.LadderPicture().find(">RELEASE COMPLETE</text>"), std::string::npos)
        << "the chosen call's ladder was drawn again as its messages came";
    const QAbstractItemModel& model = window.Model();
    ASSERT_EQ(model.rowCount(), 5);
    EXPECT_EQ(inserted.count(), 5) << "one new row as each call appears";
    EXPECT_GT(changed.count(), 5) << "open calls' rows are refreshed as their messages come";
    EXPECT_EQ(Cell(model, 0, 10), "rejected");
    EXPECT_EQ(Cell(model, 0, 11), "(17) USER BUSY");
    EXPECT_EQ(Cell(model, 1, 10), "abandoned");
    EXPECT_EQ(Cell(model, 1, 11), "(19) NO ANSWER FROM USER");
    EXPECT_EQ(Cell(model, 2, 6), "UNRESTRICTED DIGITAL 64K");
    EXPECT_EQ(Cell(model, 3, 3), "4085551234");
    EXPECT_EQ(Cell(model, 3, 9), "20.00");
    EXPECT_EQ(model.headerData(11, Qt::Horizontal).toString(), "Cause");
}

TEST_F(AnalysisWindows, ChoosingACallDrawsItsLadderAndNamesItsRecords)
{
    // The buffer is full before the window exists and no Refresh is called, so the window has to
    // take the waiting records itself before call 4 can be chosen.
    for (std::size_t i = 0; i < m_records.size(); ++i)
        Append(i);
    CallsWindow window(std::make_shared<SharedTraceAnalysis>(kTerminals), [this] { return &m_buffer; });
    window.resize(900, 760);
    window.show();
    QSignalSpy chosen(&window, &CallsWindow::callChosen);
    window.SelectCall(4);
    ASSERT_EQ(window.SelectedCall(), 4);
    ASSERT_EQ(chosen.count(), 1);
    const QList<int> records = chosen.at(0).at(1).value<QList<int>>();
    // Call numbers start at 1 and the vector at 0, so call 4 is element 3.
    const auto& expected = window.Model().Analysis().Calls()[3].records;
    EXPECT_EQ(std::vector<int>(records.begin(), records.end()), expected);
    const std::string picture = window.LadderPicture();
    EXPECT_NE(picture.find(">CONNECT ACKNOWLEDGE</text>"), std::string::npos);
    EXPECT_EQ(picture.find(">RR</text>"), std::string::npos);
    // Each arrow names its record as the trace list's Seq # column does, not by its index.
    for (const int record : expected) {
        const QString seq = SequenceText(m_buffer, record);
        EXPECT_EQ(seq, ListCellText(m_buffer, record, 0));
        EXPECT_NE(seq.toInt(), record) << "the fixture tells a sequence number from an index";
        EXPECT_NE(picture.find(">#" + seq.toStdString() + "</text>"), std::string::npos) << record;
    }

    test::TempDir dir;
    const QString png = QString::fromStdString(dir.File("ladder.png").string());
    ASSERT_TRUE(window.SaveLadderPng(png));
    const QImage image(png);
    EXPECT_GT(image.width(), 600);
    EXPECT_GT(image.height(), 400);
    ASSERT_TRUE(window.SaveLadderSvg(QString::fromStdString(dir.File("ladder.svg").string())));
    EXPECT_EQ(test::ReadFileText(dir.File("ladder.svg")), picture);
    test::SaveScreenshot(window, "calls-window.png");
}

TEST_F(AnalysisWindows, ProblemsWindowFollowsAndDoubleClickChoosesTheRecord)
{
    ProblemsWindow window(std::make_shared<SharedTraceAnalysis>(), [this] { return &m_buffer; });
    QAbstractItemModelTester tester(window.Table()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    window.resize(760, 380);
    window.show();
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        Append(i);
        window.Refresh();
    }
    const QAbstractItemModel& model = window.Model();
    ASSERT_EQ(model.rowCount(), 11);
    EXPECT_EQ(Cell(model, 7, 2), "warning");
    EXPECT_TRUE(Cell(model, 7, 3).contains("again")) << Cell(model, 7, 3).toStdString();
    EXPECT_EQ(Cell(model, 10, 2), "error");
    // The first column names each problem's record as the trace list's Seq # column does.
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Seq #");
    for (int row = 0; row < model.rowCount(); ++row)
        EXPECT_EQ(Cell(model, row, 0), ListCellText(m_buffer, window.Model().RecordOfRow(row), 0)) << row;

    QSignalSpy chosen(&window, &ProblemsWindow::recordChosen);
    QTableView* table = window.Table();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect cell = table->visualRect(model.index(7, 3));
    // A plain click comes first, as it does for a user. One signal after both shows that the plain
    // click does not choose the record by itself.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(chosen.at(0).at(0).toInt(), window.Model().RecordOfRow(7));
    test::SaveScreenshot(window, "problems-window.png");
}

// Fed as a live trace feeds them, both windows' columns widen for the longer texts of later rows
// and of calls that changed (the second call's cause is longer than the first's), the rows that
// came measured together on a short timer; a column the user narrowed stays as it is.
TEST_F(AnalysisWindows, TheColumnsFitTheTextsOfLaterRows)
{
    auto shared = std::make_shared<SharedTraceAnalysis>(kTerminals);
    auto source = [this] { return &m_buffer; };
    CallsWindow calls(shared, source);
    ProblemsWindow problems(shared, source);
    calls.resize(900, 500);
    problems.resize(760, 380);
    calls.show();
    problems.show();
    // Finds the window's fitter among its child objects. It gives null when there is none, which
    // the ASSERT below rules out before the fitter is used.
    auto fitter = [](const AnalysisWindow& window) { return window.findChild<TableColumnFitter*>(); };
    ASSERT_TRUE(fitter(calls) && fitter(problems));
    QHeaderView& problemHeader = *problems.Table()->horizontalHeader();
    // 0 means not yet narrowed, so the column is narrowed once, when at least three problem rows
    // are there. Later rows would widen it again if the user's width were not kept.
    int narrowed = 0;
    bool waited = false;
    for (std::size_t i = 0; i < m_records.size(); ++i) {
        Append(i);
        // Only the calls window is refreshed; the problems window gets its rows through the shared
        // analysis.
        calls.Refresh();
        if (problems.Model().rowCount() >= 3 && narrowed == 0) {
            // The user narrows the time column.
            narrowed = problemHeader.sectionSize(1) / 2;
            problemHeader.resizeSection(1, narrowed);
        }
        // Now and then the fitter's timer runs out while records come.
        if (i % 40 == 0 && fitter(calls)->IsFitPending()) {
            // Waiting here lets the rows so far be measured, so that later rows have to widen the
            // columns again. The check of waited after the loop proves that this happened at least
            // once.
            EXPECT_TRUE(test::WaitFor([&] { return !fitter(calls)->IsFitPending(); }));
            waited = true;
        }
    }
    EXPECT_TRUE(waited);
    ASSERT_EQ(calls.Model().rowCount(), 5);
    ASSERT_EQ(problems.Model().rowCount(), 11);
    ASSERT_TRUE(test::WaitFor([&] { return !fitter(calls)->IsFitPending() && !fitter(problems)->IsFitPending(); }));

    EXPECT_EQ(test::CutCells(*calls.Table()), std::vector<std::string>{});
    const std::vector<std::string> cut = test::CutCells(*problems.Table());
    EXPECT_EQ(problemHeader.sectionSize(1), narrowed) << "the user's width kept";
    // Without a cut cell the loop below would check nothing, so half the width must cut something.
    EXPECT_FALSE(cut.empty());
    // A cut cell is named by row, comma, column, colon and text. For one that starts with "7,1: "
    // both finds give 1 and the check passes; for "7,3: " the first gives npos and it fails.
    for (const std::string& cell : cut)
        EXPECT_EQ(cell.find(",1: "), cell.find(',')) << cell << ": only the time column the user narrowed is cut";
}

// The calls and problems windows of one trace take each record once, into one analysis: either
// window's refresh fills both, and so do the slices an idle trace window takes.
TEST_F(AnalysisWindows, TheTwoWindowsShareOneAnalysis)
{
    auto shared = std::make_shared<SharedTraceAnalysis>(kTerminals);
    auto source = [this] { return &m_buffer; };
    // On the heap, so that it can be destroyed in the middle of the test while the problems window
    // goes on.
    auto calls = std::make_unique<CallsWindow>(shared, source);
    ProblemsWindow problems(shared, source);
    QAbstractItemModelTester tester(problems.Table()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const std::size_t half = m_records.size() / 2;
    for (std::size_t i = 0; i < half; ++i)
        Append(i);
    problems.Refresh();
    // Both windows show these records, yet the count is half and not twice that: they were taken
    // once.
    EXPECT_EQ(shared->Analysis().RecordCount(), static_cast<int>(half));
    EXPECT_EQ(calls->Model().rowCount(), static_cast<int>(shared->Analysis().Calls().size()))
        << "the calls window's rows came with the problems window's refresh";
    EXPECT_GT(calls->Model().rowCount(), 0);

    for (std::size_t i = half; i < m_records.size(); ++i)
        Append(i);
    calls->Refresh();
    EXPECT_EQ(shared->Analysis().RecordCount(), static_cast<int>(m_records.size()));
    EXPECT_EQ(calls->Model().rowCount(), 5);
    EXPECT_EQ(problems.Model().rowCount(), 11);

    // The analysis stays with the window that still shows it.
    calls.reset();
    for (std::size_t i = 0; i < 20; ++i)
        Append(i);
    problems.Refresh();
    const int taken = static_cast<int>(m_records.size()) + 20;
    EXPECT_EQ(problems.Model().Analysis().RecordCount(), taken);

    // Taken a slice at a time while the window is idle: with no time to spare, one slice of
    // records a call, and the window's rows follow each slice.
    while (m_buffer.GetRecordCount() < taken + 3 * SharedTraceAnalysis::kSliceRecords + 100)
        for (std::size_t i = 0; i < m_records.size(); ++i)
            Append(i);
    int slices = 0;
    int rows = problems.Model().rowCount();
    bool done = false;
    // The bound of 100 ends the loop if FollowFor never reports that it is done, so the test fails
    // instead of hanging.
    while (!done && slices < 100) {
        const int before = shared->Analysis().RecordCount();
        // A time allowance of 0 still takes one slice, so each pass makes progress. The call that
        // takes the last record already returns true; no further call is needed to find the end.
        done = shared->FollowFor(m_buffer, std::chrono::microseconds(0));
        ++slices;
        EXPECT_EQ(shared->Analysis().RecordCount(), std::min(before + SharedTraceAnalysis::kSliceRecords, m_buffer.GetRecordCount()));
        // No Refresh is called here: the rows have to follow from the slice alone.
        EXPECT_EQ(problems.Model().rowCount(), static_cast<int>(shared->Analysis().Problems().size()));
        EXPECT_GE(problems.Model().rowCount(), rows);
        rows = problems.Model().rowCount();
    }
    EXPECT_TRUE(done);
    const int slice = SharedTraceAnalysis::kSliceRecords;
    // The number of slices, rounded up. With a slice of 1000 and 3100 records left, for instance,
    // (3100 + 999) / 1000 gives 4: three full slices and one of 100. The buffer was filled to
    // leave more than three slices, so at least four passes are made.
    EXPECT_EQ(slices, (m_buffer.GetRecordCount() - taken + slice - 1) / slice);
    EXPECT_GT(rows, 11);
    EXPECT_TRUE(shared->FollowFor(m_buffer, std::chrono::microseconds(0))) << "nothing left to take";
}

}  // namespace
}  // namespace tovik::views
