// View > Calls and View > Problems in the program: the troubled sample opened as a log, each window
// opened and brought to the front through its menu item, a call chosen and a problem double-clicked
// with the trace window's selection they give, the windows going with their document; and a live
// adapter trace that the calls window follows.

#include "tests/app/AppTestSupport.h"

#include "connection/CTovikLogDoc.h"
#include "connection/CTovikMonDoc.h"
#include "docview/CommandIds.h"
#include "tests/views/ViewsTestSupport.h"
#include "views/AnalysisFrame.h"
#include "views/CTovikMonHexView.h"
#include "views/CTovikMonListView.h"
#include "views/CTovikMonTreeView.h"
#include "views/CTraceChildFrame.h"
#include "views/TraceFilterBar.h"
#include "views/CallsWindow.h"
#include "views/ProblemsWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QSvgRenderer>
#include <QSvgWidget>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace tovik::test {
namespace {

using namespace docview;
using Kind = views::AnalysisFrame::Kind;

QString SamplePath()
{
    const char* source = std::getenv("TOVIK_SOURCE_DIR");
    return QString::fromLocal8Bit(source ? source : ".") + QStringLiteral("/res/troubled-trace.log");
}

QString Cell(const QAbstractItemModel& model, int row, int column)
{
    return model.data(model.index(row, column)).toString();
}

std::vector<int> SelectedRows(const views::CTraceChildFrame& frame)
{
    std::vector<int> rows;
    for (const QModelIndex& index : frame.ListView()->selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The "Seq: " line of the decode tree, the record the tree shows.
QString TreeSequence(const views::CTraceChildFrame& frame)
{
    const QList<QTreeWidgetItem*> found =
        frame.TreeView()->findItems(QStringLiteral("Seq: "), Qt::MatchStartsWith | Qt::MatchRecursive);
    return found.isEmpty() ? QString() : found.front()->text(0);
}

class AnalysisWindowsTest : public AppFixture {
protected:
    explicit AnalysisWindowsTest(driver::DriverConfig config = FastConfig(driver::ScenarioKind::Calls))
        : AppFixture(config)
    {
    }

    views::CTraceChildFrame* TraceFrame() { return dynamic_cast<views::CTraceChildFrame*>(Main().CurrentFrame()); }
    views::AnalysisFrame* AnalysisFrame() { return dynamic_cast<views::AnalysisFrame*>(Main().CurrentFrame()); }

    // The troubled sample in a log window; its trace window.
    views::CTraceChildFrame* OpenSample()
    {
        App().OpenLogFile(SamplePath());
        ProcessEvents();
        return TraceFrame();
    }
};

TEST_F(AnalysisWindowsTest, ViewCallsListsTheSamplesCallsAndChoosingOneSelectsItsRows)
{
    Main().resize(1100, 800);
    views::CTraceChildFrame* trace = OpenSample();
    ASSERT_NE(trace, nullptr);
    EXPECT_TRUE(Action(kCmdViewCalls)->isEnabled());
    ChooseMenuItem("&View", kCmdViewCalls);
    views::AnalysisFrame* frame = AnalysisFrame();
    ASSERT_NE(frame, nullptr) << "the calls window is the current window";
    ASSERT_NE(frame->Calls(), nullptr);
    EXPECT_EQ(frame->windowTitle(), "troubled-trace.log - Calls");
    EXPECT_EQ(Main().CurrentMenuId(), 134u) << "the log window's menu";
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_EQ(trace->windowTitle(), "troubled-trace.log") << "the calls window takes no number";

    const QAbstractItemModel& calls = frame->Calls()->Model();
    struct Row {
        QString direction, outcome, cause;
    };
    const std::vector<Row> expected = {
        {"outgoing", "rejected", "(17) USER BUSY"},
        {"incoming", "abandoned", "(19) NO ANSWER FROM USER"},
        {"outgoing", "rejected", "(58) BEARER CAP UNAVAILABLE"},
        {"incoming", "answered", "(16) NORMAL CALL CLEARING"},
        {"outgoing", "answered", "(16) NORMAL CALL CLEARING"},
    };
    ASSERT_EQ(calls.rowCount(), static_cast<int>(expected.size()));
    for (int row = 0; row < calls.rowCount(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(Cell(calls, row, 1), expected[static_cast<std::size_t>(row)].direction);
        EXPECT_EQ(Cell(calls, row, 10), expected[static_cast<std::size_t>(row)].outcome);
        EXPECT_EQ(Cell(calls, row, 11), expected[static_cast<std::size_t>(row)].cause);
    }

    // Call 4 chosen with the mouse: its rows are the trace window's selection, its first record
    // shows in the tree; the calls window stays in front.
    QTableView* table = frame->Calls()->Table();
    const QRect cell = table->visualRect(calls.index(3, 4));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    ProcessEvents();
    ASSERT_EQ(frame->Calls()->SelectedCall(), 4);
    const std::vector<int>& records = frame->Calls()->Analysis().Calls()[3].records;
    ASSERT_GT(records.size(), 4u);
    EXPECT_EQ(SelectedRows(*trace), records);
    EXPECT_EQ(trace->ListView()->currentIndex().row(), records.front());
    EXPECT_EQ(TreeSequence(*trace), QStringLiteral("Seq: ") + Cell(trace->ListView()->Model(), records.front(), 0));
    EXPECT_EQ(Main().CurrentFrame(), frame);
    EXPECT_NE(frame->Calls()->LadderPicture().find(">CONNECT</text>"), std::string::npos);

    // The trace window's call=4 reads the same analysis and leaves the same rows.
    EXPECT_EQ(trace->Analysis(), frame->Window()->Shared()) << "one analysis for the document";
    TypeFilter(*trace->FilterBar(), QStringLiteral("call=4"));
    EXPECT_EQ(trace->ListView()->Shown().SharedAnalysis(), frame->Window()->Shared());
    EXPECT_EQ(ShownRecords(*trace->ListView()), records);
    TypeFilter(*trace->FilterBar(), QString());

    // View > Calls again, from the trace window: the same window comes to the front.
    trace->ActivateFrame(true);
    ProcessEvents();
    ASSERT_EQ(Main().CurrentFrame(), trace);
    const int windows = static_cast<int>(Main().MdiArea()->subWindowList().size());
    ChooseMenuItem("&View", kCmdViewCalls);
    EXPECT_EQ(Main().CurrentFrame(), frame);
    EXPECT_EQ(static_cast<int>(Main().MdiArea()->subWindowList().size()), windows);

    // Double-clicking call 1 goes to the trace window with its rows.
    const QRect first = table->visualRect(calls.index(0, 4));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, first.center());
    ProcessEvents();
    EXPECT_EQ(Main().CurrentFrame(), trace);
    EXPECT_EQ(SelectedRows(*trace), frame->Calls()->Analysis().Calls()[0].records);
}

TEST_F(AnalysisWindowsTest, ViewProblemsListsThePlantedProblemsAndDoubleClickSelectsTheRecord)
{
    Main().resize(1280, 900);
    views::CTraceChildFrame* trace = OpenSample();
    ASSERT_NE(trace, nullptr);
    ChooseMenuItem("&View", kCmdViewCalls);
    views::AnalysisFrame* callsFrame = AnalysisFrame();
    ASSERT_NE(callsFrame, nullptr);
    ChooseMenuItem("&View", kCmdViewProblems);
    views::AnalysisFrame* frame = AnalysisFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->Problems(), nullptr);
    EXPECT_EQ(frame->windowTitle(), "troubled-trace.log - Problems");
    EXPECT_EQ(frame->Window()->Shared(), callsFrame->Window()->Shared()) << "one analysis for the document";

    const QAbstractItemModel& problems = frame->Problems()->Model();
    ASSERT_EQ(problems.rowCount(), 11);
    struct Row {
        int row;
        QString severity, words;
    };
    for (const Row& row : {Row{0, "note", "assigned TEI"}, Row{7, "warning", "again"},
                           Row{10, "error", "Layer 1 was lost"}}) {
        SCOPED_TRACE(row.row);
        EXPECT_EQ(Cell(problems, row.row, 2), row.severity);
        EXPECT_TRUE(Cell(problems, row.row, 3).contains(row.words)) << Cell(problems, row.row, 3).toStdString();
    }

    QTableView* table = frame->Problems()->Table();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(table));
    const int record = frame->Problems()->Model().RecordOfRow(7);
    ASSERT_GE(record, 0);
    // Named as the trace list names it: its Seq # text, under the same heading.
    EXPECT_EQ(problems.headerData(0, Qt::Horizontal).toString(),
              trace->ListView()->Model().headerData(0, Qt::Horizontal).toString());
    EXPECT_EQ(Cell(problems, 7, 0), Cell(trace->ListView()->Model(), record, 0));
    EXPECT_NE(Cell(problems, 7, 0).toInt(), record);
    const QRect cell = table->visualRect(problems.index(7, 3));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    ProcessEvents();
    EXPECT_EQ(Main().CurrentFrame(), trace) << "the trace window comes to the front";
    EXPECT_EQ(SelectedRows(*trace), std::vector<int>{record});
    EXPECT_EQ(TreeSequence(*trace), QStringLiteral("Seq: ") + Cell(trace->ListView()->Model(), record, 0));
    EXPECT_FALSE(trace->HexView()->DumpText().empty());

    // The three windows side by side, as the README shows them: a call's ladder, the problem's
    // record in the trace window, its decode open.
    callsFrame->Calls()->SelectCall(4);
    frame->Problems()->Table()->selectRow(7);
    ChooseMenuItem("&Window", kCmdWindowTile);
    ProcessEvents();
    trace->SelectRecords({record});
    trace->TreeView()->expandAll();
    ProcessEvents();
    SaveScreenshot(Main(), "calls-problems-program.png");
}

// At the program's own size, by the keyboard alone: each window opens with the focus in its table,
// Tab goes from control to control, Enter on a problem leaves the keys in the trace list at its
// record; and no cause of the calls table is cut, however little room the other columns leave.
TEST_F(AnalysisWindowsTest, TheKeyboardWorksTheWindowsAndNoCauseIsCut)
{
    QApplication::setActiveWindow(&Main());
    views::CTraceChildFrame* trace = OpenSample();
    ASSERT_NE(trace, nullptr);
    auto press = [](Qt::Key key) {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), key);
        ProcessEvents();
    };

    ChooseMenuItem("&View", kCmdViewCalls);
    views::AnalysisFrame* frame = AnalysisFrame();
    ASSERT_NE(frame, nullptr);
    QTableView* calls = frame->Calls()->Table();
    EXPECT_EQ(QApplication::focusWidget(), calls);
    std::vector<QString> order;
    for (int i = 0; i < 4; ++i) {
        press(Qt::Key_Tab);
        auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
        order.push_back(button ? button->text() : QStringLiteral("table"));
    }
    EXPECT_EQ(order, (std::vector<QString>{"Show layer-2 frames", "Save SVG...", "Save PNG...", "table"}));
    EXPECT_EQ(QApplication::focusWidget(), calls);

    const int causeColumn = calls->model()->columnCount() - 1;
    ASSERT_GT(calls->horizontalHeader()->length(), calls->viewport()->width()) << "the columns need more room";
    for (int row = 0; row < calls->model()->rowCount(); ++row) {
        const QString cause = Cell(*calls->model(), row, causeColumn);
        EXPECT_GE(calls->columnWidth(causeColumn), calls->fontMetrics().horizontalAdvance(cause)) << cause.toStdString();
    }
    // The ladder keeps its proportions, also when another call's ladder is loaded.
    press(Qt::Key_Down);
    ASSERT_EQ(frame->Calls()->SelectedCall(), 2);
    EXPECT_EQ(frame->Calls()->findChild<QSvgWidget*>()->renderer()->aspectRatioMode(), Qt::KeepAspectRatio);

    ChooseMenuItem("&View", kCmdViewProblems);
    frame = AnalysisFrame();
    ASSERT_NE(frame, nullptr);
    QTableView* problems = frame->Problems()->Table();
    EXPECT_EQ(QApplication::focusWidget(), problems);
    press(Qt::Key_Down);
    press(Qt::Key_Down);
    const int row = problems->currentIndex().row();
    ASSERT_GT(row, 0);
    const int record = frame->Problems()->Model().RecordOfRow(row);
    press(Qt::Key_Return);
    EXPECT_EQ(Main().CurrentFrame(), trace);
    EXPECT_EQ(SelectedRows(*trace), std::vector<int>{record});
    EXPECT_EQ(QApplication::focusWidget(), trace->ListView());
    press(Qt::Key_Down);
    EXPECT_EQ(SelectedRows(*trace), std::vector<int>{record + 1}) << "the list takes the keys";

    // Tab leaves the list for the tree, then the dump, then the filter line.
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), trace->TreeView());
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), trace->HexView());
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), trace->FilterBar()->Edit());
}

