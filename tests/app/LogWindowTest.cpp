// Trace logs through the program's own dialogs: a capture saved at the close (the question, the
// save dialog with its filter and the name typed, the extension questions, the message when a name
// is taken), Open Log File into a log window, a load and a text save that show progress and can be
// cancelled, and Open Adapter while a log window is active.

#include "tests/app/AppTestSupport.h"

#include "app/LongWorkDialog.h"
#include "app/QtText.h"
#include "connection/ConnectionTexts.h"
#include "connection/CTovikLogDoc.h"
#include "connection/CTovikMonDoc.h"
#include "docview/CommandIds.h"
#include "listing/TextListing.h"
#include "tests/connection/ConnectionTestSupport.h"
#include "tests/support/TraceBytes.h"
#include "tests/views/ViewsTestSupport.h"
#include "views/CTovikMonListView.h"
#include "views/CTraceChildFrame.h"
#include "views/TraceListModel.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QApplication>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

namespace tovik::test {
namespace {

using namespace docview;

const QString kTextFilterName = QStringLiteral("ASCII Text files (*.txt)");
const QString kBinaryFilterName = QStringLiteral("Binary files (*.log)");

std::function<void(QDialog&)> CancelFileDialog(std::vector<SeenDialog>* seen = nullptr)
{
    return [seen](QDialog& dialog) {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        ASSERT_NE(files, nullptr);
        if (seen)
            seen->push_back({files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(),
                             files->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"))->currentText(),
                             files->directory().absolutePath()});
        files->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Cancel)->click();
    };
}

class LogWindowTest : public AppFixture {
protected:
    views::CTraceChildFrame* TraceFrame() { return dynamic_cast<views::CTraceChildFrame*>(Main().CurrentFrame()); }
    std::string InDir(const std::string& name) const { return captureDir.File(name).string(); }
    QString InDirQ(const std::string& name) const { return QString::fromStdString(InDir(name)); }

    // An adapter window whose trace holds at least rows records; the trace is left running.
    connection::CTovikMonDoc* CaptureRecords(int rows)
    {
        connection::CTovikMonDoc* document = OpenAdapterFromMenu();
        if (!document)
            return nullptr;
        answerer.buttons = {QMessageBox::No};
        ChooseMenuItem("&File", kCmdFileOpen);  // nothing: the adapter document is open already
        ChooseMenuItem("&Trace", kCmdDChannelTrace);
        views::CTraceChildFrame* frame = TraceFrame();
        if (!frame || !WaitFor([&] { return frame->ListView()->Model().rowCount() >= rows; }))
            return nullptr;
        answerer.boxTexts.clear();
        return document;
    }

    // Closes the current window by its close button.
    void CloseCurrentWindow()
    {
        QMdiSubWindow* frame = Main().MdiArea()->currentSubWindow();
        ASSERT_NE(frame, nullptr);
        frame->close();
        ProcessEvents();
    }

    std::vector<std::string> Rows() { return TraceRows(TraceFrame()); }

    // Open Log File, the path typed into its dialog.
    void OpenLogFile(const std::string& path)
    {
        // The dialog shows the files of the chosen filter only: the one of the file's kind.
        const bool text = std::filesystem::path(path).extension() == ".txt";
        answerer.dialogs.push_back(
            TypeIntoFileDialog(QString::fromStdString(path), text ? kTextFilterName : kBinaryFilterName));
        // The main menu's item, or that of the adapter and log menus.
        ChooseMenuItem("&File", Main().CurrentMenuId() == 128u ? kCmdOpenLogFile : kCmdOpenTraceFile);
        ProcessEvents();
    }
};

// The whole road: a live capture closed and saved as text, then one saved as a trace log that
// opens again in a log window with the rows the adapter window showed.
TEST_F(LogWindowTest, ACaptureSavedAsTextAndAsALogThatOpensAgain)
{
    Main().resize(1000, 700);
    ASSERT_NE(CaptureRecords(5), nullptr);
    const std::string first = dynamic_cast<connection::CTovikMonDoc*>(TraceFrame()->GetDocument())->GetCaptureFilePath();
    answerer.buttons = {QMessageBox::Yes};  // yes to the save question
    answerer.dialogs = {TypeIntoFileDialog(InDirQ("trace.txt"), kTextFilterName)};
    CloseCurrentWindow();
    ASSERT_TRUE(WaitFor([&] { return App().Templates()[0]->GetDocuments().empty(); }));
    EXPECT_EQ(answerer.boxTexts, std::vector<QString>{app::Latin1(connection::kNotSavedQuestion)});
    EXPECT_TRUE(std::filesystem::exists(InDir("trace.txt")));
    EXPECT_TRUE(std::filesystem::exists(InDir("trace.ext")));
    EXPECT_FALSE(std::filesystem::exists(first)) << "the capture went with the text save";

    connection::CTovikMonDoc* second = CaptureRecords(8);
    ASSERT_NE(second, nullptr);
    ChooseMenuItem("&Trace", kCmdDChannelTrace);  // the trace stops: the list shows every record
    answerer.boxTexts.clear();
    ProcessEvents();
    const std::vector<std::string> shown = Rows();
    answerer.dialogs = {TypeIntoFileDialog(InDirQ("trace.log"), kBinaryFilterName)};
    ChooseMenuItem("&File", kCmdFileSave);  // Save Trace File: no question, the dialog at once
    ASSERT_TRUE(WaitFor([&] { return App().Templates()[0]->GetDocuments().empty(); }));
    EXPECT_TRUE(answerer.boxTexts.empty());
    ASSERT_TRUE(std::filesystem::exists(InDir("trace.log")));

    OpenLogFile(InDir("trace.log"));
    ASSERT_NE(TraceFrame(), nullptr);
    auto* log = dynamic_cast<connection::CTovikLogDoc*>(TraceFrame()->GetDocument());
    ASSERT_NE(log, nullptr) << "a log window";
    EXPECT_EQ(Main().CurrentMenuId(), 134u);
    EXPECT_TRUE(TraceFrame()->isMaximized());
    EXPECT_EQ(log->GetTitle(), "trace.log");
    ASSERT_FALSE(shown.empty());
    // The file may hold a few records more than the adapter window got before its reader stopped.
    const std::vector<std::string> rows = Rows();
    ASSERT_GE(rows.size(), shown.size());
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(shown.size())), shown);
    EXPECT_TRUE(answerer.boxTexts.empty());
    SaveScreenshot(Main(), "log-window.png");
}

