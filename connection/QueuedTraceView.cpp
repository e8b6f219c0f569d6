/*
 * Attaches a windowless view to a document and, on the caller's thread, passes queued records to
 * it.
 */
#include "connection/QueuedTraceView.h"

namespace tovik::connection {

QueuedTraceView::~QueuedTraceView()
{
    if (auto* document = dynamic_cast<TraceDocument*>(GetDocument()))
        document->ReleaseTraceView(*this);
}

void QueuedTraceView::Show(CTovikMonDoc& document)
{
    // Attach first: the destructor and RunHandOffs both find the document through GetDocument.
    document.AddView(*this, nullptr);
    document.AddTraceView(*this, m_handOffs);
}

int QueuedTraceView::RunHandOffs(std::chrono::milliseconds wait, int limit)
{
    auto* document = dynamic_cast<CTovikMonDoc*>(GetDocument());
    // With no adapter document, records stay unhandled and the count is zero.
    if (!document) {
        m_handOffs.WaitForPost(wait);
        return 0;
    }
    return m_handOffs.WaitAndRun(
        wait, [document](const trace::TraceReaderParams& params) { document->OnTraceRecord(params); }, limit);
}

}  // namespace tovik::connection
