#pragma once
// What the calls and the problems windows have in common: a view of a trace document whose
// analysis they share with the document's other analysis window, and how they follow the trace.
//
// The records come from the buffer source, or, without one, from the buffer of the window's
// document (asked afresh each time: it goes when the document closes). The first update takes the
// records the buffer holds; a record appended is taken, together with those that follow it, once
// a short timer has run out (a live trace hands records over one by one).

#include "docview/View.h"
#include "views/SharedTraceAnalysis.h"

#include <QTimer>
#include <QWidget>

class QTableView;

#include <functional>
#include <memory>

namespace tovik::trace {
class CTraceBuffer;
}

namespace tovik::views {

class AnalysisWindow : public QWidget, public docview::View {
    Q_OBJECT

public:
    using BufferSource = std::function<const trace::CTraceBuffer*()>;
    // How long appended records wait to be taken together.
    static constexpr int kFollowMilliseconds = 100;

    // Takes what the buffer gained; every window of the shared analysis is told.
    void Refresh();
    const std::shared_ptr<SharedTraceAnalysis>& Shared() const { return m_shared; }
    const analysis::TraceAnalysis& Analysis() const { return m_shared->Analysis(); }
    bool IsRefreshPending() const { return m_followTimer.isActive(); }

    // docview::View
    void OnUpdate(docview::View* sender, docview::UpdateHint hint, docview::HintValue value) override;

protected:
    AnalysisWindow(std::shared_ptr<SharedTraceAnalysis> shared, BufferSource source, QWidget* parent);
    // The buffer of the trace, or null (none, or its document has closed).
    const trace::CTraceBuffer* Buffer() const;
    // The table of the window as both windows show theirs: it takes the window's focus; whole rows
    // chosen one at a time, Tab going on to the window's next control, nothing edited, one line per
    // row, the columns as wide as the texts of the rows, also of those that come later
    // (TableColumnFitter), and the last one stretched over the room left.
    void SetUpTable(QTableView& table);

private:
    std::shared_ptr<SharedTraceAnalysis> m_shared;
    BufferSource m_source;
    QTimer m_followTimer;
};

}  // namespace tovik::views