// Binary filter and a name typed without an extension: the dialog adds "txt", so question B comes;
// No shows the dialog again with that choice; a name that is taken is told and asked again;
// giving up then keeps the capture and says where.
TEST_F(LogWindowTest, TheSaveDialogsQuestionsAndATakenName)
{
    connection::CTovikMonDoc* document = CaptureRecords(3);
    ASSERT_NE(document, nullptr);
    const std::string capture = document->GetCaptureFilePath();
    test::WriteFileBytes(InDir("taken.log"), {'k', 'e', 'e', 'p'});
    std::vector<SeenDialog> seen;
    answerer.buttons = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok, QMessageBox::Ok};
    answerer.dialogs = {TypeIntoFileDialog(InDirQ("trace"), kBinaryFilterName, &seen),
                        TypeIntoFileDialog(InDirQ("taken.log"), kBinaryFilterName, &seen), CancelFileDialog(&seen)};
    CloseCurrentWindow();
    ASSERT_TRUE(WaitFor([&] { return App().Templates()[0]->GetDocuments().empty(); }));

    const std::string questionB = std::string(connection::kBinaryFilterTextExtensionStart) + "txt" +
                                  std::string(connection::kBinaryFilterTextExtensionEnd);
    const std::string taken =
        std::string(connection::kTargetExistsStart) + InDir("taken.log") + std::string(connection::kTargetExistsEnd);
    EXPECT_EQ(answerer.boxTexts,
              (std::vector<QString>{app::Latin1(connection::kNotSavedQuestion), app::Latin1(questionB),
                                    app::Latin1(taken),
                                    app::Latin1(std::string(connection::kCaptureKeptStart) + capture)}));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].fileName, QString::fromStdString(std::filesystem::path(capture).filename().string()));
    EXPECT_EQ(seen[0].filter, kTextFilterName) << "text files first";
    EXPECT_EQ(seen[1].fileName, QStringLiteral("trace.txt")) << "the last choice, with the default extension";
    EXPECT_EQ(seen[1].filter, kBinaryFilterName);
    EXPECT_EQ(seen[2].fileName, QStringLiteral("taken.log"));
    EXPECT_EQ(test::ReadFileText(InDir("taken.log")), "keep");
    EXPECT_FALSE(std::filesystem::exists(InDir("trace.txt")));
    EXPECT_TRUE(std::filesystem::exists(capture)) << "a failed save never becomes a deletion";
}