TEST_F(AnalysisWindowsTest, TheWindowsGoWithTheirDocument)
{
    views::CTraceChildFrame* trace = OpenSample();
    ASSERT_NE(trace, nullptr);
    Document* document = trace->GetDocument();
    ChooseMenuItem("&View", kCmdViewCalls);
    QPointer<views::AnalysisFrame> calls = AnalysisFrame();
    ChooseMenuItem("&View", kCmdViewProblems);
    QPointer<views::AnalysisFrame> problems = AnalysisFrame();
    ASSERT_TRUE(calls && problems);

    // Closing the calls window leaves the document and its other windows.
    calls->close();
    ASSERT_TRUE(WaitFor([&] { return calls.isNull(); }));
    ASSERT_EQ(App().m_pLogTemplate->GetDocuments(), std::vector<Document*>{document});

    // The calls window again, then the trace window closed: the document closes, and both its
    // calls and problems windows go with it, while a call is being chosen.
    trace->ActivateFrame(true);
    ChooseMenuItem("&View", kCmdViewCalls);
    calls = AnalysisFrame();
    ASSERT_TRUE(calls);
    calls->Calls()->SelectCall(2);
    QPointer<views::CTraceChildFrame> closing = trace;
    closing->close();
    ProcessEvents();
    EXPECT_TRUE(App().m_pLogTemplate->GetDocuments().empty());
    ASSERT_TRUE(WaitFor([&] { return calls.isNull() && problems.isNull() && closing.isNull(); }));
    EXPECT_EQ(Main().CurrentFrame(), nullptr);
    EXPECT_FALSE(Action(kCmdViewCalls)->isEnabled()) << "no trace to show";
}

