#include "views/TraceDocumentAccess.h"

#include "connection/CTovikMonDoc.h"
#include "docview/View.h"

namespace tovik::views {

CTraceBuffer* TraceBufferOf(const docview::View& view)
{
    auto* document = dynamic_cast<connection::CTovikMonDoc*>(view.GetDocument());
    return document ? document->GetTraceBuffer() : nullptr;
}

bool HandRecordToDocument(docview::View& view, const TraceRecordHandOff& handOff)
{
    auto* document = dynamic_cast<connection::CTovikMonDoc*>(view.GetDocument());
    if (!document || !document->GetTraceBuffer())
        return false;
    const TraceReaderParams* params = handOff.Take();
    if (!params)
        return false;
    document->OnTraceRecord(*params);
    return true;
}

void OfferTraceTarget(docview::View&, TraceRecordTarget&)
{
}

void ReleaseTraceTarget(docview::View&)
{
}

}  // namespace tovik::views
