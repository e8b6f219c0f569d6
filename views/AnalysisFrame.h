#pragma once
// The window of a trace document's calls or problems: an MDI child with one view, a CallsWindow or
// a ProblemsWindow, titled after the document ("trace.log - Calls"). It is no document window of
// its own (MdiChildFrame::IsDocumentWindow): closing it leaves the document open, and the document
// closes it with its last trace window, so nothing of it outlives the records it shows.
//
// Each document has at most one window of each kind; they share one analysis, the document's,
// with its trace windows' filters. Choosing a call
// selects its records in the document's trace window; activating a call or a problem also brings
// that trace window to the front.

#include "views/MdiChildFrame.h"

#include <QList>

#include <memory>

namespace tovik::views {

class AnalysisWindow;
class CTraceChildFrame;
class CallsWindow;
class ProblemsWindow;
class SharedTraceAnalysis;

class AnalysisFrame : public MdiChildFrame {
    Q_OBJECT

public:
    enum class Kind { Calls, Problems };

    // The frame and its window, attached to document; the window takes the document's records at
    // its first update.
    AnalysisFrame(Kind kind, docview::Document& document, std::shared_ptr<SharedTraceAnalysis> analysis,
                  QWidget* parent = nullptr);

    Kind WindowKind() const { return m_kind; }
    AnalysisWindow* Window() const { return m_window; }
    // The window as what it is, or null.
    CallsWindow* Calls() const;
    ProblemsWindow* Problems() const;

    // The open frame of kind that shows document, or null.
    static AnalysisFrame* Find(const docview::Document& document, Kind kind);
    // The analysis the document's windows (calls, problems or trace) already have, or null.
    static std::shared_ptr<SharedTraceAnalysis> SharedAnalysisOf(const docview::Document& document);

    // MdiChildFrame
    bool IsDocumentWindow() const override { return false; }
    void OnUpdateFrameTitle() override;

private:
    // Selects records in the document's trace window; brings it to the front when asked.
    void ShowInTraceWindow(const QList<int>& records, bool activate);

    Kind m_kind;
    AnalysisWindow* m_window;
};

// The document's first trace window that is not on its way out, or null.
CTraceChildFrame* TraceFrameOf(const docview::Document& document);

}  // namespace tovik::views
