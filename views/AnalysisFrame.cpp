/*
 * Builds the calls or problems window of a trace document and ties it to the document's trace
 * window. The constructor creates the view, connects its signals and attaches it to the document.
 * From then on a choice in the view goes through ShowInTraceWindow to the frame TraceFrameOf
 * finds. The lookups all walk FramesShowing and tell frames apart by dynamic_cast, so nothing here
 * keeps a list of open windows.
 */
#include "views/AnalysisFrame.h"

#include "docview/Document.h"
#include "views/CTovikMonListView.h"
#include "views/CTraceChildFrame.h"
#include "views/CallsWindow.h"
#include "views/ProblemsWindow.h"

namespace tovik::views {
namespace {

constexpr char kTitleSeparator[] = " - ";

// The open analysis frames of the document.
std::vector<AnalysisFrame*> AnalysisFramesOf(const docview::Document& document)
{
    std::vector<AnalysisFrame*> frames;
    for (MdiChildFrame* frame : FramesShowing(document))
        if (auto* analysis = dynamic_cast<AnalysisFrame*>(frame))
            frames.push_back(analysis);
    return frames;
}

}  // namespace

AnalysisFrame::AnalysisFrame(Kind kind, docview::Document& document, std::shared_ptr<SharedTraceAnalysis> analysis,
                             QWidget* parent)
    : MdiChildFrame(parent), m_kind(kind)
{
    // The kind fixed here is what Calls() and Problems() later rely on for their static_cast, so
    // each branch must create the window type that matches it.
    if (kind == Kind::Calls) {
        auto* calls = new CallsWindow(std::move(analysis));
        // Choosing a call passes false, which leaves activation and focus alone, so the user can
        // go on through the list of calls.
        connect(calls, &CallsWindow::callChosen, this,
                [this](int, const QList<int>& records) { ShowInTraceWindow(records, false); });
        connect(calls, &CallsWindow::callActivated, this,
                [this](int, const QList<int>& records) { ShowInTraceWindow(records, true); });
        m_window = calls;
    } else {
        auto* problems = new ProblemsWindow(std::move(analysis));
        connect(problems, &ProblemsWindow::recordChosen, this,
                [this](int record) { ShowInTraceWindow({record}, true); });
        m_window = problems;
    }
    // m_window has no initial value in the class; both branches have set it by this point.
    SetContent(m_window);
    document.AddView(*m_window, this);
}

CallsWindow* AnalysisFrame::Calls() const
{
    return m_kind == Kind::Calls ? static_cast<CallsWindow*>(m_window) : nullptr;
}

ProblemsWindow* AnalysisFrame::Problems() const
{
    return m_kind == Kind::Problems ? static_cast<ProblemsWindow*>(m_window) : nullptr;
}

AnalysisFrame* AnalysisFrame::Find(const docview::Document& document, Kind kind)
{
    for (AnalysisFrame* frame : AnalysisFramesOf(document))
        if (frame->WindowKind() == kind)
            return frame;
    return nullptr;
}

// The first frame that has an analysis decides. A trace frame that holds none is passed over, and
// the search goes on.
std::shared_ptr<SharedTraceAnalysis> AnalysisFrame::SharedAnalysisOf(const docview::Document& document)
{
    for (MdiChildFrame* frame : FramesShowing(document)) {
        if (auto* analysis = dynamic_cast<AnalysisFrame*>(frame))
            return analysis->Window()->Shared();
        if (auto* trace = dynamic_cast<CTraceChildFrame*>(frame); trace && trace->HeldAnalysis())
            return trace->HeldAnalysis();
    }
    return nullptr;
}

// Without a document the title stays as it was.
void AnalysisFrame::OnUpdateFrameTitle()
{
    if (docview::Document* document = GetDocument())
        setWindowTitle(QString::fromLatin1(document->GetTitle()) + QLatin1String(kTitleSeparator) +
                       m_window->windowTitle());
}

// Does nothing when the frame has no document or the document has no trace window. The selection
// is made in either case; activate only decides whether the focus moves too.
void AnalysisFrame::ShowInTraceWindow(const QList<int>& records, bool activate)
{
    docview::Document* document = GetDocument();
    CTraceChildFrame* trace = document ? TraceFrameOf(*document) : nullptr;
    if (!trace)
        return;
    trace->SelectRecords(records);
    if (!activate)
        return;
    // The keys go on from the chosen records, whichever pane of the window had the focus last.
    trace->ActivateFrame(true);
    trace->ListView()->setFocus(Qt::OtherFocusReason);
}

// With several trace windows on one document, the first in FramesShowing order is taken.
CTraceChildFrame* TraceFrameOf(const docview::Document& document)
{
    for (MdiChildFrame* frame : FramesShowing(document))
        if (auto* trace = dynamic_cast<CTraceChildFrame*>(frame))
            return trace;
    return nullptr;
}

}  // namespace tovik::views
