// A live trace from the simulated adapter through the real trace window: the list fills and
// follows the newest row unless the user picked one higher up, live rows pass through the filter,
// the reader goes on into another window when its window closes, records keep coming while a
// message box is open, and the last window's close closes the document.

#include "tests/views/ViewsTestSupport.h"

#include "connection/ConnectionTexts.h"
#include "views/CTovikMonHexView.h"
#include "views/CTovikMonListView.h"
#include "views/CTovikMonTreeView.h"
#include "views/TraceFilterBar.h"

#include <QAbstractItemModelTester>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace tovik::test {
namespace {

using views::CTovikMonListView;

// Counts the rows of Model(), which is the count before the filter. Shown() has its own, smaller
// count once a filter is set.
int Rows(const CTovikMonListView& list)
{
    return list.Model().rowCount();
}

// Whether the row is in sight from top to bottom, whatever the horizontal position.
bool RowInSight(CTovikMonListView& list, int row)
{
    // A row scrolled away has a rectangle above or below the viewport, and a row the model lacks,
    // such as -1, has an invalid one. QRect::bottom() is the last pixel inside, so in a viewport
    // 300 high a row ending at 299 is in sight and one ending at 300 is cut.
    const QRect cell = list.visualRect(list.model()->index(row, 0));
    return cell.isValid() && cell.top() >= 0 && cell.bottom() < list.viewport()->height();
}

// Each test starts with one window and a running trace. The two pointers own nothing: once a test
// closes the first window, neither frame nor List() may be used again, which is why the closing
// tests keep a QPointer or a copied path instead.
class LiveTrace : public ::testing::Test {
protected:
    void SetUp() override
    {
        document = windows.OpenAdapter();
        ASSERT_NE(document, nullptr);
        frame = windows.Windows().Last();
        ASSERT_NE(frame, nullptr);
        // The command is a toggle: this call starts the reader, and the same call in
        // StopAndCatchUp stops it.
        document->OnDChannelTrace();
        ASSERT_TRUE(document->GetTraceBuffer()->IsReaderRunning());
        // Starting the trace may ask a question of its own. Dropping it here lets the closing
        // tests compare the recorded questions with exactly what they caused.
        windows.Ui().questions.clear();  // whether to restart the trace: No
    }
    CTovikMonListView& List() { return *frame->ListView(); }
    // The trace switched off, and the list caught up with the buffer.
    void StopAndCatchUp()
    {
        // Records reach the buffer before their rows reach the list, so a stopped reader alone
        // does not make the two equal. Compare them only once no rows are pending.
        document->OnDChannelTrace();
        ASSERT_FALSE(document->GetTraceBuffer()->IsReaderRunning());
        ASSERT_TRUE(WaitFor([&] { return !List().HasPendingRows(); }));
    }