TEST_F(LogWindowTest, OpeningAListingOrABrokenLogOpensNoWindow)
{
    test::WriteFileBytes(InDir("source.log"), test::LogFile({test::AsciiRecord("OK")}));
    ASSERT_TRUE(listing::ExportTextListing(InDir("source.log"), InDir("listing.txt")));
    test::WriteFileBytes(InDir("unknown.log"),
                         test::LogFile({test::AsciiRecord("OK"), test::OpaqueRecord(8, test::Bytes{1, 2})}));
    struct Case {
        const char* file;
        QString message;
    };
    const Case cases[] = {
        {"listing.txt", QStringLiteral("This file is not a valid log file.")},
        {"unknown.log", QStringLiteral("Unknown Data Record Type")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        answerer.boxTexts.clear();
        OpenLogFile(InDir(c.file));
        EXPECT_EQ(answerer.boxTexts, std::vector<QString>{c.message});
        EXPECT_TRUE(Main().MdiArea()->subWindowList().isEmpty());
        EXPECT_TRUE(App().m_pLogTemplate->GetDocuments().empty());
    }
}

// Work that takes long: after a moment a modal progress dialog with the label; Cancel reaches the
// work, which then stops; the windows meanwhile take no input but go on running.
TEST_F(LogWindowTest, LongWorkShowsAProgressDialogThatCancels)
{
    std::atomic<int> reports{0};
    QString label;
    int progressShown = -1;
    answerer.dialogs = {[&](QDialog& dialog) {
        auto* progress = qobject_cast<QProgressDialog*>(&dialog);
        ASSERT_NE(progress, nullptr);
        label = progress->labelText();
        ASSERT_TRUE(WaitFor([&] { return progress->value() > 0; }));
        progressShown = progress->value();
        SaveScreenshot(*progress, "progress-dialog.png");
        QPushButton* cancel = progress->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        cancel->click();
    }};
    bool stopped = false;
    app::RunLongWorkWithProgress(&Main(), "Loading a long log", [&](const platform::ProgressCallback& progress) {
        // Half way at once, then waits for Cancel (or gives up after the tests' patience).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPatienceMs);
        while (std::chrono::steady_clock::now() < deadline) {
            ++reports;
            if (!progress(50, 100)) {
                stopped = true;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    EXPECT_TRUE(stopped);
    EXPECT_EQ(label, QStringLiteral("Loading a long log"));
    EXPECT_EQ(progressShown, 500) << "half of the bar";
    EXPECT_EQ(answerer.dialogsSeen, 1);
}

// Save Log File in a log window: the same dialog over the log's own path; its own name saves
// nothing, another name moves the file there, whatever the filter: a log is never made text.
TEST_F(LogWindowTest, SaveLogFileMovesTheLogAndNeverConvertsIt)
{
    test::WriteFileBytes(InDir("kept.log"), test::LogFile({test::AsciiRecord("OK"), test::AsciiRecord("again")}));
    const test::Bytes bytes = test::ReadFileBytes(InDir("kept.log"));
    OpenLogFile(InDir("kept.log"));
    ASSERT_NE(TraceFrame(), nullptr);
    auto* log = dynamic_cast<connection::CTovikLogDoc*>(TraceFrame()->GetDocument());
    ASSERT_NE(log, nullptr);

    std::vector<SeenDialog> seen;
    answerer.dialogs = {TypeIntoFileDialog(InDirQ("kept.log"), kBinaryFilterName, &seen)};
    ChooseMenuItem("&File", kCmdFileSave);
    EXPECT_EQ(test::ReadFileBytes(InDir("kept.log")), bytes) << "its own name: nothing happens";

    answerer.dialogs = {TypeIntoFileDialog(InDirQ("renamed.txt"), kTextFilterName, &seen)};
    ChooseMenuItem("&File", kCmdFileSave);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].fileName, QStringLiteral("kept.log"));
    EXPECT_EQ(seen[0].filter, kTextFilterName);
    EXPECT_EQ(seen[0].directory, QString::fromStdString(captureDir.Path().string()));
    EXPECT_FALSE(std::filesystem::exists(InDir("kept.log")));
    EXPECT_EQ(test::ReadFileBytes(InDir("renamed.txt")), bytes) << "moved, not converted";
    EXPECT_FALSE(std::filesystem::exists(InDir("renamed.ext")));
    EXPECT_EQ(log->GetTitle(), "renamed.txt");
    EXPECT_EQ(TraceFrame()->ListView()->Model().rowCount(), 2);
    EXPECT_TRUE(answerer.boxTexts.empty());
}

// Open Adapter from a log window: disabled while an adapter document exists, enabled otherwise.
TEST_F(LogWindowTest, OpenAdapterInALogWindowFollowsTheAdapterDocument)
{
    test::WriteFileBytes(InDir("small.log"), test::LogFile({test::AsciiRecord("OK")}));
    connection::CTovikMonDoc* adapter = OpenAdapterFromMenu();
    ASSERT_NE(adapter, nullptr);
    OpenLogFile(InDir("small.log"));
    ASSERT_NE(dynamic_cast<connection::CTovikLogDoc*>(TraceFrame()->GetDocument()), nullptr);
    ProcessEvents();
    EXPECT_FALSE(Action(kCmdFileOpen)->isEnabled());

    // The adapter window closed (its empty capture goes without a question).
    QMdiSubWindow* logFrame = Main().MdiArea()->currentSubWindow();
    for (QMdiSubWindow* frame : Main().MdiArea()->subWindowList())
        if (frame != logFrame)
            frame->close();
    ASSERT_TRUE(WaitFor([&] { return App().Templates()[0]->GetDocuments().empty(); }));
    Main().MdiArea()->setActiveSubWindow(logFrame);
    ProcessEvents();
    EXPECT_TRUE(Action(kCmdFileOpen)->isEnabled());
    EXPECT_TRUE(answerer.boxTexts.empty());
}

}  // namespace
}  // namespace tovik::test
