// The program end to end on the simulated adapter: File > Open Adapter, Trace > D Channel Trace,
// a live list, a selected row's tree and dump; Ctrl+N's choices; the main window closed with an
// adapter open.

#include "tests/app/AppTestSupport.h"

#include "app/CSelectAdapterDlg.h"
#include "app/ElidedLabel.h"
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
#include <QStatusBar>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace tovik::test {
namespace {

using namespace docview;

class TraceWindowTest : public AppFixture {
protected:
    TraceWindowTest() = default;
    explicit TraceWindowTest(driver::DriverConfig config, const std::filesystem::path& captureDirectory = {})
        : AppFixture(std::move(config), RegistryWithLine(TwoTerminalValues()), captureDirectory)
    {
    }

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

// The window the README shows: the status bar names a capture file where the program started by
// scripts/run.sh puts it, in run/ of the build tree, not one in a temporary folder.
class ReadmeTraceWindowTest : public TraceWindowTest {
protected:
    ReadmeTraceWindowTest() : TraceWindowTest(FastConfig(driver::ScenarioKind::Calls), RunFolder()) {}

    static std::filesystem::path RunFolder()
    {
        const std::filesystem::path folder = std::filesystem::path(TOVIK_BUILD_DIR) / "run";
        std::filesystem::create_directories(folder);
        return folder;
    }
};

TEST_F(ReadmeTraceWindowTest, OpenAdapterAndDChannelTraceShowALiveDecodedTrace)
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

// Capture files in a folder whose path is longer than the status bar has room for.
class LongCapturePathTest : public TraceWindowTest {
protected:
    LongCapturePathTest() : TraceWindowTest(FastConfig(driver::ScenarioKind::Calls), Folder())
    {
        std::filesystem::create_directories(Folder());
    }
    ~LongCapturePathTest() override { std::filesystem::remove_all(Top()); }

    static std::filesystem::path Top()
    {
        return std::filesystem::temp_directory_path() / UniqueInstanceName("long-path").toStdString();
    }
    static std::filesystem::path Folder() { return Top() / std::string(60, 'a') / std::string(60, 'b'); }
};

// The long path shows cut in the middle, the start and the file's name still there, with the
// whole text as the pane's tooltip; given the room, the whole text shows.
TEST_F(LongCapturePathTest, ShowsCutInTheMiddleWithTheWholeAsItsTooltip)
{
    Main().resize(1000, 700);
    const std::filesystem::path folder = Folder();
    connection::CTovikMonDoc* document = StartLiveTrace(1);
    ASSERT_NE(document, nullptr);
    ProcessEvents();

    const QString whole = app::Latin1(std::string(connection::kTraceStatusPrefix) + document->GetCaptureFilePath());
    ASSERT_TRUE(whole.contains(QString::fromStdString(folder.string())));
    const app::ElidedLabel& pane = *Main().TraceStatusPane();
    EXPECT_EQ(Main().TraceStatusText(), whole);
    EXPECT_EQ(pane.toolTip(), whole);
    const QString shown = pane.ShownText();
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(app::Latin1(connection::kTraceStatusPrefix))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("/trc0000.log"))) << shown.toStdString();
    EXPECT_LE(pane.fontMetrics().horizontalAdvance(shown), pane.contentsRect().width());
    EXPECT_GT(pane.width(), Main().width() / 2) << "the pane takes the room the bar has";
    EXPECT_LE(pane.geometry().right(), Main().StatusBar()->width());
    SaveScreenshot(*Main().StatusBar(), "status-bar-long-path.png");

    Main().resize(pane.fontMetrics().horizontalAdvance(whole) + 400, 700);
    ProcessEvents();
    EXPECT_EQ(pane.ShownText(), whole);
    SaveScreenshot(*Main().StatusBar(), "status-bar-whole-path.png");

    answerer.buttons = {QMessageBox::No};  // do not save the trace
    Main().CurrentFrame()->close();
    ASSERT_TRUE(WaitFor([&] { return App().Templates()[0]->GetDocuments().empty(); }));
}

// Two adapters, each traced in a document of its own.
class TwoAdapterTraceTest : public TraceWindowTest {
protected:
    TwoAdapterTraceTest() : TraceWindowTest(ConfigWithAdapters({"Card0", "Card1"})) {}