    LiveWindows windows;
    connection::CTovikMonDoc* document = nullptr;
    views::CTraceChildFrame* frame = nullptr;
};

TEST_F(LiveTrace, FillsTheListAndFollowsTheNewestRow)
{
    // The tester checks the model at each change it signals, so it has to be attached while rows
    // are still coming in. Fatal aborts the run at the first inconsistency.
    QAbstractItemModelTester tester(const_cast<views::TraceListModel*>(&List().Model()),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The window area is 740 pixels high, so 400 rows cannot all fit. That is what makes row 0 out
    // of sight a proof that the list scrolled.
    ASSERT_TRUE(WaitFor([&] { return Rows(List()) >= 400; }));
    const trace::CTraceBuffer& buffer = *document->GetTraceBuffer();
    EXPECT_LE(Rows(List()), buffer.GetRecordCount()) << "a row never comes before its record";
    EXPECT_TRUE(RowInSight(List(), Rows(List()) - 1)) << "the newest row is in sight";
    EXPECT_FALSE(RowInSight(List(), 0));

    // Stopped, the list catches up with the buffer.
    document->OnDChannelTrace();
    ASSERT_FALSE(buffer.IsReaderRunning());
    ASSERT_TRUE(WaitFor([&] { return !List().HasPendingRows(); }));
    EXPECT_EQ(Rows(List()), buffer.GetRecordCount());
    EXPECT_EQ(List().Model().data(List().Model().index(0, 0)).toString(), "001");

    // A SETUP selected: its decode tree and its dump.
    int setup = -1;
    // Searches from the newest row back. With no SETUP found, setup stays -1 and the assertion
    // ends the test before anything is selected.
    for (int row = Rows(List()) - 1; row >= 0 && setup < 0; --row)
        if (buffer.GetMessage(row) == "SETUP")
            setup = row;
    ASSERT_GE(setup, 0);
    // A buffer row serves as a view row here only because no filter is set.
    List().selectRow(setup);
    views::CTovikMonTreeView& tree = *frame->TreeView();
    tree.expandAll();
    ProcessEvents();
    // Found by position, the eighth child of the second top-level item, so a change in the order
    // of the decoded fields shows up here.
    EXPECT_EQ(tree.topLevelItem(1)->child(7)->text(0), "Message: SETUP");
    EXPECT_FALSE(frame->HexView()->DumpText().empty());
}

TEST_F(LiveTrace, ClosingTheReadersWindowLeavesTheRecordsToAnotherWindow)
{
    ASSERT_TRUE(WaitFor([&] { return Rows(List()) >= 50; }));
    views::CTraceChildFrame* second = windows.NewWindow(*document);
    ASSERT_NE(second, nullptr);
    // Becomes null when the list is deleted, which shows that the first window is really gone and
    // not just hidden.
    QPointer<CTovikMonListView> first = &List();

    frame->close();
    ProcessEvents();
    ASSERT_TRUE(first.isNull());
    EXPECT_EQ(document->GetTraceView(), second->ListView());
    // Taken after the close, so the next 100 records must arrive with only the second window left:
    // from 70, the wait is for 170.
    const int count = document->GetTraceBuffer()->GetRecordCount();
    EXPECT_TRUE(WaitFor([&] { return document->GetTraceBuffer()->GetRecordCount() >= count + 100; }))
        << "the records go on into the other window";
    EXPECT_TRUE(WaitFor([&] { return Rows(*second->ListView()) >= count + 100; }));
    EXPECT_TRUE(windows.Ui().questions.empty()) << "the document stays open";
}

TEST_F(LiveTrace, RecordsKeepComingWhileAMessageBoxIsOpen)
{
    ASSERT_TRUE(WaitFor([&] { return Rows(List()) >= 10; }));
    int rowsWhenOpened = -1;
    int rowsWhenClosed = -1;
    bool closed = false;
    // The timer fires inside WaitFor's event processing, so box.exec() runs a nested loop there,
    // and WaitFor looks at closed again only after the box has been answered.
    QTimer::singleShot(0, [&] {
        QMessageBox box(QMessageBox::Information, "TovikMon", "A message while the trace runs", QMessageBox::Ok,
                        &windows.Windows().Area());
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // The first tick sets the starting count, when the box's own loop is already running.
            // Opened at 15 rows, the box is closed at 215 or more.
            if (rowsWhenOpened < 0)
                rowsWhenOpened = Rows(List());
            if (Rows(List()) >= rowsWhenOpened + 200) {
                // Stopped before the click, so that no later tick clicks again while the box is
                // closing.
                poll.stop();
                rowsWhenClosed = Rows(List());
                QTest::mouseClick(box.button(QMessageBox::Ok), Qt::LeftButton);
            }
        });
        poll.start(5);
        box.exec();
        closed = true;
    });
    ASSERT_TRUE(WaitFor([&] { return closed; }));
    // Had the handler never run, both counts would be -1 and the check would fail, since -1 is
    // less than 199.
    EXPECT_GE(rowsWhenClosed, rowsWhenOpened + 200);
}

