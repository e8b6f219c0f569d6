#pragma once
// The window of a trace: the filter bar, below it the list of records, the decode tree of the
// selected record and its hex dump, in three rows of equal height that the user can move. All
// three views show the frame's document; the list is the frame's first view. The list shows the
// rows the bar's filter lets through; Ctrl+F goes to the bar.
//
// The frame holds its document's analysis (SharedTraceAnalysis), the one its filter reads call=N
// from and the document's calls and problems windows show: that of another window of the document
// when there is one, else one the maker makes. When it first shows records that are there already
// (a loaded log), it brings the analysis up to them while the window thread is idle, a few
// milliseconds at a time, so that the first call=N or calls window finds them taken.
//
// Closing it can take a while (its views go, and with its document's last window the document
// closes too, stopping the reader and destroying the records), so the frame hides at once and
// shows the wait cursor until its views are gone.

#include "views/MdiChildFrame.h"
#include "views/SharedTraceAnalysis.h"

#include <QList>
#include <QTimer>

#include <chrono>
#include <memory>

class QSplitter;

namespace tovik::docview {
class Document;
}

namespace tovik::views {

class CTovikMonHexView;
class CTovikMonListView;
class CTovikMonTreeView;
class TraceFilterBar;

class CTraceChildFrame : public MdiChildFrame {
public:
    // Slices of the idle analysis of a loaded log: how long one may hold the window thread, and
    // how long after the first show the first one comes (the list paints first).
    static constexpr std::chrono::milliseconds kIdleAnalysisSlice{4};
    static constexpr int kIdleAnalysisDelayMilliseconds = 50;

    // The frame and its three views, attached to document; makeAnalysis makes the document's
    // analysis when no window of it has one (without it, one without configured terminals).
    explicit CTraceChildFrame(docview::Document& document, QWidget* parent = nullptr,
                              SharedTraceAnalysis::Maker makeAnalysis = {});
    ~CTraceChildFrame() override;
    // The same, for a frame factory.
    static CTraceChildFrame* Create(docview::Document& document, QWidget* parent = nullptr)
    {
        return new CTraceChildFrame(document, parent);
    }

    CTovikMonListView* ListView() const { return m_list; }
    CTovikMonTreeView* TreeView() const { return m_tree; }
    CTovikMonHexView* HexView() const { return m_hex; }
    QSplitter* Splitter() const { return m_wndSplitter; }
    TraceFilterBar* FilterBar() const { return m_filterBar; }

    // Selects the rows of these records (indexes of the document's trace buffer) in the list,
    // scrolls to the first and shows it in the tree and hex views. When the filter hides any of
    // them it is taken off (the bar keeps it and says so), so that every one of them shows.
    void SelectRecords(const QList<int>& records);

    // The document's analysis, found or made now.
    std::shared_ptr<SharedTraceAnalysis> Analysis();
    // The analysis the frame holds, or null while it has none.
    const std::shared_ptr<SharedTraceAnalysis>& HeldAnalysis() const { return m_analysis; }
    // Whether the idle analysis of a loaded log still has records to take.
    bool IsAnalysingWhileIdle() const { return m_idleAnalysis.isActive(); }

protected:
    void OnFrameGoing() override;
    void showEvent(QShowEvent* event) override;

private:
    void ShareHeightEqually();
    void UpdateFilterCount();
    void AnalyseWhileIdle();

    QWidget* m_content;
    TraceFilterBar* m_filterBar;
    QSplitter* m_wndSplitter;
    CTovikMonListView* m_list;
    CTovikMonTreeView* m_tree;
    CTovikMonHexView* m_hex;
    SharedTraceAnalysis::Maker m_makeAnalysis;
    std::shared_ptr<SharedTraceAnalysis> m_analysis;
    QTimer m_idleAnalysis;
    bool m_sized = false;
    bool m_waitCursor = false;
};

}  // namespace tovik::views
