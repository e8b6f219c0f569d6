/*
 * Drives real trace windows for the tests: it runs the Qt event loop by hand, types into the
 * filter bar, and reads back what the views show. TraceWindows makes the frames inside one window
 * area and keeps track of those still alive. LogWindow and LiveWindows each put a document
 * template on top of it, the first over a log file loaded from disk, the second over the simulated
 * driver. Frames may be deleted through posted events, so opening and closing steps end with
 * ProcessEvents, and the destructors let documents go before the windows that show them.
 */
#include "tests/views/ViewsTestSupport.h"

#include "platform/Registry.h"
#include "views/CTovikMonListView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <QEvent>
#include <QLineEdit>
#include <QStyle>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

// GoogleTest finds this through the argument's namespace. QString is a global type, so the
// function has to stay outside tovik.
void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace tovik::test {
namespace {

// Seven fields parted by newlines, the first and fourth empty. Dropping a newline would shift
// every field after it.
constexpr char kAdapterDocString[] = "\nTovikM\nTovikM\n\n.log\nTovikMon.Document\nTovikM Document";

}  // namespace

void ProcessEvents()
{
    // Outside a running exec() loop, processEvents leaves deleteLater() requests waiting, so they
    // are sent explicitly: first those already posted, then those the processed events caused.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void SaveScreenshot(QWidget& widget, const char* name)
{
    // Without the variable nothing is saved and nothing fails. With it, a failed save fails the
    // test, and the directory must exist already.
    const QByteArray directory = qgetenv("TOVIK_SCREENSHOT_DIR");
    if (!directory.isEmpty()) {
        EXPECT_TRUE(widget.grab().save(QString::fromLocal8Bit(directory) + QLatin1Char('/') + QLatin1String(name)));
    }
}

std::vector<std::string> CutCells(const QTableView& table)
{
    // The room an item's text has is the column's width less a margin on either side.
    const int margin = table.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &table) + 1;
    const QAbstractItemModel& model = *table.model();
    std::vector<std::string> cut;
    for (int row = 0; row < model.rowCount(); ++row) {
        for (int column = 0; column < model.columnCount(); ++column) {
            const QString text = model.index(row, column).data().toString();
            // With a margin of 3, a text 50 pixels wide needs 56: a column of 56 is enough, one of
            // 55 is reported as "row,column: text".
            if (table.fontMetrics().horizontalAdvance(text) + 2 * margin > table.columnWidth(column))
                cut.push_back(std::to_string(row) + ',' + std::to_string(column) + ": " + text.toStdString());
        }
    }
    return cut;
}

bool WaitFor(const std::function<bool()>& done, int patienceMs)
{
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before the time, so one that already holds succeeds at once, and one
    // met during the last pass still counts.
    while (!done()) {
        if (timer.elapsed() > patienceMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Lets a condition that waits for an object's deletion come true.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void HintProbe::OnUpdate(docview::View*, docview::UpdateHint hint, docview::HintValue value)
{
    updates.push_back({hint, value});
}

std::vector<docview::HintValue> HintProbe::Values(docview::UpdateHint hint) const
{
    // Keeps the order of arrival and any duplicates, so tests can count the updates too.
    std::vector<docview::HintValue> values;
    for (const Update& update : updates)
        if (update.hint == hint)
            values.push_back(update.value);
    return values;
}

std::vector<int> ShownRecords(const views::CTovikMonListView& list)
{
    std::vector<int> records;
    // Turns each shown row into its record number, so the result can be compared with the buffer
    // whatever the filter hides.
    for (int row = 0; row < list.Shown().rowCount(); ++row)
        records.push_back(list.Shown().RecordOfRow(row));
    return records;
}

void TypeFilter(views::TraceFilterBar& bar, const QString& text)
{
    QLineEdit& edit = *bar.Edit();
    edit.setFocus();
    // Typing replaces the selected old text. An empty text has no keys to type, so Backspace
    // removes the selection instead, and Return follows in both cases.
    edit.selectAll();
    if (text.isEmpty())
        QTest::keyClick(&edit, Qt::Key_Backspace);
    else
        QTest::keyClicks(&edit, text);
    QTest::keyClick(&edit, Qt::Key_Return);
}

TraceWindows::TraceWindows()
{
    // A fixed size and a shown area give the lists a real viewport, which the checks on visible
    // rows depend on.
    m_area.resize(1000, 740);
    m_area.show();
}

TraceWindows::~TraceWindows()
{
    ProcessEvents();
}

docview::Frame* TraceWindows::CreateFrame(docview::Document& document)
{
    auto* frame = views::CTraceChildFrame::Create(document);
    m_area.addSubWindow(frame);
    // Entries go null when their frame is deleted. Frames() skips those, so Last() is the newest
    // frame still alive, or null.
    m_frames.emplace_back(frame);
    return frame;
}

std::vector<views::CTraceChildFrame*> TraceWindows::Frames() const
{
    std::vector<views::CTraceChildFrame*> frames;
    for (const auto& frame : m_frames)
        if (frame)
            frames.push_back(frame.data());
    return frames;
}

views::CTraceChildFrame* TraceWindows::Last() const
{
    const auto frames = Frames();
    return frames.empty() ? nullptr : frames.back();
}

LogWindow::LogWindow(const Bytes& log)
    : m_template(134, "\nLog\nLog\n\n.log\nLog.Document\nLog Document", nullptr, m_windows),
      m_doc(std::make_unique<LogDocument>())
{
    const auto path = m_dir.File("test.log");
    WriteFileBytes(path, log);
    // Loaded before the first update of the frame, so the views start with the records in place.
    EXPECT_TRUE(m_doc->GetTraceBuffer()->LoadLogFile(path.string()));
    m_frame = static_cast<views::CTraceChildFrame*>(m_windows.CreateFrame(*m_doc));
    m_template.InitialUpdateFrame(*m_frame, *m_doc);
    ProcessEvents();
}

LogWindow::~LogWindow()
{
    // The document goes first, while m_windows still exists to handle the events this posts.
    m_doc.reset();
    ProcessEvents();
}

views::CTraceChildFrame& LogWindow::NewWindow()
{
    auto* frame = static_cast<views::CTraceChildFrame*>(m_windows.CreateFrame(*m_doc));
    m_template.InitialUpdateFrame(*frame, *m_doc);
    ProcessEvents();
    return *frame;
}

LiveWindows::LiveWindows()
    : m_template(129, kAdapterDocString,
                 [this] {
                     auto document = std::make_unique<connection::CTovikMonDoc>(m_ui);
                     document->SetCaptureDirectory(m_dir.Path());
                     return document;
                 },
                 m_windows)
{
    // The registry text is in place before the driver is installed and before a document can be
    // opened.
    platform::LoadRegistryText(RegistryWithLine(TwoTerminalValues()), "test registry");
    platform::ErrorCode error = 0;
    m_driver = driver::InstallFennTavDriver(FastConfig(driver::ScenarioKind::Calls), &error);
    EXPECT_TRUE(m_driver.registration.IsValid()) << "the driver could not be installed: " << error;
}

LiveWindows::~LiveWindows()
{
    // Documents close while the driver and the registry are still there. The registry is reset
    // last, so its values do not reach the next test.
    m_template.CloseAllDocuments();
    ProcessEvents();
    platform::ResetRegistry();
}

connection::CTovikMonDoc* LiveWindows::OpenAdapter()
{
    docview::Document* document = m_template.OpenDocumentFile("Fenn Tarnwell PCI ISDN Adapter");
    ProcessEvents();
    // Gives null both when nothing was opened and when the document is of another type.
    return dynamic_cast<connection::CTovikMonDoc*>(document);
}

views::CTraceChildFrame* LiveWindows::NewWindow(connection::CTovikMonDoc& document)
{
    auto* frame = static_cast<views::CTraceChildFrame*>(m_template.CreateNewFrame(document));
    // A frame that could not be made is passed on as null for the test to check.
    if (frame)
        m_template.InitialUpdateFrame(*frame, document);
    ProcessEvents();
    return frame;
}

}  // namespace tovik::test