TEST_F(LiveTrace, ClosingTheLastWindowClosesTheDocumentOnce)
{
    ASSERT_TRUE(WaitFor([&] { return Rows(List()) >= 20; }));
    // Copied now, because the document is gone after the close.
    const std::string capture = document->GetCaptureFilePath();
    QPointer<views::CTraceChildFrame> closing = frame;
    closing->close();  // the question is answered No: the capture is dropped
    // Checked before any events run: the document has to go within close() itself, while the
    // frame's deletion is looked at only after ProcessEvents.
    EXPECT_TRUE(windows.Documents().empty());
    // Comparing the whole list also fails if the question is asked twice.
    EXPECT_EQ(windows.Ui().QuestionTexts(), std::vector<std::string>{std::string(connection::kNotSavedQuestion)});
    EXPECT_FALSE(std::filesystem::exists(capture));
    ProcessEvents();
    EXPECT_TRUE(closing.isNull());
    EXPECT_TRUE(windows.Ui().messages.empty());
}

TEST_F(LiveTrace, LiveRowsPassThroughTheFilterAsTheyCome)
{
    QAbstractItemModelTester tester(const_cast<views::TraceFilterModel*>(&List().Shown()),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(WaitFor([&] { return List().Model().rowCount() >= 20; }));
    TypeFilter(*frame->FilterBar(), "src=NT and not frame=RR");
    // Rows already there are filtered at once, so the 50 beyond this count must have passed the
    // filter live.
    const int shownAtFirst = List().Shown().rowCount();
    ASSERT_TRUE(WaitFor([&] { return List().Shown().rowCount() >= shownAtFirst + 50; }));
    EXPECT_TRUE(RowInSight(List(), List().Shown().rowCount() - 1)) << "the newest row that passes is in sight";

    StopAndCatchUp();
    const trace::CTraceBuffer& buffer = *document->GetTraceBuffer();
    std::vector<int> expected;
    // Works out the passing records from the buffer alone, without the filter's parser, as record
    // numbers in rising order.
    for (int r = 0; r < List().Model().rowCount(); ++r)
        if (buffer.GetSource(r) == "NT" && buffer.GetFrameType(r) != "RR")
            expected.push_back(r);
    EXPECT_EQ(ShownRecords(List()), expected);
    // Guards against a filter that lets everything through.
    EXPECT_LT(expected.size(), static_cast<std::size_t>(List().Model().rowCount()));
    EXPECT_EQ(frame->FilterBar()->StatusText(),
              QString("%1 of %2 rows").arg(expected.size()).arg(List().Model().rowCount()));
}

TEST_F(LiveTrace, ARowPickedHigherUpStaysInSightAndTheLastRowFollowsAgain)
{
    ASSERT_TRUE(WaitFor([&] { return List().Model().rowCount() >= 200; }));
    EXPECT_TRUE(List().FollowsNewest());
    // A row in the middle of what shows, picked with the mouse.
    const QPoint middle = List().viewport()->rect().center();
    QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, middle);
    // The row is -1 if the click hit no row, and picking the last row would keep the list
    // following, so both cases are ruled out before going on.
    const int picked = List().currentIndex().row();
    ASSERT_GE(picked, 0);
    ASSERT_LT(picked, List().Shown().rowCount() - 1);
    EXPECT_FALSE(List().FollowsNewest());
    const int rows = List().Shown().rowCount();
    // Enough new rows to push the picked one out of sight if the list still scrolled along.
    ASSERT_TRUE(WaitFor([&] { return List().Shown().rowCount() >= rows + 300; }));
    EXPECT_TRUE(RowInSight(List(), picked)) << "the list did not jump away from the picked row";
    EXPECT_FALSE(RowInSight(List(), List().Shown().rowCount() - 1));

    // The last row picked: the list follows the newest rows again.
    List().setFocus();
    // Ctrl is needed: in a Qt table End alone moves within the current row, while Ctrl+End goes to
    // the last one.
    QTest::keyClick(List().viewport(), Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(List().FollowsNewest());
    const int more = List().Shown().rowCount();
    ASSERT_TRUE(WaitFor([&] { return List().Shown().rowCount() >= more + 300; }));
    EXPECT_TRUE(RowInSight(List(), List().Shown().rowCount() - 1));
    StopAndCatchUp();
}

}  // namespace
}  // namespace tovik::test
