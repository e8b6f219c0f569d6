#include "views/AnalysisWindow.h"

#include "views/TableColumnFitter.h"
#include "views/TraceDocumentAccess.h"

#include <QHeaderView>
#include <QTableView>

namespace tovik::views {

AnalysisWindow::AnalysisWindow(std::shared_ptr<SharedTraceAnalysis> shared, BufferSource source, QWidget* parent)
    : QWidget(parent), m_shared(std::move(shared)), m_source(std::move(source))
{
    m_followTimer.setSingleShot(true);
    m_followTimer.setInterval(kFollowMilliseconds);
    connect(&m_followTimer, &QTimer::timeout, this, [this] { Refresh(); });
}

const trace::CTraceBuffer* AnalysisWindow::Buffer() const
{
    return m_source ? m_source() : TraceBufferOf(*this);
}

void AnalysisWindow::SetUpTable(QTableView& table)
{
    setFocusProxy(&table);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setSelectionMode(QAbstractItemView::SingleSelection);
    table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    table.setTabKeyNavigation(false);
    table.setWordWrap(false);
    table.verticalHeader()->hide();
    table.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table.verticalHeader()->setDefaultSectionSize(table.fontMetrics().height() + 6);
    table.horizontalHeader()->setStretchLastSection(true);
    // The last column too is kept as wide as its texts, so that it is never cut when the others
    // leave it little room; with room left it stretches to fill it.
    new TableColumnFitter(table);
}

void AnalysisWindow::Refresh()
{
    // A refresh still waiting on the timer is no longer needed, as this one takes its records too.
    m_followTimer.stop();
    if (const trace::CTraceBuffer* buffer = Buffer())
        m_shared->Follow(*buffer);
}

void AnalysisWindow::OnUpdate(docview::View*, docview::UpdateHint hint, docview::HintValue)
{
    if (hint == docview::kHintFirstFill)
        Refresh();
    else if ((hint & docview::kHintRecordAppended) && !m_followTimer.isActive())
        m_followTimer.start();
}

}  // namespace tovik::views
