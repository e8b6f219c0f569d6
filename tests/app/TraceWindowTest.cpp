// The program end to end on the simulated adapter: File > Open Adapter, Trace > D Channel Trace,
// a live list, a selected row's tree and dump; Ctrl+N's choices; the main window closed with an
// adapter open.

#include "tests/app/AppTestSupport.h"

#include "app/QtText.h"
#include "connection/ConnectionTexts.h"
#include "connection/CTovikMonDoc.h"
#include "docview/CommandIds.h"
#include "tests/views/ViewsTestSupport.h"
#include "views/CTovikMonHexView.h"
#include "views/CTovikMonListView.h"
#include "views/CTovikMonTreeView.h"
#include "views/CTraceChildFrame.h"
#include "views/TraceListModel.h"

#include <QApplication>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <cstdlib>
#include <filesystem>

namespace tovik::test {
namespace {

using namespace docview;

class TraceWindowTest : public AppFixture {
protected:
    views::CTraceChildFrame* TraceFrame() { return dynamic_cast<views::CTraceChildFrame*>(Main().CurrentFrame()); }

    // Open Adapter, then D Channel Trace with its question answered No; the list holds rows.
    connection::CTovikMonDoc* StartLiveTrace(int rows)
    {
        connection::CTovikMonDoc* document = OpenAdapterFromMenu();
        if (!document)
            return nullptr;
        answerer.buttons = {QMessageBox::No};
        ChooseMenuItem("&Trace", kCmdDChannelTrace);
        views::CTraceChildFrame* frame = TraceFrame();
        if (!frame || !WaitFor([&] { return frame->ListView()->Model().rowCount() >= rows; }))
            return nullptr;
        return document;
    }
};

TEST_F(TraceWindowTest, OpenAdapterAndDChannelTraceShowALiveDecodedTrace)
{
    Main().resize(1000, 700);
    connection::CTovikMonDoc* document = StartLiveTrace(5);
    ASSERT_NE(document, nullptr);
    views::CTraceChildFrame* frame = TraceFrame();
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_EQ(answerer.boxTexts, std::vector<QString>{app::Latin1(connection::kRestartTraceQuestion)});
    EXPECT_EQ(Main().TraceStatusText(), app::Latin1(std::string(connection::kTraceStatusPrefix) +
                                                    document->GetCaptureFilePath()));

    // The list goes on filling while the trace runs.
    const int shown = frame->ListView()->Model().rowCount();
    ASSERT_TRUE(WaitFor([&] { return frame->ListView()->Model().rowCount() > shown + 3; }));

    // A SETUP among the rows, then the trace switched off again: the reader stops, the rows stay.
    views::CTovikMonListView* list = frame->ListView();
    const int messageColumn = list->model()->columnCount() - 1;
    int setup = -1;
    auto findSetup = [&] {
        for (int row = 0; row < list->model()->rowCount() && setup < 0; ++row)
            if (list->model()->index(row, messageColumn).data().toString() == "SETUP")
                setup = row;
        return setup >= 0;
    };
    ASSERT_TRUE(WaitFor(findSetup));
    ChooseMenuItem("&Trace", kCmdDChannelTrace);
    EXPECT_FALSE(document->IsDChannelTrace());
    EXPECT_FALSE(Action(kCmdDChannelTrace)->isChecked());

    // The SETUP chosen with the mouse: its decode tree and its dump.
    const QModelIndex chosen = list->model()->index(setup, 0);
    list->scrollTo(chosen, QAbstractItemView::PositionAtCenter);
    ProcessEvents();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(chosen).center());
    ProcessEvents();
    EXPECT_EQ(list->currentIndex().row(), setup);
    EXPECT_GT(frame->TreeView()->topLevelItemCount(), 0);
    EXPECT_GT(frame->HexView()->DumpLineCount(), 0);
    frame->TreeView()->expandAll();
    SaveScreenshot(Main(), "trace-window.png");
}

TEST_F(TraceWindowTest, CtrlNOffersTheThreeKindsAndMakesTheChosenOne)
{
    QStringList offered;
    auto choose = [&offered](int row) {
        return [&offered, row](QDialog& dialog) {
            auto* list = dialog.findChild<QListWidget*>();
            for (int i = 0; list && i < list->count(); ++i)
                offered.push_back(list->item(i)->text());
            if (row < 0) {
                dialog.reject();
                return;
            }
            list->setCurrentRow(row);
            dialog.accept();
        };
    };
    // The key as the user presses it, with the main window active.
    auto pressCtrlN = [this] {
        Main().activateWindow();
        QApplication::setActiveWindow(&Main());
        QTest::keyClick(&Main(), Qt::Key_N, Qt::ControlModifier);
        ProcessEvents();
    };

    answerer.dialogs = {choose(-1)};
    pressCtrlN();
    EXPECT_EQ(offered, (QStringList{"TovikM", "TovikM", "Log"}));
    EXPECT_EQ(Main().MdiArea()->subWindowList().size(), 0);

    offered.clear();
    answerer.dialogs = {choose(0)};
    pressCtrlN();
    EXPECT_EQ(offered.size(), 3);
    ASSERT_NE(TraceFrame(), nullptr);
    EXPECT_EQ(TraceFrame()->GetDocument()->GetTitle(), "TovikM1");
    EXPECT_EQ(Main().CurrentMenuId(), 129u);
}

// The status bar names the capture file of a running trace while its document lives; a log window
// opened afterwards shows no trace text of a document that has gone.
TEST_F(TraceWindowTest, TheTraceTextOfTheStatusBarGoesWithItsAdapterDocument)
{
    connection::CTovikMonDoc* document = StartLiveTrace(1);
    ASSERT_NE(document, nullptr);
    EXPECT_TRUE(Main().TraceStatusText().startsWith(app::Latin1(connection::kTraceStatusPrefix)));
    answerer.buttons = {QMessageBox::No};  // do not save the trace
    Main().CurrentFrame()->close();
    ASSERT_TRUE(WaitFor([&] { return App().Templates()[0]->GetDocuments().empty(); }));
    EXPECT_EQ(Main().TraceStatusText(), "");

    const char* source = std::getenv("TOVIK_SOURCE_DIR");
    App().OpenLogFile(QString::fromLocal8Bit(source ? source : ".") + QStringLiteral("/res/troubled-trace.log"));
    ProcessEvents();
    ASSERT_NE(TraceFrame(), nullptr);
    EXPECT_EQ(Main().CurrentMenuId(), 134u);
    EXPECT_EQ(Main().TraceStatusText(), "");
}

TEST_F(TraceWindowTest, ClosingTheMainWindowRunsTheClosingSequenceOnceFromTheCloseEvent)
{
    connection::CTovikMonDoc* document = StartLiveTrace(3);
    ASSERT_NE(document, nullptr);
    const std::filesystem::path capture = document->GetCaptureFilePath();
    ASSERT_TRUE(std::filesystem::exists(capture));
    answerer.boxTexts.clear();
    answerer.buttons = {QMessageBox::No};  // do not save the trace

    QPointer<views::CTraceChildFrame> frame = TraceFrame();
    EXPECT_TRUE(Main().close());
    // By the time the close event is over the document has closed, its windows still exist.
    EXPECT_EQ(answerer.boxTexts, std::vector<QString>{app::Latin1(connection::kNotSavedQuestion)});
    for (const auto& docTemplate : App().Templates())
        EXPECT_TRUE(docTemplate->GetDocuments().empty());
    EXPECT_EQ(Main().m_bAdapterDocOpen, 0);
    EXPECT_FALSE(std::filesystem::exists(capture));
    ProcessEvents();
    EXPECT_TRUE(frame.isNull());

    App().ExitInstance();
    ProcessEvents();
    EXPECT_EQ(answerer.boxTexts.size(), 1u);
}

}  // namespace
}  // namespace tovik::test
