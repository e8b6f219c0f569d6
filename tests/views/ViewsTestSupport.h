#pragma once
// Trace windows as the program makes them, in an MDI area offscreen: over a log (a document that
// holds the records of a file) or over a live adapter document on the embedded simulated driver,
// made by a document template.

#include "connection/CTovikMonDoc.h"
#include "connection/TraceDocument.h"
#include "docview/DocTemplate.h"
#include "docview/View.h"
#include "driver/FennTavDriver.h"
#include "tests/connection/ConnectionTestSupport.h"
#include "tests/support/TempDir.h"
#include "tests/support/TraceBytes.h"
#include "views/CTraceChildFrame.h"
#include "views/CTovikMonListView.h"
#include "views/TraceFilterBar.h"

#include <QMdiArea>
#include <QPointer>

class QTableView;

#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

// Test failures show texts as texts.
void PrintTo(const QString& text, std::ostream* out);

namespace tovik::test {

// Runs the event loop (deferred deletes included) until done() or the patience runs out.
bool WaitFor(const std::function<bool()>& done, int patienceMs = static_cast<int>(kPatienceMs));
// Runs what is queued now, deferred deletes included.
void ProcessEvents();
// The widget as it shows now, saved as name in $TOVIK_SCREENSHOT_DIR when that is set.
void SaveScreenshot(QWidget& widget, const char* name);

// The cells of the table whose texts do not fit their columns' widths, as "row,column: text".
std::vector<std::string> CutCells(const QTableView& table);

// The records of the rows the list shows, in order.
std::vector<int> ShownRecords(const views::CTovikMonListView& list);
// Replaces the filter bar's text by typing, then presses Enter.
void TypeFilter(views::TraceFilterBar& bar, const QString& text);

// A view without a window that records every update its document sends.
class HintProbe : public docview::View {
public:
    struct Update {
        docview::UpdateHint hint;
        docview::HintValue value;
    };
    void OnUpdate(docview::View* sender, docview::UpdateHint hint, docview::HintValue value) override;
    std::vector<docview::HintValue> Values(docview::UpdateHint hint) const;

    std::vector<Update> updates;
};

// The main frame's MDI area; makes trace windows for a template and keeps track of them.
class TraceWindows : public docview::FrameFactory {
public:
    TraceWindows();
    ~TraceWindows() override;

    QMdiArea& Area() { return m_area; }
    docview::Frame* CreateFrame(docview::Document& document) override;
    void ShowMessage(std::string_view text) override { messages.emplace_back(text); }
    void AddToRecentFileList(const std::string&) override {}

    // The windows made so far that still exist.
    std::vector<views::CTraceChildFrame*> Frames() const;
    views::CTraceChildFrame* Last() const;

    std::vector<std::string> messages;

private:
    QMdiArea m_area;
    std::vector<QPointer<views::CTraceChildFrame>> m_frames;
};

// The least a document that shows a saved trace is: its records, dropped when it closes.
class LogDocument : public connection::TraceDocument {
public:
    LogDocument() : m_buffer(std::make_unique<trace::CTraceBuffer>()) {}
    trace::CTraceBuffer* GetTraceBuffer() const override { return m_buffer.get(); }
    void DeleteContents() override { m_buffer.reset(); }

private:
    std::unique_ptr<trace::CTraceBuffer> m_buffer;
};

// A trace window over the records of a log file.
class LogWindow {
public:
    explicit LogWindow(const Bytes& log);
    ~LogWindow();

    LogDocument& Doc() { return *m_doc; }
    views::CTraceChildFrame& Frame() { return *m_frame; }
    // Another window of the same document.
    views::CTraceChildFrame& NewWindow();
    TraceWindows& Windows() { return m_windows; }

private:
    TempDir m_dir;
    TraceWindows m_windows;
    docview::DocTemplate m_template;
    std::unique_ptr<LogDocument> m_doc;
    views::CTraceChildFrame* m_frame = nullptr;
};

// Adapter documents on the simulated driver (full speed, calls), opened through a template that
// makes trace windows.
class LiveWindows {
public:
    LiveWindows();
    ~LiveWindows();

    // Opens an adapter in a new trace window; null when that fails.
    connection::CTovikMonDoc* OpenAdapter();
    // Another window of document (New Window).
    views::CTraceChildFrame* NewWindow(connection::CTovikMonDoc& document);
    TraceWindows& Windows() { return m_windows; }
    ScriptedUi& Ui() { return m_ui; }
    docview::DocTemplate& Template() { return m_template; }
    std::vector<docview::Document*> Documents() const { return m_template.GetDocuments(); }

private:
    MessageCapture m_platformMessages;
    ScriptedUi m_ui;
    TempDir m_dir;
    driver::InstalledDriver m_driver;
    TraceWindows m_windows;
    docview::DocTemplate m_template;
};

}  // namespace tovik::test
