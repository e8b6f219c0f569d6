#include "views/AnalysisWindow.h"

#include "views/TraceDocumentAccess.h"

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

void AnalysisWindow::Refresh()
{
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