    // File > Open Adapter with the adapter of row chosen, then D Channel Trace; the document once
    // its trace window shows a record, or null.
    connection::CTovikMonDoc* TraceAdapter(int row)
    {
        answerer.dialogs = {[row](QDialog& dialog) {
            auto* select = qobject_cast<app::CSelectAdapterDlg*>(&dialog);
            ASSERT_NE(select, nullptr);
            select->List()->setCurrentRow(row);
            dialog.accept();
        }};
        connection::CTovikMonDoc* document = OpenAdapterFromMenu();
        views::CTraceChildFrame* frame = TraceFrame();
        if (!document || !frame)
            return nullptr;
        EXPECT_EQ(Main().TraceStatusText(), "") << "the document traces nothing yet";
        answerer.buttons = {QMessageBox::No};
        ChooseMenuItem("&Trace", kCmdDChannelTrace);
        if (!WaitFor([&] { return frame->ListView()->Model().rowCount() > 0; }))
            return nullptr;
        return document;
    }
};

// The status bar names the capture file of the current window's document (a log window's: none),
// and closing the other document leaves that text alone.
TEST_F(TwoAdapterTraceTest, EachAdapterDocumentHasItsOwnTraceText)
{
    auto traceText = [](const connection::CTovikMonDoc& document) {
        return app::Latin1(std::string(connection::kTraceStatusPrefix) + document.GetCaptureFilePath());
    };
    auto activate = [this](QMdiSubWindow* frame) {
        Main().MdiArea()->setActiveSubWindow(frame);
        ProcessEvents();
    };
    connection::CTovikMonDoc* first = TraceAdapter(0);
    ASSERT_NE(first, nullptr);
    views::CTraceChildFrame* firstFrame = TraceFrame();
    EXPECT_EQ(Main().TraceStatusText(), traceText(*first));

    const char* source = std::getenv("TOVIK_SOURCE_DIR");
    App().OpenLogFile(QString::fromLocal8Bit(source ? source : ".") + QStringLiteral("/res/troubled-trace.log"));
    ProcessEvents();
    views::CTraceChildFrame* logFrame = TraceFrame();
    ASSERT_NE(logFrame, firstFrame);
    EXPECT_EQ(Main().TraceStatusText(), "");

    // The second document: Ctrl+N's first kind, then the other adapter opened in its window.
    answerer.dialogs = {[](QDialog& dialog) {
        dialog.findChild<QListWidget*>()->setCurrentRow(0);
        dialog.accept();
    }};
    QApplication::setActiveWindow(&Main());
    QTest::keyClick(&Main(), Qt::Key_N, Qt::ControlModifier);
    ProcessEvents();
    connection::CTovikMonDoc* second = TraceAdapter(1);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    views::CTraceChildFrame* secondFrame = TraceFrame();
    ASSERT_NE(traceText(*second), traceText(*first));
    EXPECT_EQ(Main().TraceStatusText(), traceText(*second));
    activate(firstFrame);
    EXPECT_EQ(Main().TraceStatusText(), traceText(*first));

    answerer.buttons = {QMessageBox::No};  // do not save the second trace
    secondFrame->close();
    ASSERT_TRUE(WaitFor([&] { return App().Templates()[0]->GetDocuments().size() == 1; }));
    EXPECT_EQ(Main().CurrentFrame(), firstFrame);
    EXPECT_EQ(Main().TraceStatusText(), traceText(*first));
    EXPECT_EQ(Main().m_bAdapterDocOpen, 1) << "the first adapter document is still open";
    activate(logFrame);
    EXPECT_EQ(Main().TraceStatusText(), "");
    activate(firstFrame);
    EXPECT_EQ(Main().TraceStatusText(), traceText(*first));

    // The document left still has its own connection: its closing requests are answered.
    answerer.buttons = {QMessageBox::No};
    firstFrame->close();
    EXPECT_TRUE(WaitFor([&] { return App().Templates()[0]->GetDocuments().empty(); }));
    EXPECT_EQ(std::ranges::count(answerer.boxTexts, app::Latin1(connection::kDriverNotRespondingText)), 0);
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
