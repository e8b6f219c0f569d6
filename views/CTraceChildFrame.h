#pragma once
// The window of a trace: the filter bar, below it the list of records, the decode tree of the
// selected record and its hex dump, in three rows of equal height that the user can move. All
// three views show the frame's document; the list is the frame's first view. The list shows the
// rows the bar's filter lets through; Ctrl+F goes to the bar.
//
// Closing it can take a while (its views go, and with its document's last window the document
// closes too, stopping the reader and destroying the records), so the frame hides at once and
// shows the wait cursor until its views are gone.

#include "views/MdiChildFrame.h"

#include <QList>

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
    // The frame and its three views, attached to document.
    explicit CTraceChildFrame(docview::Document& document, QWidget* parent = nullptr);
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

protected:
    void OnFrameGoing() override;
    void showEvent(QShowEvent* event) override;

private:
    void ShareHeightEqually();
    void UpdateFilterCount();

    QWidget* m_content;
    TraceFilterBar* m_filterBar;
    QSplitter* m_wndSplitter;
    CTovikMonListView* m_list;
    CTovikMonTreeView* m_tree;
    CTovikMonHexView* m_hex;
    bool m_sized = false;
    bool m_waitCursor = false;
};

}  // namespace tovik::views
