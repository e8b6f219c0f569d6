// The trace window's frame: its three rows, its title, the active view, and its closing.

#include "tests/views/ViewsTestSupport.h"

#include "views/CTovikMonHexView.h"
#include "views/CTovikMonListView.h"
#include "views/CTovikMonTreeView.h"

#include <QApplication>
#include <QPointer>
#include <QSplitter>

#include <gtest/gtest.h>

namespace tovik::test {
namespace {

TEST(TraceFrame, OpensMaximisedWithListTreeAndHexInThreeEqualRows)
{
    // The log is held by the test object, so each test opens a window of its own over one record.
    LogWindow window(LogFile({AsciiRecord("OK")}));
    views::CTraceChildFrame& frame = window.Frame();
    EXPECT_TRUE(frame.isMaximized());
    QSplitter& splitter = *frame.Splitter();
    ASSERT_EQ(splitter.count(), 3);
    EXPECT_EQ(splitter.widget(0), frame.ListView());
    EXPECT_EQ(splitter.widget(1), frame.TreeView());
    EXPECT_EQ(splitter.widget(2), frame.HexView());
    const QList<int> sizes = splitter.sizes();
    // Rules out rows that are equal because they have all collapsed.
    EXPECT_GT(sizes[0], 100);
    // The splitter works in whole pixels, so a height that does not divide by three leaves
    // neighbouring rows one pixel apart.
    EXPECT_LE(std::abs(sizes[0] - sizes[1]), 1);
    EXPECT_LE(std::abs(sizes[1] - sizes[2]), 1);
    ASSERT_FALSE(frame.GetViews().empty());
    EXPECT_EQ(frame.GetViews().front(), frame.ListView()) << "the list is the first view";
    EXPECT_EQ(frame.GetActiveView(), frame.ListView());
}

TEST(TraceFrame, TitlesNumberTheWindowsOfADocument)
{
    LogWindow window(LogFile({AsciiRecord("OK")}));
    window.Doc().SetTitle("trace.log");
    EXPECT_EQ(window.Frame().windowTitle(), "trace.log");
    // Opening a second window also changes the title of the first, which had no number while it
    // was alone.
    views::CTraceChildFrame& second = window.NewWindow();
    EXPECT_EQ(window.Frame().windowTitle(), "trace.log:1");
    EXPECT_EQ(second.windowTitle(), "trace.log:2");
    second.close();
    // Read straight after close, with no events processed, so the number has to go during the
    // close and not when the frame is deleted.
    EXPECT_EQ(window.Frame().windowTitle(), "trace.log");
}

TEST(TraceFrame, ClosingHidesAtOnceAndWaitsWithTheWaitCursorUntilTheViewsAreGone)
{
    LogWindow window(LogFile({AsciiRecord("OK")}));
    views::CTraceChildFrame& second = window.NewWindow();
    // A QPointer turns null when its object is destroyed, which lets the test see the moment the
    // list goes.
    QPointer<views::CTovikMonListView> list = second.ListView();
    // Two windows with three views each; after the close, three are left.
    ASSERT_EQ(window.Doc().GetViews().size(), 6u);

    EXPECT_TRUE(second.close());
    EXPECT_FALSE(second.isVisible());
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_FALSE(list.isNull()) << "the views go when the event loop gets to them";

    // Runs the deletions that close left to the event loop, and with them the return of the normal
    // cursor.
    ProcessEvents();
    EXPECT_TRUE(list.isNull());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(window.Doc().GetViews().size(), 3u) << "the other window's views stay";
    EXPECT_FALSE(window.Doc().IsClosing());
}

TEST(TraceFrame, ClosingTheLastWindowClosesTheDocument)
{
    LogWindow window(LogFile({AsciiRecord("OK")}));
    QPointer<views::CTraceChildFrame> frame = &window.Frame();
    // The document closes inside this call: both checks below come before any event is processed,
    // while the frame itself is gone only after ProcessEvents.
    frame->close();
    EXPECT_TRUE(window.Doc().IsClosing());
    EXPECT_EQ(window.Doc().GetTraceBuffer(), nullptr) << "the document's closing ran";
    ProcessEvents();
    EXPECT_TRUE(frame.isNull());
}

}  // namespace
}  // namespace tovik::test
