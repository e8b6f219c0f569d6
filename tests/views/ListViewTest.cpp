// The trace list over a log: its rows and cell texts, the columns, the updates it answers, the
// selection that drives the other views, and how a selected row is painted.

#include "tests/views/ViewsTestSupport.h"

#include "tools/RealisticTrace.h"
#include "tracefile/TraceFormat.h"
#include "views/CTovikMonHexView.h"
#include "views/CTovikMonListView.h"
#include "views/CTovikMonTreeView.h"
#include "views/TraceRowDelegate.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

namespace tovik::test {
namespace {

using views::CTovikMonListView;
using views::kListColumns;

// Reads Model(), which holds a row for each record whatever the filter shows, so the row is the
// record's index.
QString Cell(const CTovikMonListView& list, int row, int column)
{
    return list.Model().data(list.Model().index(row, column)).toString();
}

// The display texts of one row from left to right, so that a test can compare a whole row at once
// and a failure prints all its cells.
QStringList RowTexts(const CTovikMonListView& list, int row)
{
    QStringList texts;
    for (int column = 0; column < list.Model().columnCount(); ++column)
        texts << Cell(list, row, column);
    return texts;
}

// A SETUP from the network with a bearer capability and a channel identification.
const Bytes kSetupFrame{0x02, 0x81, 0x00, 0x02, 0x08, 0x01, 0x05, 0x05, 0x04, 0x02, 0x88, 0x90, 0x18, 0x01, 0x89};

TEST(ListView, ALogOfThreeRecordsGivesThreeRowsAndShowsTheFirst)
{
    LogWindow window(LogFile({AsciiRecord("OK"), FrameRecord(0x01, kSetupFrame, {.sequence = 2}),
                              Layer1Record(1, 2, {.sequence = 3})}));
    CTovikMonListView& list = *window.Frame().ListView();
    // The tester checks the model when it is built and again at each change the model signals. In
    // Fatal mode the first inconsistency ends the run. It wants a non-const pointer, hence the
    // cast.
    QAbstractItemModelTester tester(const_cast<views::TraceListModel*>(&list.Model()),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(list.Model().rowCount(), 3);
    EXPECT_EQ(list.Model().columnCount(), 13);
    // rowAt(0) is the row at the top edge of the viewport. A log opens at its start, unlike a live
    // trace, which follows its newest row.
    EXPECT_EQ(list.rowAt(0), 0) << "row 0 is in sight";
    // Some cells traced from the frame: in 0x81 the low bit is dropped, which gives 64 in the
    // address; the third and fourth bytes, halved, give NS 000 and NR 001.
    EXPECT_EQ(RowTexts(list, 1), (QStringList{"002", "  10:20:30.00", " 0", " 1", "DCH", "NT", "00-064-C", "I", "0",
                                              "000", "001", "O00005", "SETUP"}));
    QStringList captions;
    for (int column = 0; column < 13; ++column)
        captions << list.Model().headerData(column, Qt::Horizontal).toString();
    EXPECT_EQ(captions, (QStringList{"Seq #", "Timestamp", "B", "LN", "MOD", "Source", "Address", "FTYP", "P", "NS",
                                     "NR", "CRV", "Message"}));
}

TEST(ListView, CellTexts)
{
    // Each case is one record and the thirteen texts expected for it, with an empty text where the
    // record has nothing for that column.
    struct Case {
        const char* what;
        Bytes record;
        QStringList expected;
    };
    const Case cases[] = {
        {"sequence 7 shows 007, a B channel and line in two places", FrameRecord(0x01, Bytes{0x02, 0x81, 0x01, 0x01},
                                                                                 {7, 9, 5, 7, 2, 1}),
         {"007", "  09:05:07.00", " 2", " 1", "DCH", "NT", "00-064-C", "RR", "1", "", "000", "", ""}},
        {"sequence 1234 shows all its digits", AsciiRecord("OK", {.sequence = 1234}),
         {"1234", "  10:20:30.00", " 0", " 1", "ASC", "", "", "", "", "", "", "", "OK"}},
        {"an ASCII text longer than its first line of 54 shows that line",
         AsciiRecord(std::string(54, 'a') + "bbb"),
         {"001", "  10:20:30.00", " 0", " 1", "ASC", "", "", "", "", "", "", "", QString(54, 'a')}},
        {"a hex record: no MOD, no layer 2", TextRecord(tracefile::kRecordHex, Bytes{0x41, 0x42}),
         {"001", "  10:20:30.00", " 0", " 1", "", "", "", "", "", "", "", "", ""}},
    };
    for (const Case& c : cases) {
        // Adds the case's description to a failure, since all the cases fail at the same line.
        SCOPED_TRACE(c.what);
        // A fresh window for each case keeps the record under test in row 0.
        LogWindow window(LogFile({c.record}));
        EXPECT_EQ(RowTexts(*window.Frame().ListView(), 0), c.expected);
    }
}

TEST(ListView, EveryColumnShowsItsTextsAndCaptionWhole)
{
    LogWindow window(tracegen::BuildRealisticTraceLog(400));
    const CTovikMonListView& list = *window.Frame().ListView();
    // Stops here if rows are missing: with an empty model the width checks below would pass
    // without measuring a text.
    ASSERT_EQ(list.Model().rowCount(), 400);
    const QFontMetrics metrics = list.fontMetrics();
    const QFontMetrics headerMetrics = list.horizontalHeader()->fontMetrics();
    // The message column is the last and takes the rest of the width; its texts may run on.
    for (int column = 0; column < views::kMessageColumn; ++column) {
        // Widths are measured with the fonts in use, so the check holds on a platform whose fonts
        // are wider or narrower.
        const int width = list.columnWidth(column);
        // A caption needs 8 pixels beyond its text: one that is 40 pixels wide needs a column of
        // at least 48.
        EXPECT_LE(headerMetrics.horizontalAdvance(list.Model().headerData(column, Qt::Horizontal).toString()) + 8,
                  width)
            << "caption of column " << column;
        // The widest text over all the rows decides, as one long value is enough to be cut off;
        // cells need 4 pixels beyond it.
        int widest = 0;
        for (int row = 0; row < list.Model().rowCount(); ++row)
            widest = std::max(widest, metrics.horizontalAdvance(Cell(list, row, column)));
        EXPECT_LE(widest + 4, width) << "column " << column;
    }
}

TEST(ListView, TheUpdatesItAnswers)
{
    LogWindow window(tracegen::BuildRealisticTraceLog(300));
    CTovikMonListView& list = *window.Frame().ListView();
    // Moves row 0 out of sight first, since otherwise the return to it after the restart could not
    // be noticed.
    list.scrollToBottom();
    ASSERT_NE(list.rowAt(0), 0);

    window.Doc().UpdateAllViews(nullptr, docview::kHintTraceRestarted, 0);
    EXPECT_EQ(list.Model().rowCount(), 300) << "a restart adds no row";
    EXPECT_EQ(list.rowAt(0), 0) << "and shows row 0";

    // The value 250 is a valid row far below the visible ones, so a list that acted on one of
    // these updates by scrolling to it would no longer have row 0 on top.
    for (docview::UpdateHint ignored : {0x01u, 0x02u, 0x08u, 0x80u, 0x400u, 0x801u}) {
        window.Doc().UpdateAllViews(nullptr, ignored, 250);
        EXPECT_EQ(list.rowAt(0), 0) << std::hex << ignored;
    }
    // The fill starts again at record 0. A list that appended without looking at its rows would
    // end up with 600.
    window.Doc().UpdateAllViews(nullptr, docview::kHintFirstFill, 0);
    EXPECT_EQ(list.Model().rowCount(), 300) << "a second fill adds none of the rows that are there";

    // Another view's list selection is shown, not selected.
    window.Doc().UpdateAllViews(nullptr, docview::kHintListSelection, 280);
    // Part of the row in the viewport is enough; intersects allows for a row cut off at an edge.
    EXPECT_TRUE(list.viewport()->rect().intersects(list.visualRect(list.model()->index(280, 0))));
    // Selecting a row sends an update of its own, as the next test shows, so answering an update
    // with a selection could send it round again.
    EXPECT_FALSE(list.selectionModel()->hasSelection());
}

TEST(ListView, SelectingARowDrivesTheTreeAndTheDump)
{
    LogWindow window(LogFile({AsciiRecord("OK"), FrameRecord(0x01, kSetupFrame, {.sequence = 2})}));
    HintProbe probe;
    // The probe joins the document as one more view, without a frame, and records the updates that
    // the other views receive.
    window.Doc().AddView(probe, nullptr);
    views::CTraceChildFrame& frame = window.Frame();
    CTovikMonListView& list = *frame.ListView();

    // visualRect gives viewport coordinates, which is why the click goes to the viewport and not
    // to the list.
    const QRect row1 = list.visualRect(list.model()->index(1, 3));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row1.center());
    // The update's value is the index of the selected record; the tree and the dump take the
    // record to show from it.
    EXPECT_EQ(probe.Values(docview::kHintListSelection), std::vector<docview::HintValue>{1});
    // Top item 1 is Layer 2, and its eighth child is the message.
    EXPECT_EQ(frame.TreeView()->topLevelItem(1)->child(7)->text(0), "Message: SETUP");
    EXPECT_EQ(frame.HexView()->DumpText().substr(0, 20), "0x0000  02 81 00 02 ");

    // The row is current and selected already, so this click changes nothing and the other views
    // need not rebuild.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, row1.center());
    EXPECT_EQ(probe.Values(docview::kHintListSelection).size(), 1u) << "the same row again is not sent again";

    // Moves from row 1 to row 0, which has to take the same path to the other views as the mouse.
    QTest::keyClick(list.viewport(), Qt::Key_Up);
    EXPECT_EQ(probe.Values(docview::kHintListSelection), (std::vector<docview::HintValue>{1, 0})) << "by the keyboard";
    EXPECT_EQ(frame.TreeView()->topLevelItem(1)->child(7)->text(0), "Message: OK");
}

// Row numbers in ascending order: selectedRows gives them in no promised order, so they are sorted
// before a test compares them.
std::vector<int> SelectedRows(const CTovikMonListView& list)
{
    std::vector<int> rows;
    for (const QModelIndex& index : list.selectionModel()->selectedRows())
        rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

TEST(ListView, SelectRecordsSelectsTheirRowsAndShowsTheFirstInTheTreeAndTheDump)
{
    LogWindow window(tracegen::BuildRealisticTraceLog(300));
    HintProbe probe;
    window.Doc().AddView(probe, nullptr);
    views::CTraceChildFrame& frame = window.Frame();
    CTovikMonListView& list = *frame.ListView();
    const trace::CTraceBuffer& buffer = *window.Doc().GetTraceBuffer();
    ASSERT_EQ(list.rowAt(0), 0);

    // The trace has 300 records, so valid indices run from 0 to 299; -1 and 300 lie just outside
    // on either side.
    frame.SelectRecords({250, 251, 262, -1, 300});
    EXPECT_EQ(SelectedRows(list), (std::vector<int>{250, 251, 262})) << "records that have no row are left out";
    EXPECT_EQ(list.currentIndex().row(), 250);
    EXPECT_TRUE(list.viewport()->rect().contains(list.visualRect(list.model()->index(250, 0)).center()))
        << "scrolled to the first";
    // Three rows are selected but one update goes out, with the first of them. An update for each
    // row would make the tree and the dump run through all three.
    EXPECT_EQ(probe.Values(docview::kHintListSelection), std::vector<docview::HintValue>{250}) << "one update";
    std::string dump;
    // The expected dump comes from the buffer itself, so the test does not depend on what the
    // generator put into record 250.
    buffer.FormatHexDump(250, dump);
    EXPECT_EQ(frame.HexView()->DumpText(), dump);
    // The tree shows the first line of a message. Without a line break find_first_of gives npos,
    // and substr then takes the whole text.
    const std::string message = buffer.GetMessage(250);
    EXPECT_EQ(frame.TreeView()->topLevelItem(1)->child(7)->text(0).toStdString(),
              "Message: " + message.substr(0, message.find_first_of("\r\n")));

    frame.SelectRecords({40});
    EXPECT_EQ(SelectedRows(list), std::vector<int>{40}) << "the earlier selection goes";
    buffer.FormatHexDump(40, dump);
    EXPECT_EQ(frame.HexView()->DumpText(), dump);

    // When no index is valid, the old selection must not be cleared first: row 40 stays selected
    // and no update is sent.
    frame.SelectRecords({-5, 1000});
    EXPECT_EQ(SelectedRows(list), std::vector<int>{40}) << "none of them there: the selection stays";
    EXPECT_EQ(probe.Values(docview::kHintListSelection), (std::vector<docview::HintValue>{250, 40}));

    // A click afterwards selects one row again.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.model()->index(41, 3)).center());
    EXPECT_EQ(SelectedRows(list), std::vector<int>{41});
}

TEST(ListView, TypingTheStartOfASequenceNumberFindsItsRow)
{
    LogWindow window(LogFile({AsciiRecord("a", {.sequence = 7}), AsciiRecord("b", {.sequence = 12}),
                              AsciiRecord("c", {.sequence = 123}), AsciiRecord("d", {.sequence = 9})}));
    CTovikMonListView& list = *window.Frame().ListView();
    const QModelIndex first = list.Model().index(0, 0);
    // The cell shows 007, but the search works on 7, so that typing a number without leading zeros
    // finds it.
    EXPECT_EQ(list.Model().data(first, views::kSearchTextRole).toString(), "7") << "plain decimal";
    // The search texts differ from the displayed ones here too: a colon before the hundredths
    // where the cell has a point, and "none" where the source cell is empty.
    EXPECT_EQ(list.Model().data(list.Model().index(0, 1), views::kSearchTextRole).toString(), "  10:20:30:00");
    EXPECT_EQ(list.Model().data(list.Model().index(0, 5), views::kSearchTextRole).toString(), "none");

    list.setFocus();
    // Two keys in quick succession make one search text. Both 12 and 123 start with it, and the
    // upper row is found.
    QTest::keyClicks(&list, "12");
    EXPECT_EQ(list.currentIndex().row(), 1);
    // Waits until Qt forgets the typed text. Without the pause the next key would extend it to
    // 121, which matches no row.
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    QTest::keyClicks(&list, "1");
    // Row 1 also starts with 1, but the search goes on below it and finds 123 in row 2.
    EXPECT_EQ(list.currentIndex().row(), 2) << "a new search starts below the current row";
    QTest::qWait(QApplication::keyboardInputInterval() + 50);
    QTest::keyClicks(&list, "9");
    EXPECT_EQ(list.currentIndex().row(), 3);
}

// The colour in the middle of a row's first cell, as painted.
QColor PaintedColour(CTovikMonListView& list, int row)
{
    // The grabbed image and visualRect both start at the viewport's corner, so at a scale of one
    // the cell's position is also the pixel's position.
    const QImage image = list.viewport()->grab().toImage();
    const QRect cell = list.visualRect(list.model()->index(row, 0));
    return image.pixelColor(cell.left() + 2, cell.center().y());
}

TEST(ListView, TheSelectedRowIsBlackWhileAnotherViewIsActive)
{
    LogWindow window(tracegen::BuildRealisticTraceLog(5));
    views::CTraceChildFrame& frame = window.Frame();
    CTovikMonListView& list = *frame.ListView();
    list.selectRow(2);
    list.setFocus();
    // The focus change and the repaint have to be through before the active view and the colours
    // are read.
    ProcessEvents();
    ASSERT_EQ(frame.GetActiveView(), &list);
    // While the list is active, its selected row has the palette's highlight colour. The
    // unselected row beside it gives the base colour, which shows that the sampled pixel does tell
    // the two apart.
    EXPECT_EQ(PaintedColour(list, 2), list.palette().color(QPalette::Active, QPalette::Highlight));
    EXPECT_EQ(PaintedColour(list, 1), list.palette().color(QPalette::Active, QPalette::Base));

    // The selection itself is untouched; moving the focus alone has to change how row 2 is
    // painted.
    frame.TreeView()->setFocus();
    ProcessEvents();
    ASSERT_EQ(frame.GetActiveView(), frame.TreeView()) << "the focus makes the active view";
    EXPECT_EQ(PaintedColour(list, 2), QColor(Qt::black));
}

}  // namespace
}  // namespace tovik::test
