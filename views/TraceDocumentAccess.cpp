/*
 * Finds the trace document behind a view with a checked cast at each call, and passes on its
 * buffer, its record receiver or the view's offer to be the reader's target. With another kind of
 * document, or none, the result is null or an empty function, or the call does nothing.
 */
#include "views/TraceDocumentAccess.h"

#include "connection/CTovikMonDoc.h"
#include "connection/TraceDocument.h"
#include "docview/View.h"

namespace tovik::views {
namespace {

connection::TraceDocument* TraceDocumentOf(const docview::View& view)
{
    return dynamic_cast<connection::TraceDocument*>(view.GetDocument());
}

}  // namespace

trace::CTraceBuffer* TraceBufferOf(const docview::View& view)
{
    const connection::TraceDocument* document = TraceDocumentOf(view);
    return document ? document->GetTraceBuffer() : nullptr;
}

std::function<void(const trace::TraceReaderParams&)> LiveRecordReceiverOf(docview::View& view)
{
    // Only the adapter document runs a reader.
    auto* document = dynamic_cast<connection::CTovikMonDoc*>(view.GetDocument());
    if (!document || !document->GetTraceBuffer())
        return {};
    // The lambda holds a bare pointer, so it must not be called once the document is gone.
    return [document](const trace::TraceReaderParams& params) { document->OnTraceRecord(params); };
}

void OfferTraceTarget(docview::View& view, trace::TraceRecordTarget& target)
{
    if (connection::TraceDocument* document = TraceDocumentOf(view))
        document->AddTraceView(view, target);
}

void ReleaseTraceTarget(docview::View& view)
{
    if (connection::TraceDocument* document = TraceDocumentOf(view))
        document->ReleaseTraceView(view);
}

}  // namespace tovik::views