class LiveAnalysisWindowsTest : public AnalysisWindowsTest {
protected:
    LiveAnalysisWindowsTest() : AnalysisWindowsTest(FastConfig(driver::ScenarioKind::Calls)) {}
};

TEST_F(LiveAnalysisWindowsTest, TheCallsWindowFollowsALiveTraceUntilTheAdapterDocumentCloses)
{
    connection::CTovikMonDoc* document = OpenAdapterFromMenu();
    ASSERT_NE(document, nullptr);
    answerer.buttons = {QMessageBox::No};
    ChooseMenuItem("&Trace", kCmdDChannelTrace);
    views::CTraceChildFrame* trace = TraceFrame();
    ASSERT_NE(trace, nullptr);
    ASSERT_TRUE(WaitFor([&] { return trace->ListView()->Model().rowCount() >= 3; }));

    ChooseMenuItem("&View", kCmdViewCalls);
    QPointer<views::AnalysisFrame> frame = AnalysisFrame();
    ASSERT_TRUE(frame);
    EXPECT_EQ(Main().CurrentMenuId(), 129u) << "the adapter window's menu";
    views::CallsWindow& calls = *frame->Calls();
    const int taken = calls.Analysis().RecordCount();
    // The trace goes on: the window takes the new records and shows the calls that come.
    ASSERT_TRUE(WaitFor([&] { return calls.Analysis().RecordCount() > taken + 20 && calls.Model().rowCount() >= 2; },
                        20000));
    EXPECT_EQ(calls.Model().rowCount(), static_cast<int>(calls.Analysis().Calls().size()));
    EXPECT_EQ(Cell(calls.Model(), 0, 3), "408 - 555 - 1234") << "the adapter's configured terminal";

    // The trace stopped, the window catches up with every record the document holds.
    ChooseMenuItem("&Trace", kCmdDChannelTrace);
    ASSERT_TRUE(WaitFor([&] {
        return !calls.IsRefreshPending() && calls.Analysis().RecordCount() == document->GetTraceBuffer()->GetRecordCount();
    }));

    // The adapter window closed (its capture not saved): the document and the calls window go.
    answerer.buttons = {QMessageBox::No};
    trace->close();
    ASSERT_TRUE(WaitFor([&] { return frame.isNull() && App().Templates()[0]->GetDocuments().empty(); }, 10000));
}

}  // namespace
}  // namespace tovik::test
