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

bool HandRecordToDocument(docview::View& view, const trace::TraceRecordHandOff& handOff)
{
    // Only the adapter document runs a reader.
    auto* document = dynamic_cast<connection::CTovikMonDoc*>(view.GetDocument());
    if (!document || !document->GetTraceBuffer())
        return false;
    const trace::TraceReaderParams* params = handOff.Take();
    if (!params)
        return false;
    document->OnTraceRecord(*params);
    return true;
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
